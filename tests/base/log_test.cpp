/*
 * Runs the logger against real files and reads them back. The sink is shared by the whole process
 * and write_log names no file, so each line goes to whatever open_log opened last. Every test
 * therefore opens its own file first, and the fixture detaches the sink before deleting the
 * folder.
 */
#include "base/log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace ach {
namespace {

namespace fs = std::filesystem;

class Log : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / (std::string("ach-log-") + info->name() + "-" +
                                        std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id())));
    // Clears what an interrupted earlier run may have left, since the logger appends and old lines
    // would upset the counts.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    open_log(dir_ / "missing" / "none.log");  // leaves the sink absent, releasing the file
    // With an error code, a failed removal does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Cuts at each line feed and expects nothing after the last one: "a\nb\n" gives "a" and "b" and
  // ends with start at 4, the size. A line without its line feed fails the check.
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
      out.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    EXPECT_EQ(start, text.size()) << "text after the last line feed";
    return out;
  }
  fs::path dir_;
};

// Group 1 is the numeric stamp and group 2 the message.
const std::regex kLine(R"(\[([0-9]+)\] (.*))");

TEST_F(Log, AppendsStampedLinesAndASecondOpenMovesTheSink) {
  fs::path a = dir_ / "a.log", b = dir_ / "b.log";
  { std::ofstream(a, std::ios::binary) << "earlier line\n"; }
  open_log(a);
  write_log("first");
  write_log("d\xC3\xA9j\xC3\xA0 vu {}");  // UTF-8 and braces pass as they are
  open_log(b);
  write_log("second");

  auto la = lines(read(a));
  ASSERT_EQ(la.size(), 3u);
  EXPECT_EQ(la[0], "earlier line");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(la[1], m, kLine)) << la[1];
  // The stamp differs from run to run, so only a floor is checked; zero would fail.
  EXPECT_GT(std::stoll(m[1]), 1600000000);
  EXPECT_EQ(m[2], "first");
  ASSERT_TRUE(std::regex_match(la[2], m, kLine));
  EXPECT_EQ(m[2], "d\xC3\xA9j\xC3\xA0 vu {}");
  auto lb = lines(read(b));
  ASSERT_EQ(lb.size(), 1u);
  ASSERT_TRUE(std::regex_match(lb[0], m, kLine));
  EXPECT_EQ(m[2], "second");
}

TEST_F(Log, AFailedOpenSilencesLoggingUntilTheNextOpen) {
  fs::path a = dir_ / "a.log";
  open_log(a);
  write_log("kept");
  // The parent folder does not exist, so this open fails. It must also let go of a.log, or
  // "dropped" would land there.
  open_log(dir_ / "no such folder" / "x.log");
  write_log("dropped");
  open_log(a);
  write_log("back");
  auto la = lines(read(a));
  ASSERT_EQ(la.size(), 2u);
  EXPECT_NE(la[0].find("] kept"), std::string::npos);
  EXPECT_NE(la[1].find("] back"), std::string::npos);
}

TEST_F(Log, LinesFromManyThreadsNeverInterleave) {
  fs::path a = dir_ / "a.log";
  open_log(a);
  constexpr int kThreads = 8, kLines = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      // Each thread has its own letter and length, from 40 times 'a' for thread 0 to 131 times 'h'
      // for thread 7, so a mixed or cut line cannot pass.
      std::string body(40 + t * 13, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) write_log(std::to_string(t) + " " + body);
    });
  for (auto& th : threads) th.join();
  auto la = lines(read(a));
  ASSERT_EQ(la.size(), static_cast<std::size_t>(kThreads * kLines));
  for (const auto& line : la) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, kLine)) << line;
    std::string msg = m[2];
    // One digit is enough while kThreads stays at 10 or below.
    int t = msg[0] - '0';
    ASSERT_EQ(msg, std::to_string(t) + " " + std::string(40 + t * 13, static_cast<char>('a' + t)));
  }
}

}  // namespace
}  // namespace ach
