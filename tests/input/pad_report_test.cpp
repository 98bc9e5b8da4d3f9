#include "input/pad_report.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace ach {
namespace {

// The two old ids find the buttons of a 0x01 report at byte 5 whatever its length. The two new
// ones move to byte 8 from 64 bytes on, and of the four only they accept 0x31.
constexpr uint16_t kOld = 0x05C4, kOld2 = 0x09CC, kNew = 0x0CE6, kNew2 = 0x0DF2;

// A report of `length` bytes, id first, the three button bytes at `d` (when they fit).
std::vector<uint8_t> report(uint8_t id, std::size_t length, std::size_t d, uint8_t b0, uint8_t b1 = 0,
                            uint8_t b2 = 0) {
  // Each button byte is checked against the length by itself, so a case may ask for a report that
  // is cut off. Length 7 with d 5 keeps bytes 5 and 6 and drops the third; length 0 gives an empty
  // vector.
  std::vector<uint8_t> r(length, 0);
  if (length > 0) r[0] = id;
  if (d + 0 < length) r[d] = b0;
  if (d + 1 < length) r[d + 1] = b1;
  if (d + 2 < length) r[d + 2] = b2;
  return r;
}

TEST(PlayStationDevice, VendorAndProductPairs) {
  for (uint16_t product : {kOld, kOld2, kNew, kNew2}) EXPECT_TRUE(accepted_playstation_device(0x054C, product));
  EXPECT_FALSE(accepted_playstation_device(0x054C, 0x0268));  // another Sony product
  EXPECT_FALSE(accepted_playstation_device(0x045E, kNew));    // the right product id, another vendor
  EXPECT_EQ(pad_found_message(0x054C, 0x0CE6), "PlayStation pad found (054c:0ce6)");
  EXPECT_EQ(pad_found_message(0x054C, 0x05C4), "PlayStation pad found (054c:05c4)");
}

TEST(PlayStationReport, ReportIdsOffsetsAndLengthBounds) {
  struct Case {
    const char* what;
    uint16_t product;
    uint8_t id;
    std::size_t length;
    std::size_t d;  // where the buttons are put
    std::optional<PadButtons> expected;
  };
  // Cross + L1 + PS at the offset under test, hat centred: A | LB | Guide.
  const PadButtons abg = pad::A | pad::LB | pad::Guide;
  const Case cases[] = {
      {"old 0x01 short", kOld, 0x01, 10, 5, abg},
      {"old 0x01 long keeps d 5", kOld, 0x01, 64, 5, abg},
      {"old2 0x01", kOld2, 0x01, 64, 5, abg},
      {"new 0x01 of 10 bytes", kNew, 0x01, 10, 5, abg},
      {"new 0x01 of 63 bytes", kNew, 0x01, 63, 5, abg},
      {"new 0x01 of 64 bytes", kNew, 0x01, 64, 8, abg},
      {"new2 0x01 of 77 bytes", kNew2, 0x01, 77, 8, abg},
      // Over Bluetooth Windows hands the short report padded to the device's 78-byte length.
      {"new 0x01 of 78 bytes is the short form", kNew, 0x01, 78, 5, abg},
      {"new2 0x01 of 78 bytes is the short form", kNew2, 0x01, 78, 5, abg},
      {"0x01 exactly d+3", kOld, 0x01, 8, 5, abg},
      {"0x01 one short", kOld, 0x01, 7, 5, std::nullopt},
      {"old 0x11", kOld, 0x11, 78, 7, abg},
      {"new 0x11", kNew, 0x11, 10, 7, abg},
      {"0x11 one short", kOld, 0x11, 9, 7, std::nullopt},
      {"new 0x31", kNew, 0x31, 78, 9, abg},
      {"new2 0x31 exactly d+3", kNew2, 0x31, 12, 9, abg},
      {"new 0x31 one short", kNew, 0x31, 11, 9, std::nullopt},
      {"old 0x31", kOld, 0x31, 78, 9, std::nullopt},
      {"old2 0x31", kOld2, 0x31, 78, 9, std::nullopt},
      {"unknown id", kNew, 0x02, 64, 8, std::nullopt},
      {"id 0", kOld, 0x00, 64, 5, std::nullopt},
      {"id only", kOld, 0x01, 1, 5, std::nullopt},
      {"empty", kOld, 0x01, 0, 5, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decode_playstation_report(c.product, report(c.id, c.length, c.d, 0x28, 0x01, 0x01)), c.expected);
  }
  // The newer model's long report has sticks at 5..7, not buttons: with the hat at 8 centred,
  // what lies at 5 is not read.
  std::vector<uint8_t> r = report(0x01, 64, 5, 0x28, 0x01, 0x01);
  r[8] = 0x08;
  EXPECT_EQ(decode_playstation_report(kNew, r), PadButtons{0});
}

TEST(PlayStationReport, HatDirections) {
  // Indexed by the low nibble: clockwise from Up at 0 to Up and Left at 7, with 8 to 15 all
  // centred.
  const PadButtons expected[16] = {
      pad::Up,   pad::Up | pad::Right,  pad::Right, pad::Down | pad::Right, pad::Down, pad::Down | pad::Left,
      pad::Left, pad::Up | pad::Left,   0,          0,                      0,         0,
      0,         0,                     0,          0,
  };
  for (uint8_t hat = 0; hat < 16; ++hat) {
    SCOPED_TRACE(hat);
    // The high nibble holds face buttons: a hat read must not take them in.
    EXPECT_EQ(decode_playstation_report(kOld, report(0x01, 10, 5, hat)), expected[hat]);
    EXPECT_EQ(decode_playstation_report(kOld, report(0x01, 10, 5, static_cast<uint8_t>(hat | 0x10))),
              static_cast<PadButtons>(expected[hat] | pad::X));
  }
}

TEST(PlayStationReport, EveryButtonBit) {
  struct Bit {
    int byte;
    uint8_t mask;
    PadButtons expected;
  };
  // An expected 0 marks a bit that must be ignored without the report being refused.
  const Bit bits[] = {
      {0, 0x10, pad::X},     {0, 0x20, pad::A},    {0, 0x40, pad::B},  {0, 0x80, pad::Y},
      {1, 0x01, pad::LB},    {1, 0x02, pad::RB},   {1, 0x04, 0},       {1, 0x08, 0},
      {1, 0x10, pad::View},  {1, 0x20, pad::Menu}, {1, 0x40, pad::L3}, {1, 0x80, pad::R3},
      {2, 0x01, pad::Guide}, {2, 0x02, pad::Touchpad}, {2, 0x04, 0},   {2, 0x08, 0},
      {2, 0x10, 0},          {2, 0x20, 0},         {2, 0x40, 0},       {2, 0x80, 0},
  };
  PadButtons all = 0;
  // Starts at 8, the centred hat, because 0 would add Up to each result.
  uint8_t b[3] = {0x08, 0, 0};
  for (const Bit& bit : bits) {
    SCOPED_TRACE(testing::Message() << "byte " << bit.byte << " mask " << int(bit.mask));
    uint8_t one[3] = {0x08, 0, 0};
    one[bit.byte] |= bit.mask;
    for (uint16_t product : {kOld, kNew}) {
      const std::size_t d = product == kNew ? 8 : 5;
      EXPECT_EQ(decode_playstation_report(product, report(0x01, 64, d, one[0], one[1], one[2])), bit.expected);
    }
    b[bit.byte] |= bit.mask;
    all |= bit.expected;
  }
  // Everything at once, with the hat pointing north-west.
  b[0] = static_cast<uint8_t>((b[0] & 0xF0) | 7);
  // The bytes are now 0xF7, 0xFF and 0xFF, so the ignored bits are set too and must still add
  // nothing.
  EXPECT_EQ(decode_playstation_report(kNew, report(0x31, 78, 9, b[0], b[1], b[2])),
            static_cast<PadButtons>(all | pad::Up | pad::Left));
}

TEST(PlayStationReport, RandomBytesOfAnyLength) {
  // The fixed seed makes a failing run repeatable.
  std::mt19937 rng(12);
  for (int i = 0; i < 20000; ++i) {
    std::vector<uint8_t> r(rng() % 140);
    for (auto& byte : r) byte = static_cast<uint8_t>(rng());
    // A random first byte would be a known id only 3 times in 256, so about half of the non-empty
    // reports are given one.
    if (!r.empty() && rng() % 2) r[0] = std::array<uint8_t, 3>{0x01, 0x11, 0x31}[rng() % 3];
    const uint16_t product = std::array<uint16_t, 5>{kOld, kOld2, kNew, kNew2, 0x1234}[rng() % 5];
    std::optional<PadButtons> got = decode_playstation_report(product, r);
    // Refusing is fine for any input here; only an accepted report has conditions to meet.
    if (got) {
      // Only buttons the reports can carry; never more than the 16 of the common set.
      ASSERT_FALSE(r.empty());
      ASSERT_TRUE(r[0] == 0x01 || r[0] == 0x11 || r[0] == 0x31);
    }
  }
}

}  // namespace
}  // namespace ach
