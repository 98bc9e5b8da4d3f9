/*
 * Builds WAV files byte by byte in memory and checks what read_wav and own_sound_at make of them.
 * The small helpers nest: the 16- and 32-bit writers fill chunk bodies, and those bodies go into a
 * RIFF container whose sizes can be made wrong on purpose. One table of such files then runs
 * through the reader, each row naming either the expected rate, channels and samples or the exact
 * error text. The last test goes the other way, scaling decoded samples by a volume and reading
 * the resulting header and samples back at fixed offsets.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sound/wav_reader.h"

namespace ach {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low 16 bits, least significant byte first, whatever the host's byte order; higher
// bits of v are dropped.
void put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// Without the last argument the size field holds the body's real length; the default 0xFFFFFFFE is
// only a sentinel, so that one value cannot be claimed by a test.
void chunk(Bytes& b, const char* id, const Bytes& body, uint32_t claimed = 0xFFFFFFFEu) {
  b.insert(b.end(), id, id + 4);
  put32(b, claimed == 0xFFFFFFFEu ? static_cast<uint32_t>(body.size()) : claimed);
  b.insert(b.end(), body.begin(), body.end());
  // RIFF chunks start at even offsets, so an odd body gets a pad byte its size field does not
  // count: the 3-byte LIST body is written as size 3 followed by 4 bytes.
  if (body.size() & 1) b.push_back(0);
}
// A negative align means the matching block size, channels * bits / 8, such as 2 * 16 / 8 = 4; the
// wrong-block-size row passes 2 instead.
Bytes fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int align = -1) {
  Bytes f;
  put16(f, tag);
  put16(f, channels);
  put32(f, rate);
  put32(f, rate * channels * bits / 8);
  put16(f, align < 0 ? static_cast<uint16_t>(channels * bits / 8) : static_cast<uint16_t>(align));
  put16(f, bits);
  return f;
}
// The tag only says extensible, and the first GUID byte carries the real format: the table expects
// 1 to read as PCM and 3 to be refused.
Bytes extensible(const uint8_t guid_first) {
  Bytes f = fmt(0xFFFE, 2, 48000, 16);
  put16(f, 22);
  put16(f, 16);
  put32(f, 3);
  const uint8_t guid[16] = {guid_first, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  f.insert(f.end(), guid, guid + 16);
  return f;
}
Bytes samples16(std::initializer_list<int16_t> v) {
  Bytes b;
  for (int16_t s : v) put16(b, static_cast<uint16_t>(s));
  return b;
}
// A riff_size of 0 asks for the true value, the file length less the first 8 bytes, which is known
// only once the chunks are in and is then patched in at offset 4.
Bytes wav(std::initializer_list<std::pair<const char*, Bytes>> chunks, uint32_t riff_size = 0) {
  Bytes b = {'R', 'I', 'F', 'F'};
  put32(b, riff_size);
  b.insert(b.end(), {'W', 'A', 'V', 'E'});
  for (const auto& [id, body] : chunks) chunk(b, id, body);
  if (riff_size == 0) {
    const uint32_t n = static_cast<uint32_t>(b.size() - 8);
    std::memcpy(b.data() + 4, &n, 4);
  }
  return b;
}

TEST(WavReader, TableOfHeaders) {
  const Bytes mono16 = samples16({0, 1000, -1000, 32767, -32768});
  struct Case {
    const char* what;
    Bytes file;
    const char* error;  // "" when it reads
    uint32_t rate;
    uint16_t channels;
    std::vector<int16_t> samples;
  };
  // Chunks appended after wav() returns are not counted in the RIFF size, here 28, so this row
  // reads only if the reader goes by the bytes present.
  Bytes data_cut = wav({{"fmt ", fmt(1, 2, 44100, 16)}});
  chunk(data_cut, "data", samples16({1, 2, 3, 4, 5}), 4000);  // claims 4000 bytes, has 10: 2 whole frames
  Bytes fmt_cut = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  chunk(fmt_cut, "fmt ", Bytes(8, 0), 16);
  fmt_cut.resize(fmt_cut.size() - 0);
  Bytes huge_fmt = wav({});
  // Sizes this close to 4 GiB would wrap if added to a 32-bit offset, so the reader has to compare
  // them with the bytes left.
  chunk(huge_fmt, "fmt ", fmt(1, 1, 44100, 16), 0xFFFFFFF0u);
  Bytes huge_data = wav({{"fmt ", fmt(1, 1, 8000, 16)}});
  chunk(huge_data, "data", samples16({7, -7}), 0xFFFFFFFFu);
  // The data alone equals kOwnSoundMaxBytes, so the 44 bytes of headers take the file over it.
  Bytes too_big = wav({{"fmt ", fmt(1, 1, 44100, 16)}, {"data", Bytes(kOwnSoundMaxBytes, 0)}});
  // 8-bit samples are unsigned around 128 and widen as (b - 128) * 256, so 255 gives 32512 and 0
  // gives -32768. Some rows also fix the order of checks: the 32-bit float row must fail on its
  // tag before its sample width.
  const Case cases[] = {
      {"16-bit mono", wav({{"fmt ", fmt(1, 1, 44100, 16)}, {"data", mono16}}), "", 44100, 1,
       {0, 1000, -1000, 32767, -32768}},
      {"8-bit stereo", wav({{"fmt ", fmt(1, 2, 22050, 8)}, {"data", Bytes{128, 0, 255, 129}}}), "", 22050, 2,
       {0, -32768, 32512, 256}},
      {"extensible PCM, odd chunk before, data before format",
       wav({{"LIST", Bytes{1, 2, 3}}, {"data", samples16({5, 6})}, {"fmt ", extensible(1)}}), "", 48000, 2, {5, 6}},
      {"streamed: RIFF size all ones", wav({{"fmt ", fmt(1, 1, 8000, 16)}, {"data", samples16({9})}}, 0xFFFFFFFFu), "",
       8000, 1, {9}},
      {"data cut short", data_cut, "", 44100, 2, {1, 2, 3, 4}},
      {"data claims 4 GiB", huge_data, "", 8000, 1, {7, -7}},
      {"empty", Bytes{}, "not a RIFF WAVE file", 0, 0, {}},
      {"RIFX", [] { Bytes b = wav({{"fmt ", fmt(1, 1, 44100, 16)}}); b[3] = 'X'; return b; }(), "not a RIFF WAVE file", 0, 0, {}},
      {"AVI", [] { Bytes b = wav({{"fmt ", fmt(1, 1, 44100, 16)}}); std::memcpy(b.data() + 8, "AVI ", 4); return b; }(),
       "not a RIFF WAVE file", 0, 0, {}},
      {"header only", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "no format chunk", 0, 0, {}},
      {"format chunk cut short", fmt_cut, "its format chunk is cut short", 0, 0, {}},
      {"format chunk claims 4 GiB", huge_fmt, "its format chunk is cut short", 0, 0, {}},
      {"format chunk too short", wav({{"fmt ", Bytes(14, 1)}, {"data", mono16}}), "its format chunk is too short", 0, 0, {}},
      {"float", wav({{"fmt ", fmt(3, 1, 44100, 32)}, {"data", mono16}}), "not PCM", 0, 0, {}},
      {"extensible float", wav({{"fmt ", extensible(3)}, {"data", mono16}}), "not PCM", 0, 0, {}},
      {"24-bit", wav({{"fmt ", fmt(1, 1, 44100, 24)}, {"data", mono16}}), "not 8 or 16 bits a sample", 0, 0, {}},
      {"three channels", wav({{"fmt ", fmt(1, 3, 44100, 16)}, {"data", mono16}}), "not mono or stereo", 0, 0, {}},
      {"no channels", wav({{"fmt ", fmt(1, 0, 44100, 16)}, {"data", mono16}}), "not mono or stereo", 0, 0, {}},
      {"4 kHz", wav({{"fmt ", fmt(1, 1, 4000, 16)}, {"data", mono16}}), "a sample rate outside 8000 to 192000 Hz", 0, 0, {}},
      {"rate all ones", wav({{"fmt ", fmt(1, 1, 0xFFFFFFFFu, 16)}, {"data", mono16}}),
       "a sample rate outside 8000 to 192000 Hz", 0, 0, {}},
      {"block size wrong", wav({{"fmt ", fmt(1, 2, 44100, 16, 2)}, {"data", mono16}}),
       "a block size that does not fit its format", 0, 0, {}},
      {"no data", wav({{"fmt ", fmt(1, 1, 44100, 16)}}), "no data chunk", 0, 0, {}},
      {"empty data", wav({{"fmt ", fmt(1, 1, 44100, 16)}, {"data", Bytes{}}}), "no samples", 0, 0, {}},
      {"half a frame", wav({{"fmt ", fmt(1, 2, 44100, 16)}, {"data", Bytes{1, 2, 3}}}), "no samples", 0, 0, {}},
      {"larger than 16 MiB", too_big, "larger than 16 MiB", 0, 0, {}},
  };
  for (const Case& c : cases) {
    const WavRead r = read_wav(c.file);
    EXPECT_EQ(r.error, c.error) << c.what;
    // A mismatch ends the whole test here, so the sound is never dereferenced when it is absent.
    ASSERT_EQ(r.sound.has_value(), std::string(c.error).empty()) << c.what;
    if (!r.sound) continue;
    EXPECT_EQ(r.sound->rate, c.rate) << c.what;
    EXPECT_EQ(r.sound->channels, c.channels) << c.what;
    EXPECT_EQ(r.sound->samples, c.samples) << c.what;
  }
}

TEST(WavReader, OwnSoundPlaysAtTheVolumeInItsOwnFormat) {
  PcmSound s{22050, 2, {20000, -20000, 100, -32768}};
  const NotificationSound half = own_sound_at(s, 50);
  // Two stereo frames of 4 bytes follow the 44-byte header; the fixed offsets read below rely on
  // this size.
  ASSERT_EQ(half.bytes, 44u + 8);
  const uint8_t* h = half.data();
  EXPECT_EQ(std::memcmp(h, "RIFF", 4), 0);
  uint16_t channels, align, bits;
  uint32_t rate, per_second, data_len;
  std::memcpy(&channels, h + 22, 2);
  std::memcpy(&rate, h + 24, 4);
  std::memcpy(&per_second, h + 28, 4);
  std::memcpy(&align, h + 32, 2);
  std::memcpy(&bits, h + 34, 2);
  std::memcpy(&data_len, h + 40, 4);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, 22050u);
  EXPECT_EQ(per_second, 22050u * 4);
  EXPECT_EQ(align, 4);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(data_len, 8u);
  int16_t got[4];
  std::memcpy(got, h + 44, 8);
  EXPECT_EQ(got[0], 10000);
  EXPECT_EQ(got[1], -10000);
  EXPECT_EQ(got[2], 50);
  EXPECT_EQ(got[3], -16384);
  const NotificationSound silent = own_sound_at(s, 0);
  std::memcpy(got, silent.data() + 44, 8);
  // The OR is zero only when all four samples are zero.
  EXPECT_EQ(got[0] | got[1] | got[2] | got[3], 0);
  // Unclamped, 250 would scale -32768 to -81920, which does not fit 16 bits; the lowest sample
  // therefore shows whether the volume is capped.
  const NotificationSound loud = own_sound_at(s, 250);
  std::memcpy(got, loud.data() + 44, 8);
  EXPECT_EQ(got[3], -32768) << "above 100 counts as 100";
}

}  // namespace
}  // namespace ach
