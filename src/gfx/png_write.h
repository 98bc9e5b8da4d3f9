// A small PNG writer for tests and tools: 8-bit RGBA, stored (uncompressed) deflate, no libraries.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "gfx/canvas.h"

namespace ach {

// PNG file bytes for width × height pixels of 8-bit R, G, B, A (not premultiplied), rows from the top.
std::vector<uint8_t> encode_png(uint32_t width, uint32_t height, const uint8_t* rgba);

// Frame units (premultiplied 0xAARRGGBB, as compose_frame gives them) to straight RGBA bytes.
std::vector<uint8_t> frame_to_rgba(const std::vector<uint32_t>& frame);

// Writes the canvas as it would be shown (compose_frame, then un-premultiplied). False on a write error.
bool write_canvas_png(const std::filesystem::path& path, const Canvas& canvas);
bool write_png_file(const std::filesystem::path& path, uint32_t width, uint32_t height, const uint8_t* rgba);

// CRC-32 (the PNG and zlib polynomial) and Adler-32, open for tests.
uint32_t png_crc32(const uint8_t* data, size_t n, uint32_t crc = 0);
uint32_t png_adler32(const uint8_t* data, size_t n, uint32_t adler = 1);

}  // namespace ach
