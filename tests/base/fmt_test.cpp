/*
 * Checks text formatting, UTF-8 and UTF-16 conversion, and a channel with copied senders, each
 * against literal results.
 */
#include <gtest/gtest.h>

#include "base/channel.h"
#include "base/fmt.h"
#include "base/utf.h"

namespace ach {

TEST(Format, PlaceholdersAndHex) {
  EXPECT_EQ(format("[{}] {}\n", 17u, "hi"), "[17] hi\n");
  EXPECT_EQ(format("base {:#x}", std::uintptr_t{0x7ff6a000}), "base 0x7ff6a000");
  EXPECT_EQ(format("{} and {}", -3, std::string("x")), "-3 and x");
  EXPECT_EQ(format("{{}} {}", 1), "{} 1");
  EXPECT_EQ(format("missing {}"), "missing ");
  EXPECT_EQ(format("{}", 0.5f), "0.5");
}

TEST(Utf, RoundTripsAndRepairs) {
  // Holds characters of two, three and four bytes; the last needs a surrogate pair in UTF-16.
  std::string s = "Gr\xC3\xBC\xC3\x9F \xE4\xB8\xAD \xF0\x9F\x98\x80";
  EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(s)), s);
  EXPECT_TRUE(utf8_valid(s));
  EXPECT_FALSE(utf8_valid("a\xC3"));
  EXPECT_FALSE(utf8_valid("\xED\xA0\x80"));  // surrogate
  // The literals are split because "b" would otherwise be read as another hex digit of the escape.
  EXPECT_EQ(utf8_lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_FALSE(utf16_to_utf8_strict(u"a\xD800").has_value());
  EXPECT_EQ(std::string(trim_unicode_space("\xE3\x80\x80 x y\xC2\xA0\t")), "x y");
  EXPECT_EQ(std::string(trim_unicode_space("   ")), "");
}

TEST(Channel, ManySendersOneReceiver) {
  auto [tx, rx] = Channel<int>::make();
  auto tx2 = tx;
  EXPECT_TRUE(tx.send(1));
  EXPECT_TRUE(tx2.send(2));
  EXPECT_EQ(rx.try_receive(), 1);
  EXPECT_EQ(rx.try_receive(), 2);
  EXPECT_FALSE(rx.try_receive());
  { auto gone = std::move(rx); }
  // With the receiver destroyed, a send reports false.
  EXPECT_FALSE(tx.send(3));
}

}  // namespace ach
