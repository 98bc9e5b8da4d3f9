/*
 * Builds a PNG in memory from straight RGBA bytes and writes it to disk. encode_png lays out
 * scanlines, wraps them in stored deflate blocks and passes each part through chunk, which frames
 * it with its length and CRC. A canvas first goes through compose_frame and frame_to_rgba, because
 * PNG colours are not premultiplied. The only state kept between calls is the CRC table, built on
 * first use.
 */
#include "gfx/png_write.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "gfx/frame.h"

namespace ach {

namespace {

// Entry n is the byte n after eight shift steps of the reflected polynomial. For n = 128, seven
// plain shifts leave 1 and the eighth step gives 0xEDB88320.
const std::array<uint32_t, 256>& crc_table() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// Most significant byte first, as PNG and the zlib trailer need: 0x01020304 goes out as 01 02 03
// 04.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& body) {
  put32(out, static_cast<uint32_t>(body.size()));
  // An index rather than a pointer, since the inserts below may reallocate out. The CRC covers
  // type and body but not the length.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  put32(out, png_crc32(out.data() + start, out.size() - start));
}

}  // namespace

// The inversions on entry and exit cancel between calls, so passing an earlier result as crc
// continues that checksum over the next bytes.
uint32_t png_crc32(const uint8_t* data, size_t n, uint32_t crc) {
  const auto& t = crc_table();
  uint32_t c = crc ^ 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) c = t[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

uint32_t png_adler32(const uint8_t* data, size_t n, uint32_t adler) {
  uint32_t a = adler & 0xFFFFu, b = adler >> 16;
  for (size_t i = 0; i < n; ++i) {
    // Reducing at each byte keeps both sums below 65521, so they fit in 16 bits. The single byte
    // 97 from the default start gives a = 98, b = 98, thus 0x00620062.
    a = (a + data[i]) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

std::vector<uint8_t> encode_png(uint32_t width, uint32_t height, const uint8_t* rgba) {
  // Raw scanlines, each led by filter type 0.
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> raw;
  raw.reserve((row + 1) * height);
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgba + y * row, rgba + (y + 1) * row);
  }
  // zlib stream of stored deflate blocks.
  std::vector<uint8_t> z{0x78, 0x01};
  size_t pos = 0;
  // A stored block's length has 16 bits, hence the 65535 limit: 70000 bytes become blocks of 65535
  // and 4465, with only the second flagged last. The do loop still emits one final block when raw
  // is empty.
  do {
    const size_t len = std::min<size_t>(raw.size() - pos, 65535);
    const bool last = pos + len == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<uint8_t>(len));
    z.push_back(static_cast<uint8_t>(len >> 8));
    z.push_back(static_cast<uint8_t>(~len));
    z.push_back(static_cast<uint8_t>(~len >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos), raw.begin() + static_cast<std::ptrdiff_t>(pos + len));
    pos += len;
  } while (pos < raw.size());
  put32(z, png_adler32(raw.data(), raw.size()));

  std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  put32(ihdr, width);
  put32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, filter 0, no interlace
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return out;
}

std::vector<uint8_t> frame_to_rgba(const std::vector<uint32_t>& frame) {
  std::vector<uint8_t> out(frame.size() * 4);
  for (size_t i = 0; i < frame.size(); ++i) {
    const uint32_t u = frame[i];
    const uint32_t a = u >> 24, r = (u >> 16) & 0xFF, g = (u >> 8) & 0xFF, b = u & 0xFF;
    // Divides by alpha with rounding: c = 64 at a = 128 gives (16320 + 64) / 128 = 128. Zero alpha
    // gives 0, and a channel larger than its alpha is capped at 255.
    auto un = [a](uint32_t c) { return a ? static_cast<uint8_t>(std::min<uint32_t>((c * 255 + a / 2) / a, 255)) : 0; };
    out[4 * i] = un(r);
    out[4 * i + 1] = un(g);
    out[4 * i + 2] = un(b);
    out[4 * i + 3] = static_cast<uint8_t>(a);
  }
  return out;
}

bool write_png_file(const std::filesystem::path& path, uint32_t width, uint32_t height, const uint8_t* rgba) {
  const std::vector<uint8_t> bytes = encode_png(width, height, rgba);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

bool write_canvas_png(const std::filesystem::path& path, const Canvas& canvas) {
  const std::vector<uint8_t> rgba = frame_to_rgba(compose_frame(canvas));
  return write_png_file(path, canvas.width, canvas.height, rgba.data());
}

}  // namespace ach
