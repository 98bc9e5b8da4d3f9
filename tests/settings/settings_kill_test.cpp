// config.ini written over and over by a worker process that is killed from outside at random
// moments, many times: the file is always one of the two whole files the worker writes, never a
// partial one that would lose the player's theme, key and pad at the next start.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>

#include "../kill_worker.h"
#include "../temp_root.h"
#include "settings/settings.h"

namespace ach {
namespace {

namespace fs = std::filesystem;

Settings one() {
  Settings s;
  s.theme = ThemeId::xbox;
  s.key = KeyChord{{0x11, 0x7A, 0}};
  return s;
}

Settings other() {
  Settings s;
  s.theme = ThemeId::playstation;
  s.volume = 10;
  return s;
}

void work(const fs::path& dir) {
  const Settings a = one(), b = other();
  test::say_ready(dir);
  for (uint64_t round = 0;; ++round) (void)write_settings(dir, round % 2 ? b : a);
}

constexpr wchar_t kWorkerVariable[] = L"ACH_SETTINGS_WORKER";
#ifdef _WIN32
const bool g_is_worker = test::run_if_worker(kWorkerVariable, work);
#endif

TEST(SettingsKill, WritesCutShortLeaveTheOldOrTheNewWholeFile) {
  const fs::path dir = test::make_temp_root("ach_settings_kill_") / "data";
  fs::create_directories(dir);
  ASSERT_TRUE(write_settings(dir, one()));
  const std::string a = format_settings(one()), b = format_settings(other());
  ASSERT_NE(a, b);
  std::mt19937 rng(1907);
  int seen_a = 0, seen_b = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(test::run_then_kill(kWorkerVariable, work, dir, std::chrono::milliseconds(5 + rng() % 40)))
        << "the worker did not start within 30 s";
    std::ifstream f(dir / "config.ini", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(text == a || text == b) << "config.ini after a kill (" << text.size() << " bytes):\n" << text;
    seen_a += text == a;
    seen_b += text == b;
  }
  EXPECT_GT(seen_a + seen_b, 0);
}

}  // namespace
}  // namespace ach
