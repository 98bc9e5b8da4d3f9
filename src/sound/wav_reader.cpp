/*
 * Turns the bytes of a WAV file into 16-bit samples and, as a separate step, scales them and wraps
 * them again for the player. read_wav first walks the chunks, noting only where format and data
 * lie, and checks them after the walk, so the two may come in either order. own_sound_at scales
 * into a fresh vector, so one decoded sound serves every volume.
 */
#include "sound/wav_reader.h"

#include <algorithm>
#include <cstring>

namespace ach {
namespace {

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The top byte is widened before its shift: as an int, a byte of 0x80 or more would be shifted
// into the sign bit.
uint32_t u32(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24; }

// The PCM sub-format of WAVE_FORMAT_EXTENSIBLE: 00000001-0000-0010-8000-00aa00389b71.
constexpr uint8_t kPcmGuid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};

WavRead fail(const char* why) { return WavRead{std::nullopt, why}; }

}  // namespace

WavRead read_wav(std::span<const uint8_t> b) {
  if (b.size() > kOwnSoundMaxBytes) return fail("larger than 16 MiB");
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return fail("not a RIFF WAVE file");
  // The RIFF size is not trusted: writers that stream leave it 0 or all ones. The chunks run to the
  // end of the file.
  const uint8_t* fmt = nullptr;
  uint32_t fmt_size = 0;
  const uint8_t* data = nullptr;
  size_t data_size = 0;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const uint8_t* id = b.data() + at;
    const uint64_t size = u32(id + 4);
    const size_t body = at + 8;
    const size_t left = b.size() - body;
    if (std::memcmp(id, "fmt ", 4) == 0) {
      if (size > left) return fail("its format chunk is cut short");
      fmt = b.data() + body;
      fmt_size = static_cast<uint32_t>(size);
    } else if (std::memcmp(id, "data", 4) == 0 && !data) {
      // The first data chunk counts, while a later format chunk replaces an earlier one.
      data = b.data() + body;
      data_size = static_cast<size_t>(std::min<uint64_t>(size, left));
    }
    if (size > left) break;
    // Chunks are padded to an even length: a size of 5 moves on by 6 past the body.
    at = body + static_cast<size_t>(size) + (size & 1);
  }
  if (!fmt) return fail("no format chunk");
  if (fmt_size < 16) return fail("its format chunk is too short");
  uint16_t tag = u16(fmt);
  const uint16_t channels = u16(fmt + 2);
  const uint32_t rate = u32(fmt + 4);
  const uint16_t align = u16(fmt + 12);
  const uint16_t bits = u16(fmt + 14);
  if (tag == 0xFFFE) {
    if (fmt_size < 40 || std::memcmp(fmt + 24, kPcmGuid, 16) != 0) return fail("not PCM");
    tag = 1;
  }
  if (tag != 1) return fail("not PCM");
  if (channels != 1 && channels != 2) return fail("not mono or stereo");
  if (bits != 8 && bits != 16) return fail("not 8 or 16 bits a sample");
  if (rate < 8000 || rate > 192000) return fail("a sample rate outside 8000 to 192000 Hz");
  // This ties align to the sample size, which keeps the reads below inside the data and the
  // divisor above zero.
  if (align != channels * bits / 8) return fail("a block size that does not fit its format");
  if (!data) return fail("no data chunk");
  // Rounds down: 10 bytes of 16-bit stereo (align 4) give 2 frames.
  const size_t frames = data_size / align;
  if (frames == 0) return fail("no samples");
  PcmSound out;
  out.rate = rate;
  out.channels = channels;
  out.samples.resize(frames * channels);
  for (size_t i = 0; i < out.samples.size(); ++i) {
    // 8-bit samples are unsigned around 128: 0 becomes -32768, 255 becomes 32512.
    out.samples[i] = bits == 8 ? static_cast<int16_t>((int(data[i]) - 128) * 256)
                               : static_cast<int16_t>(u16(data + 2 * i));
  }
  return WavRead{std::move(out), {}};
}

NotificationSound own_sound_at(const PcmSound& sound, uint32_t volume) {
  const int32_t v = static_cast<int32_t>(std::min<uint32_t>(volume, 100));
  std::vector<int16_t> scaled(sound.samples.size());
  // Multiplied in 32 bits before dividing, which truncates towards zero: -3 at 50 percent gives
  // -1.
  for (size_t i = 0; i < scaled.size(); ++i) scaled[i] = static_cast<int16_t>(int32_t(sound.samples[i]) * v / 100);
  return make_wav(scaled, sound.rate, sound.channels);
}

}  // namespace ach
