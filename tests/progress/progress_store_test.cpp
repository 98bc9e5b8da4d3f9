#include "progress/progress_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <chrono>
#include <thread>

#include "base/fmt.h"
#include "test_support.h"

namespace ach {
namespace {

using test::bytes_of;
using test::fresh_dir;
using test::LogCapture;
using test::write_bytes;
namespace fs = std::filesystem;

// The leading # makes the parser skip this line, so a file holding only the header is an empty
// record and not an unreadable one.
const std::string kHeader = "# id percent unlocked_unix\n";

// Tuples are id, percent, unlock time. A repeated id keeps its last tuple, and an all-zero tuple
// still makes an entry, which counts when maps are compared.
ProgressMap map_of(std::initializer_list<std::tuple<uint32_t, uint8_t, uint64_t>> entries) {
  ProgressMap m;
  for (auto [id, p, t] : entries) m[id] = {p, t};
  return m;
}

// A line needs two or three numbers after other tokens are dropped, and an id from 1 to 4096.
// Percent is capped at 100. A missing or zero time becomes 1 when the percent is 100, so "12 250"
// gives 100 and time 1, while "12 99" keeps time 0. A third number too large for 64 bits is
// dropped like a word, which leaves a valid line of two.
TEST(ProgressParse, LinesByTheirNumbers) {
  struct Case {
    const char* text;
    ProgressMap want;
  } cases[] = {
      {"12 100", map_of({{12, 100, 1}})},
      {"12 99", map_of({{12, 99, 0}})},
      {"12 100 0", map_of({{12, 100, 1}})},
      {"12 40 1700000000", map_of({{12, 40, 1700000000}})},  // unlocked whatever the percent
      {"12 x 100 5", map_of({{12, 100, 5}})},                // other tokens dropped
      {"12 250", map_of({{12, 100, 1}})},
      {"+12 +7 +9", map_of({{12, 7, 9}})},
      {"0012 050 0", map_of({{12, 50, 0}})},
      {"4096 1 18446744073709551615", map_of({{4096, 1, 18446744073709551615ull}})},
      {"5 1 18446744073709551616", map_of({{5, 1, 0}})},  // a time past 64 bits is no number
      {"0 100", {}},
      {"4097 100", {}},
      {"12", {}},
      {"12 1 2 3", {}},
      {"+ 12 -5 1e3 12.5 0x10", {}},                    // only "12" is a number
      {"12\t\xC2\xA0\xE3\x80\x80" "30", map_of({{12, 30, 0}})},  // Unicode blanks split
      {"12\xE2\x80\x8B" "30", {}},                      // zero-width space is not white space
      {"   # 12 100\n\n  \t\n", {}},
      {"#12 100", {}},
      {"7 10\n7 20 3", map_of({{7, 20, 3}})},           // later line wins
      {"1 10\r\n2 100\r\n3 5 6\r\n", map_of({{1, 10, 0}, {2, 100, 1}, {3, 5, 6}})},
      {"1 10\n2 100\n3 5 6\n", map_of({{1, 10, 0}, {2, 100, 1}, {3, 5, 6}})},
      {"1 0 0", map_of({{1, 0, 0}})},
      {"1 \xFF 40", map_of({{1, 40, 0}})},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_progress(c.text), c.want) << c.text;
}

// An entry is left out only when percent and time are both zero: 9 disappears, but 4096 stays
// because its time is 1. Id 300 is listed before 2 here to show that the output follows the ids.
TEST(ProgressFormat, HeaderThenNonZeroEntriesInIdOrder) {
  EXPECT_EQ(format_progress({}), kHeader);
  ProgressMap m = map_of({{300, 100, 1700000000}, {2, 40, 0}, {9, 0, 0}, {4096, 0, 1}});
  EXPECT_EQ(format_progress(m), kHeader + "2 40 0\n300 100 1700000000\n4096 0 1\n");
  // The round trip loses just the all-zero entry, so the expected map is m without 9.
  EXPECT_EQ(parse_progress(format_progress(m)), map_of({{2, 40, 0}, {300, 100, 1700000000}, {4096, 0, 1}}));
}

// In the expected result the first flag says that the entry changed, the second that this report
// unlocked it.
TEST(ProgressRecord, MergesReports) {
  struct Step {
    uint32_t id, percent;
    uint64_t now;
    RecordResult want;
    AchievementProgress after;
  };
  // One map is carried through the steps, so their order matters: the later reports for id 5
  // depend on the 30 and the unlock time left by earlier ones.
  ProgressMap m;
  const Step steps[] = {
      {5, 30, 1000, {true, false}, {30, 0}},
      {5, 20, 1001, {false, false}, {30, 0}},     // never goes down
      {5, 30, 1001, {false, false}, {30, 0}},
      {5, 250, 1002, {true, true}, {100, 1002}},  // stored as 100, unlocked now
      {5, 30, 1003, {false, false}, {100, 1002}},
      {5, 100, 1004, {false, false}, {100, 1002}},  // already unlocked keeps its first time
      {6, 100, 0, {true, true}, {100, 1}},          // clock failed: unknown time
      {7, 0, 5, {false, false}, {0, 0}},            // a zero entry is inserted, not a change
  };
  for (const auto& s : steps) {
    EXPECT_EQ(record_report(m, s.id, s.percent, s.now), s.want) << s.id << " " << s.percent;
    EXPECT_EQ(m[s.id], s.after) << s.id << " " << s.percent;
  }
  // Ids just outside 1 to 4096 must leave the map untouched, without even a zero entry, hence the
  // comparison with a full copy.
  ProgressMap before = m;
  EXPECT_EQ(record_report(m, 0, 100, 9), RecordResult{});
  EXPECT_EQ(record_report(m, 4097, 100, 9), RecordResult{});
  EXPECT_EQ(m, before);
  m[8] = {40, 77};  // a time from the file with a low percent still counts as unlocked
  // The percent rises from 40 to 100, which is a change, but time 77 already marks the entry as
  // unlocked, so the second flag stays false and 77 is not replaced by 9.
  EXPECT_EQ(record_report(m, 8, 100, 9), (RecordResult{true, false}));
  EXPECT_EQ(m[8], (AchievementProgress{100, 77}));
  // Unlocked means a non-zero time: 5, 6 and 8 count, 7 does not.
  EXPECT_EQ(count_unlocked(m), 3u);
  EXPECT_EQ(format_progress(m), kHeader + "5 100 1002\n6 100 1\n8 100 77\n");  // 7 stays out
}

TEST(ProgressSave, WritesTheFileAndLoadsItBack) {
  fs::path dir = fresh_dir("save");
  fs::path file = dir / "a" / "b" / "progress.txt";  // missing parents are made
  ProgressMap m = map_of({{1, 100, 1700000001}, {54, 12, 0}});
  SaveResult r = save_progress(file, m);
  ASSERT_TRUE(r.ok()) << r.error_text;
  EXPECT_EQ(bytes_of(file), kHeader + "1 100 1700000001\n54 12 0\n");
  // The new content goes through progress.tmp next to the target, and the rename that ends a good
  // save leaves no such file.
  EXPECT_FALSE(fs::exists(dir / "a" / "b" / "progress.tmp"));
  EXPECT_EQ(load_progress(file), m);
  ASSERT_TRUE(save_progress(file, {}).ok());  // replaces an existing file
  EXPECT_EQ(bytes_of(file), kHeader);
  EXPECT_EQ(load_progress(dir / "none.txt"), ProgressMap{});
  EXPECT_EQ(load_progress(dir), ProgressMap{});  // a folder is unreadable
  // UTF-16 little-endian with its byte order mark, decoding to "3 99". The length 10 is given
  // because the text contains zero bytes, at which a plain C string would end.
  write_bytes(dir / "u16.txt", std::string("\xFF\xFE" "3\0 \0" "9\0" "9\0", 10));
  EXPECT_EQ(load_progress(dir / "u16.txt"), map_of({{3, 99, 0}}));
  // The last unit is 0xD800, a high surrogate with nothing after it. One bad unit rejects the
  // whole file, so the readable "3 9" before it is not returned either.
  write_bytes(dir / "bad16.txt", std::string("\xFF\xFE" "3\0 \0" "9\0\x00\xD8", 10));
  EXPECT_EQ(load_progress(dir / "bad16.txt"), ProgressMap{});
}

TEST(ProgressSave, FailuresReportTheErrorAndKeepTheOldFile) {
  fs::path dir = fresh_dir("save_fail");
  const ProgressMap m = map_of({{3, 100, 5}});

  // The folder that should hold the file is a file.
  write_bytes(dir / "blocker", "x");
  SaveResult r = save_progress(dir / "blocker" / "progress.txt", m);
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(r.error_text.empty());
  EXPECT_EQ(bytes_of(dir / "blocker"), "x");

  // The temporary file cannot be written: progress.txt keeps its old content.
  fs::path data = dir / "data";
  fs::create_directories(data / "progress.tmp" / "inside");
  write_bytes(data / "progress.txt", "old");
  EXPECT_FALSE(save_progress(data / "progress.txt", m).ok());
  EXPECT_EQ(bytes_of(data / "progress.txt"), "old");

  // The rename fails (the target is a folder that is not empty): the temporary file goes too.
  fs::path data2 = dir / "data2";
  fs::create_directories(data2 / "progress.txt" / "inside");
  r = save_progress(data2 / "progress.txt", m);
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(fs::exists(data2 / "progress.tmp"));
  EXPECT_TRUE(fs::is_directory(data2 / "progress.txt"));
}

// A reader never sees a missing, empty or half-written progress.txt while saves replace it.
TEST(ProgressSave, ReadersSeeTheOldOrTheNewContent) {
  fs::path dir = fresh_dir("atomic");
  fs::path file = dir / "progress.txt";
  ProgressMap small = map_of({{1, 100, 1}});
  ProgressMap big;
  for (uint32_t id = 1; id <= 4096; ++id) big[id] = {static_cast<uint8_t>(id % 100 + 1), 1700000000ull + id};
  const std::string a = format_progress(small), b = format_progress(big);
  ASSERT_TRUE(save_progress(file, small).ok());
  std::atomic<bool> done{false};
  std::atomic<int> bad{0}, reads{0};
  std::string first_bad;
  std::thread reader([&] {
    while (!done.load()) {
      auto got = bytes_of(file);
      if (!got || (*got != a && *got != b)) {
        if (bad++ == 0) first_bad = got ? "size " + std::to_string(got->size()) : "unreadable";
      }
      ++reads;
      // Windows refuses a rename onto a file that is open; leave the saves gaps to get through.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  int failed = 0;
  for (int i = 0; i < 60; ++i) {
    SaveResult r = save_progress(file, i % 2 ? small : big);
    if (!r.ok()) ++failed;
  }
  done = true;
  reader.join();
  EXPECT_EQ(bad.load(), 0) << "of " << reads.load() << " reads, first: " << first_bad;
#ifdef _WIN32
  // Windows refuses the rename while the reader has the file open; a save fails only when all five
  // of its attempts, 10 ms apart, meet the reader inside one of its short reads. A refused save
  // fails whole (the reader saw the old file), but more than one in twenty means the retries
  // no longer get through.
  EXPECT_LE(failed, 3);
#else
  EXPECT_EQ(failed, 0);
#endif
  auto last = bytes_of(file);
  EXPECT_TRUE(last == a || last == b);
}

// A progress.txt that is there but cannot be read at start loses nothing to the first save: a file
// that reads by then is merged in, one that never decodes is kept aside byte for byte first.
TEST(ProgressUnreadable, KeptAsideOrMergedBeforeTheFirstSave) {
  const std::string bad16("\xFF\xFE" "3\0 \0\x00\xD8", 8);  // UTF-16 with an unpaired surrogate
  // One attempt and no pause, so files that stay unreadable do not slow the test.
  const ReadRetry once{1, std::chrono::milliseconds(0)};
  {
    SCOPED_TRACE("undecodable");
    fs::path dir = fresh_dir("unreadable_kept");
    LogCapture log(dir);
    write_bytes(dir / "progress.txt", bad16);
    LoadedProgress loaded = load_progress_file(dir / "progress.txt", once);
    EXPECT_TRUE(loaded.existed);
    EXPECT_TRUE(loaded.unreadable);
    EXPECT_TRUE(loaded.map.empty());
    ProgressMap m = map_of({{5, 100, 1700000000}});
    // The flag goes in as the result of the load and is changed by the save: it is cleared once
    // the old content is kept or merged.
    bool unreadable = loaded.unreadable;
    ASSERT_TRUE(save_progress_checked(dir / "progress.txt", m, unreadable, 1700000000).ok());
    EXPECT_FALSE(unreadable);
    const fs::path kept = dir / "progress.unreadable-1700000000.txt";
    EXPECT_EQ(bytes_of(kept), bad16);
    EXPECT_EQ(bytes_of(dir / "progress.txt"), kHeader + "5 100 1700000000\n");
    EXPECT_EQ(log.messages(), std::vector<std::string>{"could not read progress, kept it as " + path_text(kept)});
    // Once kept, later saves are plain ones; a second unreadable file in the same second gets its own name.
    write_bytes(dir / "progress.txt", bad16 + "x");
    // Set by hand to stand for another failed load. With the flag false the save would simply
    // replace the file.
    unreadable = true;
    ASSERT_TRUE(save_progress_checked(dir / "progress.txt", m, unreadable, 1700000000).ok());
    // The first kept file must not be overwritten by the second, which gets the suffix _1 instead.
    EXPECT_EQ(bytes_of(kept), bad16);
    EXPECT_EQ(bytes_of(dir / "progress.unreadable-1700000000_1.txt"), bad16 + "x");
  }
  {
    // Text that decodes but of which no line reads (saved as UTF-16 big-endian, or damaged) is no
    // empty record either: it is kept aside too. Blank and comment lines alone are an empty record.
    std::string be16("\xFE\xFF");
    // Puts a zero byte before each character, which is big-endian UTF-16 for ASCII: "5" becomes 00
    // 35.
    for (char c : std::string("5 100 1\n")) be16 += std::string{'\0', c};
    for (const std::string& bytes : {be16, std::string("garbage\n\x01\x02\n")}) {
      fs::path dir = fresh_dir("unreadable_no_entry");
      write_bytes(dir / "progress.txt", bytes);
      LoadedProgress loaded = load_progress_file(dir / "progress.txt", once);
      EXPECT_TRUE(loaded.unreadable);
      ProgressMap m = map_of({{5, 100, 1700000000}});
      bool unreadable = loaded.unreadable;
      ASSERT_TRUE(save_progress_checked(dir / "progress.txt", m, unreadable, 1700000000).ok());
      EXPECT_EQ(bytes_of(dir / "progress.unreadable-1700000000.txt"), bytes);
    }
    // None of these has an entry, yet none has a line that failed to read either, and that is what
    // separates an empty record from a damaged one.
    for (const char* empty : {"", "# id percent unlocked_unix\n", "\n  \r\n# a note\n"}) {
      fs::path dir = fresh_dir("readable_empty");
      write_bytes(dir / "progress.txt", empty);
      LoadedProgress loaded = load_progress_file(dir / "progress.txt", once);
      EXPECT_FALSE(loaded.unreadable) << empty;
      EXPECT_TRUE(loaded.map.empty());
    }
  }
  {
    SCOPED_TRACE("readable again by the first save");
    fs::path dir = fresh_dir("unreadable_merged");
    write_bytes(dir / "progress.txt", "3 100 17\n4 50 0\n6 100 40\n");
    ProgressMap m = map_of({{4, 100, 1700000000}, {5, 100, 1700000001}, {6, 100, 1700000002}});
    // The file itself is readable here. The flag stands for a read that failed at start, after
    // which the program went on with a map that lacks the file's entries.
    bool unreadable = true;
    ASSERT_TRUE(save_progress_checked(dir / "progress.txt", m, unreadable, 1700000003).ok());
    EXPECT_FALSE(unreadable);
    // The merge takes the higher percent and keeps the earlier unlock time. Id 3 comes from the
    // file and 5 from memory, 4 rises from 50 to 100 with the time from memory, and 6 is unlocked
    // on both sides and takes 40 over 1700000002.
    EXPECT_EQ(m, map_of({{3, 100, 17}, {4, 100, 1700000000}, {5, 100, 1700000001}, {6, 100, 40}}));
    EXPECT_EQ(load_progress(dir / "progress.txt"), m);
  }
  {
    SCOPED_TRACE("still unreadable");
    fs::path dir = fresh_dir("unreadable_refused");
    fs::create_directories(dir / "progress.txt" / "inside");  // opens, but reads fail
    LoadedProgress loaded = load_progress_file(dir / "progress.txt", once);
    EXPECT_TRUE(loaded.existed);
    EXPECT_TRUE(loaded.unreadable);
    ProgressMap m = map_of({{5, 100, 9}});
    bool unreadable = true;
    SaveResult r = save_progress_checked(dir / "progress.txt", m, unreadable, 9);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error_text.find("(os error "), std::string::npos) << r.error_text;
    // The flag stays set after a refused save, so the next one still has to deal with the old
    // content before replacing it.
    EXPECT_TRUE(unreadable);
    EXPECT_TRUE(fs::exists(dir / "progress.txt" / "inside"));
  }
  {
    SCOPED_TRACE("missing and readable files");
    fs::path dir = fresh_dir("unreadable_none");
    LoadedProgress missing = load_progress_file(dir / "progress.txt", once);
    // A missing file is not an unreadable one: there is nothing to keep aside before the first
    // save.
    EXPECT_FALSE(missing.existed);
    EXPECT_FALSE(missing.unreadable);
    write_bytes(dir / "progress.txt", "3 100 17\n");
    LoadedProgress fine = load_progress_file(dir / "progress.txt", once);
    EXPECT_TRUE(fine.existed);
    EXPECT_FALSE(fine.unreadable);
    EXPECT_EQ(fine.map, map_of({{3, 100, 17}}));
  }
}

// The name a reset uses when the directory holds no earlier copies. With copies present the name
// may have to differ, so that it is unused and sorts last.
std::string backup_name(uint64_t secs) { return format("progress.backup-{}.txt", secs); }

TEST(ProgressReset, CopiesThenClears) {
  fs::path dir = fresh_dir("reset");
  LogCapture log(dir);
  const std::string old = "# mine\n3 100 17\n4 50\n";
  write_bytes(dir / "progress.txt", old);
  ProgressMap m = load_progress(dir / "progress.txt");

  ProgressNote note = reset_progress(dir, m, 1700000000);
  EXPECT_EQ(note, (ProgressNote{ProgressNote::Kind::Cleared, "", {}}));
  EXPECT_TRUE(m.empty());
  EXPECT_EQ(bytes_of(dir / backup_name(1700000000)), kHeader + "3 100 17\n4 50 0\n");  // the record, as saved
  EXPECT_EQ(bytes_of(dir / "progress.txt"), kHeader);
  auto lines = log.messages();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "progress reset, copy in " + path_text(dir / backup_name(1700000000)));
}

// The copy is what the player has, not what the file says: an unlock whose save failed (or a record
// whose file went missing) is in it.
TEST(ProgressReset, TheCopyHoldsTheRecordInMemory) {
  fs::path dir = fresh_dir("reset_memory");
  LogCapture log(dir);
  ProgressMap m = map_of({{9, 100, 3}});
  EXPECT_EQ(reset_progress(dir, m, 42).kind, ProgressNote::Kind::Cleared);  // no file at all
  EXPECT_TRUE(m.empty());
  EXPECT_EQ(bytes_of(dir / backup_name(42)), kHeader + "9 100 3\n");
  EXPECT_EQ(bytes_of(dir / "progress.txt"), kHeader);
  EXPECT_EQ(log.messages(), std::vector<std::string>{"progress reset, copy in " + path_text(dir / backup_name(42))});

  m = map_of({{3, 100, 17}});
  ASSERT_TRUE(save_progress(dir / "progress.txt", m).ok());
  m[5] = {100, 18};  // its save failed: only in memory
  EXPECT_EQ(reset_progress(dir, m, 43).kind, ProgressNote::Kind::Cleared);
  EXPECT_EQ(bytes_of(dir / backup_name(43)), kHeader + "3 100 17\n5 100 18\n");
  ProgressMap back;
  ASSERT_EQ(restore_progress(dir, back).kind, ProgressNote::Kind::Restored);
  EXPECT_EQ(back, map_of({{3, 100, 17}, {5, 100, 18}}));
}

// Nothing recorded: no copy, so that restore still brings back the last real one.
TEST(ProgressReset, AnEmptyRecordMakesNoCopy) {
  fs::path dir = fresh_dir("reset_empty");
  ProgressMap m = map_of({{1, 100, 5}});
  ASSERT_EQ(reset_progress(dir, m, 100).kind, ProgressNote::Kind::Cleared);
  LogCapture log(dir);
  for (ProgressMap empty : {ProgressMap{}, map_of({{2, 0, 0}})}) {  // an all-zero entry is not written either
    EXPECT_EQ(reset_progress(dir, empty, 200), (ProgressNote{ProgressNote::Kind::NothingToClear, "", {}}));
    EXPECT_TRUE(empty.empty());
  }
  EXPECT_FALSE(fs::exists(dir / backup_name(200)));
  EXPECT_FALSE(fs::exists(dir / backup_name(101)));
  EXPECT_EQ(log.messages(), std::vector<std::string>(2, "progress reset: nothing recorded, no copy made"));
  ProgressMap back;
  ASSERT_EQ(restore_progress(dir, back).kind, ProgressNote::Kind::Restored);
  EXPECT_EQ(back, map_of({{1, 100, 5}}));
}

// A progress.txt that could not be read at start is looked at again before a reset or restore
// replaces it: what now reads goes into a reset's copy; what does not is kept aside byte for byte
// first (by a restore even when it reads: the copy replaces the record on purpose); while it still
// cannot be read, nothing is done.
TEST(ProgressReset, ARecordUnreadableAtStartIsSettledFirst) {
  const std::string bad16("\xFF\xFE" "1\0 \0\x00\xD8", 8);
  const std::string reads = kHeader + "7 100 70\n";
  struct Case {
    const char* what;
    bool restore;
    std::string file;  // empty: a folder stands there, which cannot be read
    std::string copy_after;
    std::string progress_after;
    bool kept_aside;
  } cases[] = {
      {"reset, reads now", false, reads, kHeader + "7 100 70\n8 100 80\n", kHeader, false},
      {"reset, still undecodable", false, bad16, kHeader + "8 100 80\n", kHeader, true},
      {"reset, still not readable", false, "", "", "", false},
      {"restore, reads now", true, reads, kHeader + "2 100 20\n", kHeader + "2 100 20\n", true},
      {"restore, still undecodable", true, bad16, kHeader + "2 100 20\n", kHeader + "2 100 20\n", true},
      {"restore, still not readable", true, "", kHeader + "2 100 20\n", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path dir = fresh_dir("settle");
    if (c.file.empty()) {
      fs::create_directories(dir / "progress.txt" / "inside");
    } else {
      write_bytes(dir / "progress.txt", c.file);
    }
    if (c.restore) write_bytes(dir / backup_name(50), kHeader + "2 100 20\n");
    ProgressMap m = map_of({{8, 100, 80}});
    bool unreadable = true;
    ProgressNote note = c.restore ? restore_progress(dir, m, unreadable, 60) : reset_progress(dir, m, unreadable, 60);
    const fs::path copy = dir / backup_name(c.restore ? 50 : 60);
    if (c.file.empty()) {
      EXPECT_EQ(note.kind, ProgressNote::Kind::CopyFailed);
      EXPECT_EQ(note.detail.rfind(path_text(dir / "progress.txt") + ": ", 0), 0u) << note.detail;
      EXPECT_TRUE(unreadable);
      EXPECT_EQ(m, map_of({{8, 100, 80}}));
      EXPECT_TRUE(fs::is_directory(dir / "progress.txt"));
      EXPECT_EQ(bytes_of(copy), c.copy_after.empty() ? std::nullopt : std::optional<std::string>(c.copy_after));
      continue;
    }
    EXPECT_EQ(note.kind, c.restore ? ProgressNote::Kind::Restored : ProgressNote::Kind::Cleared);
    EXPECT_FALSE(unreadable);
    EXPECT_EQ(bytes_of(copy), c.copy_after);
    EXPECT_EQ(bytes_of(dir / "progress.txt"), c.progress_after);
    EXPECT_EQ(bytes_of(dir / "progress.unreadable-60.txt"),
              c.kept_aside ? std::optional<std::string>(c.file) : std::nullopt);
  }
}

// The copy comes before the clearing, so when it fails both the map and progress.txt must be as
// they were.
TEST(ProgressReset, AFailedCopyResetsNothing) {
  fs::path dir = fresh_dir("reset_fail");
  LogCapture log(dir);
  write_bytes(dir / "progress.txt", "3 100 17\n");
  fs::create_directories(dir / "progress.backup.tmp" / "inside");  // the copy's temporary file cannot be written
  ProgressMap m = load_progress(dir / "progress.txt");
  const ProgressMap before = m;

  ProgressNote note = reset_progress(dir, m, 7);
  EXPECT_EQ(note.kind, ProgressNote::Kind::CopyFailed);
  EXPECT_EQ(m, before);
  EXPECT_EQ(bytes_of(dir / "progress.txt"), "3 100 17\n");
  auto lines = log.messages();
  ASSERT_EQ(lines.size(), 1u);
  const std::string prefix = "could not copy progress, nothing reset: ";
  ASSERT_EQ(lines[0].rfind(prefix, 0), 0u) << lines[0];
  // The system's error text differs between platforms, so it is cut out of the log line and then
  // used to check the note, which puts the path of the copy before it.
  const std::string err = lines[0].substr(prefix.size());
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(note.detail, path_text(dir / backup_name(7)) + ": " + err);
}

// Each reset's copy holds the record it was made from, whatever the clock says, and restore brings
// back the copy made last.
TEST(ProgressReset, EveryCopyKeepsItsRecordAndTheLastComesBack) {
  struct Case {
    const char* what;
    std::vector<std::string> there_before;
    // One reset is made per clock value, in this order. Names sort as text, so seconds taken as
    // they are would often go wrong: 0 sorts before 1700000000, and 5 before 9999999999.
    std::vector<uint64_t> clocks;
  } cases[] = {
      {"three resets in one second", {}, {1700000000, 1700000000, 1700000000}},
      {"a clock that reads 0 after a real copy", {}, {1700000000, 0, 0}},
      {"a clock that went back", {}, {1700000005, 1700000001}},
      {"copies named by hand sort late", {"progress.backup-99.txt", "progress.backup-zz.txt"}, {1700000000, 1700000000}},
      {"the newest copy's seconds are all nines", {"progress.backup-9999999999.txt"}, {5, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path dir = fresh_dir("reset_names");
    for (const auto& name : c.there_before) write_bytes(dir / name, "by hand\n");
    std::vector<std::string> records;
    for (std::size_t i = 0; i < c.clocks.size(); ++i) {
      // Id and time both depend on i (the third record is "3 100 1002"), so the copies differ and
      // a lost one can be told from the others.
      ProgressMap m = map_of({{static_cast<uint32_t>(i + 1), 100, 1000 + i}});
      ASSERT_TRUE(save_progress(dir / "progress.txt", m).ok());
      records.push_back(format_progress(m));
      ASSERT_EQ(reset_progress(dir, m, c.clocks[i]).kind, ProgressNote::Kind::Cleared);
    }
    // A multiset, because two files made by hand hold the same text and both must still be there.
    std::multiset<std::string> copies;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      // The short prefix also matches a leftover progress.backup.tmp, which would then spoil the
      // comparison.
      if (name.rfind("progress.backup", 0) == 0) copies.insert(bytes_of(e.path()).value_or("?"));
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
    std::multiset<std::string> want(records.begin(), records.end());
    for (std::size_t i = 0; i < c.there_before.size(); ++i) want.insert("by hand\n");
    EXPECT_EQ(copies, want);
    ProgressMap back;
    ASSERT_EQ(restore_progress(dir, back).kind, ProgressNote::Kind::Restored);
    EXPECT_EQ(format_progress(back), records.back());
  }
}

TEST(ProgressRestore, BringsBackTheCopyThatSortsLast) {
  fs::path dir = fresh_dir("restore");
  LogCapture log(dir);
  write_bytes(dir / "progress.backup-100.txt", "1 100 5\n");
  write_bytes(dir / "progress.backup-99.txt", "2 100 6\n3 40\n");  // "9" sorts after "1"
  write_bytes(dir / "progress.backup-.TXT", "4 100\n");
  write_bytes(dir / "xprogress.backup-999.txt", "5 100\n");
  write_bytes(dir / "progress.backup-999.txt.old", "6 100\n");
#ifndef _WIN32
  write_bytes(dir / "progress.backup-\xFF.txt", "7 100\n");  // not Unicode: skipped, though it sorts last
#endif
  ProgressMap m = map_of({{50, 100, 1}});

  ProgressNote note = restore_progress(dir, m);
  EXPECT_EQ(note, (ProgressNote{ProgressNote::Kind::Restored, "", {}}));
  EXPECT_EQ(m, map_of({{2, 100, 6}, {3, 40, 0}}));
  EXPECT_EQ(bytes_of(dir / "progress.txt"), kHeader + "2 100 6\n3 40 0\n");
  EXPECT_EQ(log.messages(),
            std::vector<std::string>{"progress brought back from " + path_text(dir / "progress.backup-99.txt")});
  EXPECT_TRUE(fs::exists(dir / "progress.backup-99.txt"));  // copies are never deleted
}

TEST(ProgressRestore, NothingToBringBack) {
  fs::path dir = fresh_dir("restore_none");
  LogCapture log(dir);
  const ProgressMap m0 = map_of({{50, 100, 1}});
  ProgressMap m = m0;
  EXPECT_EQ(restore_progress(dir, m).kind, ProgressNote::Kind::NothingToRestore);
  // A directory that does not exist counts as one without copies, not as an error of its own.
  EXPECT_EQ(restore_progress(dir / "missing", m).kind, ProgressNote::Kind::NothingToRestore);
  // The newest copy cannot be decoded: nothing is brought back, an older copy is not tried.
  write_bytes(dir / "progress.backup-1.txt", "1 100\n");
  write_bytes(dir / "progress.backup-2.txt", std::string("\xFF\xFE\x00\xD8", 4));
  EXPECT_EQ(restore_progress(dir, m).kind, ProgressNote::Kind::NothingToRestore);
  EXPECT_EQ(m, m0);
  // A restore that finds nothing usable must not write an empty record or log a success.
  EXPECT_FALSE(fs::exists(dir / "progress.txt"));
  EXPECT_TRUE(log.messages().empty());
}

TEST(ProgressReset, ThenRestoreGivesTheProgressBack) {
  fs::path dir = fresh_dir("roundtrip");
  ProgressMap m = map_of({{1, 100, 1700000000}, {2, 30, 0}});
  ASSERT_TRUE(save_progress(dir / "progress.txt", m).ok());
  const ProgressMap before = m;
  ASSERT_EQ(reset_progress(dir, m).kind, ProgressNote::Kind::Cleared);  // real clock
  // Checked between the two calls, so that the restore cannot pass merely because the reset left
  // the map full.
  EXPECT_EQ(count_unlocked(m), 0u);
  ASSERT_EQ(restore_progress(dir, m).kind, ProgressNote::Kind::Restored);
  EXPECT_EQ(m, before);
  EXPECT_EQ(load_progress(dir / "progress.txt"), before);
}

}  // namespace
}  // namespace ach
