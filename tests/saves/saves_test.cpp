// The save reader: the header checks, and which data file of which container is the newest.
#include "saves/saves.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <random>

#include "../../tools/standin/save_files.h"
#include "../temp_root.h"

namespace ach {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using standin::make_save_header;
using standin::SaveHeader;
using standin::write_save;

// The static root is made on the first call and shared by the tests of this run. Each call empties
// the named folder, so a loop may ask for the same name again, as the "refused" cases do, and two
// tests must not share a name if they need each other's files.
fs::path fresh_dir(const std::string& name) {
  static const fs::path root = test::make_temp_root("ach_saves_");
  fs::path p = root / name;
  std::error_code ec;
  fs::remove_all(p, ec);
  fs::create_directories(p, ec);
  return p;
}

std::optional<SaveInfo> read(const SaveHeader& h) { return read_save_header(std::span<const uint8_t>(h)); }

TEST(SaveHeader, MagicCheckValueAndShareDecide) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float share;
    // Runs on a header that is already sealed. The magic cases seal it again, so the check value
    // fits and only the magic can be the ground for refusal; the byte cases leave the old seal,
    // which shows that the check value also covers bytes nobody reads.
    void (*spoil)(SaveHeader&);
    std::optional<float> read;
  } cases[] = {
      {"valid", 57.34f, nullptr, 57.34f},
      {"share 0", 0.0f, nullptr, 0.0f},
      {"share 100", 100.0f, nullptr, 100.0f},
      {"share -0 reads as 0", -0.0f, nullptr, 0.0f},
      {"share 100.5", 100.5f, nullptr, std::nullopt},
      {"negative share", -0.5f, nullptr, std::nullopt},
      {"share not a number", nan, nullptr, std::nullopt},
      {"wrong magic, resealed", 50.0f, [](SaveHeader& h) { h[3] = 'X'; standin::seal_save_header(h); }, std::nullopt},
      {"lower-case magic, resealed", 50.0f, [](SaveHeader& h) { h[0] = 'a'; standin::seal_save_header(h); }, std::nullopt},
      {"a byte that is not read changed", 50.0f, [](SaveHeader& h) { h[10] ^= 0x80; }, std::nullopt},
      {"last byte changed", 50.0f, [](SaveHeader& h) { h[367] ^= 1; }, std::nullopt},
      {"check value off by one", 50.0f, [](SaveHeader& h) { h[352] ^= 1; }, std::nullopt},
      {"zeroed", 50.0f, [](SaveHeader& h) { h.fill(0); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveHeader h = make_save_header(u"Chapter 3", c.share);
    if (c.spoil) c.spoil(h);
    auto info = read(h);
    ASSERT_EQ(info.has_value(), c.read.has_value());
    if (info) {
      EXPECT_EQ(info->percent, *c.read);
      // -0.0f compares equal to 0.0f, so the comparison above would pass a negative zero; only the
      // sign bit tells them apart.
      EXPECT_FALSE(std::signbit(info->percent));
      EXPECT_EQ(info->title, "Chapter 3");
    }
  }
  // Bytes at and above 0x80 count as negative: a header sealed with its bytes taken unsigned is
  // refused (the pattern of the unread bytes holds many such bytes).
  SaveHeader h = make_save_header(u"x", 1.0f);
  // The one-at-a-time hash with its own start value, written out here so that the only difference
  // from a valid seal is how a byte widens.
  uint32_t hash = 0x4BF672ED;
  for (size_t i = 0; i < h.size(); ++i) {
    // The four bytes at 352 hold the check value itself and count as zero. h[i] is unsigned, so
    // 0x80 adds 128 here, where a signed byte would add -128, and the sums part at the first such
    // byte.
    hash += (i >= 352 && i < 356) ? 0u : h[i];
    hash += hash << 10;
    hash ^= hash >> 6;
  }
  hash += hash << 3;
  hash ^= hash >> 11;
  hash += hash << 15;
  std::memcpy(h.data() + 352, &hash, 4);
  EXPECT_FALSE(read(h));
}

// The title field has no room for a closing zero when all 128 units are used, so reading must stop
// at the field's end as well as at a zero. The result is UTF-8: a lone surrogate 0xD800 becomes
// the three bytes of U+FFFD, and a proper pair becomes one four-byte character.
TEST(SaveHeader, TitleUpToItsFirstZeroUnitWithin128Units) {
  std::u16string full(128, u'я');
  std::u16string with_zero = u"Lucia";
  with_zero += u'\0';
  with_zero += u"hidden";
  struct Case {
    std::u16string title;
    std::string read;
  } cases[] = {
      {u"", ""},
      {with_zero, "Lucia"},
      {full, std::string(128, '\0')},  // replaced below
      {std::u16string(u"A") + char16_t(0xD800) + u"B", "A\xEF\xBF\xBD" "B"},
      {u"Vice City 😀", "Vice City \xF0\x9F\x98\x80"},
  };
  // Filled by index, so a row added above the full title must move this 2 as well. Each letter
  // takes two bytes in UTF-8, so 128 units read back as 256 bytes.
  cases[2].read.clear();
  for (int i = 0; i < 128; ++i) cases[2].read += "я";
  for (const Case& c : cases) {
    SaveHeader h = make_save_header(c.title, 10.0f);
    auto info = read(h);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->title, c.read);
  }
}

TEST(SaveHeader, ShortOrRandomBytesGiveNothing) {
  SaveHeader h = make_save_header(u"t", 3.0f);
  std::vector<uint8_t> bytes(h.begin(), h.end());
  // The header is 368 bytes, its last index being 367, so this span is one byte short.
  EXPECT_FALSE(read_save_header(std::span<const uint8_t>(bytes).first(367)));
  EXPECT_FALSE(read_save_header({}));
  bytes.push_back(0xFF);  // longer is fine: only the header is read
  EXPECT_TRUE(read_save_header(bytes));
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    SaveHeader r;
    for (auto& b : r) b = static_cast<uint8_t>(rng());
    // With the magic right, each random header gets as far as the check value. A chance match is
    // about one in 2^32 per round, and the fixed seed gives the same headers on each run.
    std::memcpy(r.data(), "ASAV", 4);
    EXPECT_FALSE(read(r));
  }
}

// One plus sign and leading zeros are accepted. 18446744073709551615 is the largest 64-bit value;
// the number after it gives nothing instead of wrapping round to 0.
TEST(SaveVersion, DecimalNumbersAfterALowerCaseV) {
  struct Case {
    const char* name;
    std::optional<uint64_t> number;
  } cases[] = {{"v0", 0},         {"v10", 10},  {"v+5", 5},     {"v007", 7},
               {"v18446744073709551615", UINT64_MAX},
               {"v18446744073709551616", std::nullopt},
               {"v", std::nullopt}, {"vabc", std::nullopt}, {"v-1", std::nullopt}, {"v+", std::nullopt},
               {"v++1", std::nullopt}, {"V3", std::nullopt}, {"v3a", std::nullopt}, {"v 3", std::nullopt},
               {"3", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(save_version_number(c.name), c.number) << c.name;
}

TEST(FindNewestSave, TheLatestDataFileOverAllContainers) {
  fs::path a = fresh_dir("latest_a"), b = fresh_dir("latest_b");
  auto older = write_save(a, "slot/profile/SARC_one/v3", make_save_header(u"Old", 10.0f));
  auto newer = write_save(b, "slot/profile/SARC_two/v1", make_save_header(u"New", 20.0f));
  // The offsets are 50 seconds apart, so the expected order does not hang on how fast the two
  // files were written.
  standin::set_save_time(older, -100s);
  standin::set_save_time(newer, -50s);
  auto info = find_newest_save({a, b});
  ASSERT_TRUE(info);
  EXPECT_EQ(info->title, "New");
  EXPECT_EQ(info->percent, 20.0f);
  std::error_code ec;
  EXPECT_EQ(info->modified, fs::last_write_time(newer, ec));
}

// The second file gets the first one's time copied exactly, so only a strictly later file may
// replace the one already found. The roots are searched in the order given, which makes "First"
// the answer.
TEST(FindNewestSave, OnEqualTimesTheFirstFoundStays) {
  fs::path a = fresh_dir("equal_a"), b = fresh_dir("equal_b");
  auto first = write_save(a, "s/p/SARC1/v1", make_save_header(u"First", 1.0f));
  auto second = write_save(b, "s/p/SARC2/v1", make_save_header(u"Second", 2.0f));
  std::error_code ec;
  const auto t = fs::last_write_time(first, ec);
  fs::last_write_time(second, t, ec);
  auto info = find_newest_save({a, b});
  ASSERT_TRUE(info);
  EXPECT_EQ(info->title, "First");
}

// As text "v9" sorts after "v10"; as numbers 10 wins. The last three folders have no usable
// number, the longest because it overflows 64 bits, and they are written after v10, so a choice by
// write time would show up as another title.
TEST(FindNewestSave, VersionFoldersCompareAsNumbers) {
  fs::path root = fresh_dir("versions");
  write_save(root, "s/p/SARC/v9", make_save_header(u"Nine", 9.0f));
  write_save(root, "s/p/SARC/v10", make_save_header(u"Ten", 10.0f));
  write_save(root, "s/p/SARC/v", make_save_header(u"Bare", 1.0f));
  write_save(root, "s/p/SARC/vxyz", make_save_header(u"Letters", 1.0f));
  write_save(root, "s/p/SARC/v99999999999999999999", make_save_header(u"Too large", 1.0f));
  auto info = find_newest_save({root});
  ASSERT_TRUE(info);
  EXPECT_EQ(info->title, "Ten");
}

// 5, +5 and 005 are the same number, so the later entry replaces the earlier. The listing order is
// up to the file system, so the test walks the folder itself and expects the last name; each title
// repeats its folder's name to show which one was read.
TEST(FindNewestSave, AmongEqualNumbersTheLaterInTheListing) {
  fs::path root = fresh_dir("equal_numbers");
  write_save(root, "s/p/SARC/v5", make_save_header(u"v5", 5.0f));
  write_save(root, "s/p/SARC/v+5", make_save_header(u"v+5", 5.0f));
  write_save(root, "s/p/SARC/v005", make_save_header(u"v005", 5.0f));
  std::string last;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(root / "s/p/SARC", ec)) last = e.path().filename().string();
  auto info = find_newest_save({root});
  ASSERT_TRUE(info);
  EXPECT_EQ(info->title, last);
}

TEST(FindNewestSave, OnlySarcFoldersAtTheThirdLevelAreContainers) {
  fs::path root = fresh_dir("levels");
  auto shallow = write_save(root, "s/SARC/v1", make_save_header(u"Too shallow", 1.0f));
  auto deep = write_save(root, "s/p/q/SARC/v1", make_save_header(u"Too deep", 1.0f));
  auto lower = write_save(root, "s/p/sarc/v1", make_save_header(u"Lower case", 1.0f));
  auto right = write_save(root, "s/p/SARCx/v1", make_save_header(u"Right", 1.0f));
  // The one valid container is made the oldest by far, so a wrongly accepted folder would win by
  // time and fail the test.
  standin::set_save_time(right, -500s);
  // A file named like a container is no container.
  std::ofstream(root / "s/p/SARCfile") << "x";
  // Neither is a folder of three letters, nor one whose name is not UTF-8.
  standin::set_save_time(write_save(root, "s/p/SAR/v1", make_save_header(u"Three letters", 1.0f)), -10s);
#ifndef _WIN32
  // Such a name can only be made where file names are plain bytes, so Windows skips this step.
  standin::set_save_time(write_save(root, "s/p/SARC\xFF/v1", make_save_header(u"Not UTF-8", 1.0f)), -10s);
#endif
  auto info = find_newest_save({root});
  ASSERT_TRUE(info);
  EXPECT_EQ(info->title, "Right");
}

// The newest data file is chosen by time, and its header is judged as the final answer: a refusal
// ends the search instead of falling back to the good save 1000 seconds older.
TEST(FindNewestSave, ARefusedNewestSaveGivesNothingAndNoOlderOneIsTried) {
  struct Case {
    const char* what;
    std::vector<uint8_t> newest;
  };
  SaveHeader bad = make_save_header(u"Bad", 101.0f);
  SaveHeader good = make_save_header(u"Good", 1.0f);
  const Case cases[] = {
      {"share above 100", std::vector<uint8_t>(bad.begin(), bad.end())},
      {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 200)},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path root = fresh_dir("refused");
    auto older = write_save(root, "s/p/SARC_a/v1", good);
    standin::set_save_time(older, -1000s);
    standin::write_save_file(root, "s/p/SARC_b/v1", c.newest);
    EXPECT_FALSE(find_newest_save({root}));
  }
  // A data file "0" that is a folder is the newest and reads as nothing.
  fs::path root = fresh_dir("folder_zero");
  standin::set_save_time(write_save(root, "s/p/SARC_a/v1", good), -1000s);
  // The data file is the entry named "0" in the version folder; here a folder takes that name, and
  // its recent time puts it ahead of the good save.
  fs::create_directories(root / "s/p/SARC_b/v1/0");
  EXPECT_FALSE(find_newest_save({root}));
}

TEST(FindNewestSave, MissingRootsAndContainersWithoutADataFileCountForNothing) {
  EXPECT_FALSE(find_newest_save({}));
  fs::path none = fresh_dir("none");
  EXPECT_FALSE(find_newest_save({none / "absent", none}));
  fs::path root = fresh_dir("no_data");
  // This container has a version folder but no data file. It is newer than the save set back 1000
  // seconds, yet must not hide it.
  fs::create_directories(root / "s/p/SARC_empty/v7");
  auto right = write_save(root, "s/p/SARC_ok/v1", make_save_header(u"Ok", 1.0f));
  standin::set_save_time(right, -1000s);
  auto info = find_newest_save({none / "absent", root});
  ASSERT_TRUE(info);
  EXPECT_EQ(info->title, "Ok");
}

// Of 3000 container folders among 1000 plain files, one holds a save; the empty ones must neither
// end the search nor count as newest.
TEST(FindNewestSave, AFolderOfThousandsOfEntries) {
  fs::path root = fresh_dir("thousands");
  fs::create_directories(root / "s/p");
  for (int i = 0; i < 3000; ++i) {
    std::error_code ec;
    fs::create_directory(root / "s/p" / ("SARC" + std::to_string(i)), ec);
    if (i % 3 == 0) std::ofstream(root / "s/p" / ("file" + std::to_string(i))) << i;
  }
  write_save(root, "s/p/SARC1234/v2", make_save_header(u"Found", 4.0f));
  auto info = find_newest_save({root});
  ASSERT_TRUE(info);
  EXPECT_EQ(info->title, "Found");
}

TEST(FileTime, UnixSecondsOfAFileTime) {
  fs::path root = fresh_dir("time");
  auto file = write_save(root, "s/p/SARC/v1", make_save_header(u"t", 1.0f));
  std::error_code ec;
  const auto when = std::chrono::sys_seconds(std::chrono::seconds(1'700'000'000));
  // The file clock's epoch differs between standard libraries, so the time goes through from_sys
  // rather than being built from a raw count.
  fs::last_write_time(file, std::chrono::file_clock::from_sys(when), ec);
  ASSERT_FALSE(ec);
  EXPECT_EQ(file_time_unix_seconds(fs::last_write_time(file, ec)), 1'700'000'000);
}

}  // namespace
}  // namespace ach
