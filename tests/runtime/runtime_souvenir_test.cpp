// Souvenirs in the runtime loop: which unlocks get one, when the screen is read (before the toast
// shows, unless the system leaves the overlay out of captures), one capture a second for a burst,
// and a write failure logged once per start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capture/souvenir_name.h"
#include "runtime_test_loop.h"

namespace ach::test {
namespace {

namespace fs = std::filesystem;

constexpr char kOneUnlocked[] = "# id percent unlocked_unix\n2 100 1700000000\n";

// The souvenir thread run on the test's own thread, with a writer the test may make fail.
struct Souvenirs {
  std::shared_ptr<SouvenirWorker> worker;
  int writes = 0;
  bool fail = false;
  void open(RuntimeState& s, bool exclusion) {
    worker = std::make_shared<SouvenirWorker>(
        [this](const fs::path& p, std::string_view bytes) {
          ++writes;
          return fail ? std::make_error_code(std::errc::read_only_file_system) : write_souvenir_file(p, bytes);
        },
        nullptr);
    s.souvenirs = SouvenirBook{};
    open_souvenirs(s.souvenirs, s.data_folder, worker, exclusion);
  }
  void work() {
    while (worker->run_one()) {
    }
  }
};

std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    out.push_back(it->path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(RuntimeSouvenirs, AnUnlockIsCapturedBeforeItsToastShowsAndSavedByName) {
  Loop loop("souvenir_one", kOneUnlocked);
  RuntimeState& s = loop.start();
  EXPECT_TRUE(loop.platform.logged("souvenirs off: their thread could not be started"));
  Souvenirs w;
  w.open(s, false);
  loop.pass();
  loop.report(5, 100);
  loop.pass();
  ASSERT_EQ(loop.platform.captures.size(), 1u);
  EXPECT_EQ(loop.platform.captures[0], 0u) << "read before any toast picture was pushed";
  EXPECT_GT(loop.platform.toast_pushes(), 0u) << "the toast starts on the same pass";
  w.work();
  loop.pass();
  const std::string name = souvenir_file_name(loop.platform.unix, 5, s.catalogue.names.at(5).name);
  EXPECT_EQ(files_in(s.data_folder / "screenshots"), std::vector<std::string>{name});
  const std::string bytes = read_all(s.data_folder / "screenshots" / name);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
  EXPECT_EQ(s.souvenirs.newest.at(5), s.data_folder / "screenshots" / name);
}

TEST(RuntimeSouvenirs, OnlyUnlocksThatShowAToastGetOne) {
  struct Case {
    const char* what;
    std::string progress, config;
    bool preview;
  };
  const Case cases[] = {
      {"first run: a quiet import", "", "", false},
      {"screenshots = off", kOneUnlocked, "screenshots = off\n", false},
      {"Test notification", kOneUnlocked, "", true},
  };
  for (const Case& c : cases) {
    Loop loop("souvenir_none", c.progress, c.config);
    RuntimeState& s = loop.start();
    Souvenirs w;
    w.open(s, true);
    loop.pass();
    if (c.preview) {
      queue_preview_toast(s);
    } else {
      loop.report(5, 100);
    }
    for (int i = 0; i < 10; ++i) loop.pass();
    w.work();
    EXPECT_TRUE(loop.platform.captures.empty()) << c.what;
    EXPECT_EQ(w.writes, 0) << c.what;
  }
}

TEST(RuntimeSouvenirs, AnUnlockDuringAToastWaitsForTheScreenUnlessTheSystemLeavesTheOverlayOut) {
  for (bool exclusion : {false, true}) {
    Loop loop("souvenir_wait", kOneUnlocked);
    RuntimeState& s = loop.start();
    Souvenirs w;
    w.open(s, exclusion);
    loop.report(5, 100);
    loop.pass();
    loop.platform.advance_ms(2000);
    loop.pass();
    ASSERT_TRUE(s.toast);
    loop.report(6, 100);
    loop.pass();
    if (exclusion) {
      ASSERT_EQ(loop.platform.captures.size(), 2u) << "taken at once, the toast on the screen";
      continue;
    }
    EXPECT_EQ(loop.platform.captures.size(), 1u) << "not while the first toast shows";
    while (s.toast && s.toast->id == 5) {
      loop.platform.advance_ms(500);
      loop.pass();
    }
    EXPECT_EQ(loop.platform.captures.size(), 1u) << "not on the pass that hides the first toast";
    loop.pass();
    ASSERT_TRUE(s.toast && s.toast->id == 6);
    ASSERT_EQ(loop.platform.captures.size(), 2u);
    EXPECT_EQ(loop.platform.captures[1], loop.platform.toast_pushes() - 1)
        << "taken after the first toast went and before the second one's first picture";
    w.work();
    EXPECT_EQ(files_in(s.data_folder / "screenshots").size(), 2u);
  }
}

TEST(RuntimeSouvenirs, ABurstReadsTheScreenOnceAndEachUnlockGetsItsFile) {
  Loop loop("souvenir_burst", kOneUnlocked);
  RuntimeState& s = loop.start();
  Souvenirs w;
  w.open(s, true);
  for (uint32_t id : {5u, 6u, 7u}) loop.report(id, 100);
  loop.pass();
  loop.platform.advance_ms(400);
  loop.report(8, 100);
  loop.pass();
  EXPECT_EQ(loop.platform.captures.size(), 1u) << "within a second of the first capture";
  loop.platform.advance_ms(1000);
  loop.report(9, 100);
  loop.pass();
  EXPECT_EQ(loop.platform.captures.size(), 2u);
  w.work();
  const std::vector<std::string> files = files_in(s.data_folder / "screenshots");
  ASSERT_EQ(files.size(), 5u);
  for (uint32_t id : {5u, 6u, 7u, 8u, 9u})
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [&](const std::string& f) { return parse_souvenir_file_name(f)->id == id; }),
              1)
        << id;
}

TEST(RuntimeSouvenirs, AFailedWriteIsLoggedOncePerStartAndNothingElseChanges) {
  Loop loop("souvenir_fail", kOneUnlocked);
  RuntimeState& s = loop.start();
  Souvenirs w;
  w.open(s, true);
  w.fail = true;
  for (uint32_t id : {5u, 6u}) {
    loop.report(id, 100);
    loop.pass();
    w.work();
    loop.platform.advance_ms(1500);
    loop.pass();
  }
  EXPECT_EQ(w.writes, 2);
  size_t failures = 0;
  for (const std::string& l : loop.platform.logs) failures += l.rfind("could not save souvenir ", 0) == 0;
  EXPECT_EQ(failures, 1u);
  EXPECT_TRUE(s.souvenirs.newest.empty());
  EXPECT_EQ(loop.unlock_lines(), (std::vector<std::string>{"unlocked 5", "unlocked 6"}));
  EXPECT_NE(read_all(s.data_folder / "progress.txt").find("\n6 100 "), std::string::npos) << "progress is saved";
}

TEST(RuntimeSouvenirs, AScreenThatCannotBeReadIsLoggedOnce) {
  Loop loop("souvenir_noscreen", kOneUnlocked);
  RuntimeState& s = loop.start();
  Souvenirs w;
  w.open(s, true);
  loop.platform.screen_readable = false;
  for (uint32_t id : {5u, 6u}) {
    loop.report(id, 100);
    loop.pass();
    loop.platform.advance_ms(1500);
  }
  w.work();
  EXPECT_EQ(w.writes, 0);
  EXPECT_EQ(std::count(loop.platform.logs.begin(), loop.platform.logs.end(),
                       std::string("could not read the screen for a souvenir")),
            1);
  EXPECT_TRUE(s.toast) << "the toast shows all the same";
}

}  // namespace
}  // namespace ach::test
