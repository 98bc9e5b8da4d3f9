// Pictures through the Windows Imaging Component: frame 0 converted to 32-bit BGRA, then swapped to
// R, G, B, A. Every COM object is released before the decode returns.
#include <windows.h>
#include <wincodec.h>

#include <new>

#include "pack/decode.h"

namespace ach {
namespace {

// {cacaf262-9370-4615-a13b-9f5539da4c0a}
const CLSID kClsidWicFactory = {0xcacaf262, 0x9370, 0x4615, {0xa1, 0x3b, 0x9f, 0x55, 0x39, 0xda, 0x4c, 0x0a}};
// {ec5ec8a9-c395-4314-9c77-54d7a935ff70}
const IID kIidWicFactory = {0xec5ec8a9, 0xc395, 0x4314, {0x9c, 0x77, 0x54, 0xd7, 0xa9, 0x35, 0xff, 0x70}};
// {6fddc324-4e03-4bfe-b185-3d77768dc90f}
const GUID kFormatBgra32 = {0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x0f}};

// Released when it goes out of scope; declared in order of creation, so released in reverse.
template <typename T>
class Com {
 public:
  Com() = default;
  // A copied holder would release the same reference twice.
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (p_) p_->Release();
  }
  // For creation calls to fill in. Use it on an empty holder: overwriting a held pointer would
  // lose its reference without a Release.
  T** out() { return &p_; }
  T* get() const { return p_; }
  T* operator->() const { return p_; }

 private:
  T* p_ = nullptr;
};

bool make_factory(Com<IWICImagingFactory>& factory) {
  // A thread already set up in another mode makes this fail, yet COM is usable there, so only the
  // creation below decides.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // the result does not matter; never uninitialised
  return SUCCEEDED(CoCreateInstance(kClsidWicFactory, nullptr, CLSCTX_INPROC_SERVER, kIidWicFactory,
                                    reinterpret_cast<void**>(factory.out())));
}

// The second half of both decoders: frame, converter, size check, copy, channel swap. A failed
// step returns nothing, and the holders release what was made so far.
std::optional<Image> read_frame(IWICImagingFactory* factory, IWICBitmapDecoder* decoder) {
  Com<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.out()))) return std::nullopt;
  Com<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.out()))) return std::nullopt;
  // The converter gives one layout whatever the source format, so the copy and the swap below can
  // count on four bytes per pixel.
  if (FAILED(converter->Initialize(frame.get(), kFormatBgra32, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom))) {
    return std::nullopt;
  }
  UINT w = 0, h = 0;
  if (FAILED(converter->GetSize(&w, &h))) return std::nullopt;
  // Checked before the buffer is allocated. At the largest size, 4096 by 4096, the byte count is
  // 67,108,864, so w * 4 * h fits in a UINT.
  if (w < 1 || w > kImageMaxSide || h < 1 || h > kImageMaxSide) return std::nullopt;
  Image image;
  image.width = w;
  image.height = h;
  image.pixels.assign(static_cast<size_t>(w) * h, 0);
  // A null rectangle means the whole frame; rows are packed without padding, w * 4 bytes each.
  if (FAILED(converter->CopyPixels(nullptr, w * 4, w * 4 * h, reinterpret_cast<BYTE*>(image.pixels.data())))) {
    return std::nullopt;
  }
  uint8_t* bytes = reinterpret_cast<uint8_t*>(image.pixels.data());
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    // Swaps bytes 0 and 2 and leaves green and alpha: opaque red arrives as 00 00 FF FF and
    // becomes FF 00 00 FF.
    const uint8_t b = bytes[i * 4];
    bytes[i * 4] = bytes[i * 4 + 2];
    bytes[i * 4 + 2] = b;
  }
  return image;
}

}  // namespace

std::optional<Image> decode_image_file(const std::filesystem::path& path) {
  try {
    Com<IWICImagingFactory> factory;
    if (!make_factory(factory)) return std::nullopt;
    Com<IWICBitmapDecoder> decoder;
    const std::wstring name = path.wstring();
    if (FAILED(factory->CreateDecoderFromFilename(name.c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, decoder.out()))) {
      return std::nullopt;
    }
    return read_frame(factory.get(), decoder.get());
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<Image> decode_image_bytes(std::span<const uint8_t> bytes) {
  // InitializeFromMemory takes a 32-bit length, so a longer span is refused before the cast could
  // cut it.
  if (bytes.empty() || bytes.size() > 0xFFFFFFFFu) return std::nullopt;
  try {
    Com<IWICImagingFactory> factory;
    if (!make_factory(factory)) return std::nullopt;
    // The stream refers to the caller's bytes without copying them, which works because decoding
    // ends before this function returns.
    Com<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.out()))) return std::nullopt;
    // The stream only reads the bytes, though the call is declared to take them writable.
    if (FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())))) {
      return std::nullopt;
    }
    Com<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                decoder.out()))) {
      return std::nullopt;
    }
    return read_frame(factory.get(), decoder.get());
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace ach
