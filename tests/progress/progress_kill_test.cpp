// The store's saves, resets and restores cut short by the process ending at random moments, many
// times over (a worker process killed from outside): progress.txt and every copy are whole files,
// and what was saved is always in progress.txt or in the copy that restore brings back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "progress/progress_store.h"
#include "../kill_worker.h"
#include "test_support.h"

namespace ach {
namespace {

namespace fs = std::filesystem;
using test::bytes_of;
using test::fresh_dir;

// What every round saves first; large, so that each write takes a while.
ProgressMap kept_record() {
  ProgressMap m;
  for (uint32_t id = 1; id <= 1500; ++id) m[id] = {100, 1700000000u + id};
  return m;
}

// Save, reset, restore, over and over, in a clock that moves a second every third round.
void work(const fs::path& dir) {
  const ProgressMap kept = kept_record();
  test::say_ready(dir);
  for (uint64_t round = 0;; ++round) {
    ProgressMap m = kept;
    m[1501 + static_cast<uint32_t>(round % 50)] = {100, 1800000000u + round};
    (void)save_progress(dir / "progress.txt", m);
    (void)reset_progress(dir, m, 1750000000u + round / 3);
    (void)restore_progress(dir, m);
  }
}

constexpr wchar_t kWorkerVariable[] = L"ACH_PROGRESS_WORKER";
#ifdef _WIN32
const bool g_is_worker = test::run_if_worker(kWorkerVariable, work);
#endif

// The ids of a file the store wrote whole; nothing when it is not one (cut short, or a mix).
std::optional<std::set<uint32_t>> whole_ids(const fs::path& file) {
  auto bytes = bytes_of(file);
  if (!bytes) return std::nullopt;
  ProgressMap m = parse_progress(*bytes);
  if (format_progress(m) != *bytes) return std::nullopt;
  std::set<uint32_t> ids;
  for (const auto& [id, e] : m)
    if (e.unlocked()) ids.insert(id);
  return ids;
}

TEST(ProgressKill, SavesResetsAndRestoresCutShortLoseNothing) {
  fs::path dir = fresh_dir("kill");
  std::set<uint32_t> kept_ids;
  for (const auto& [id, e] : kept_record()) kept_ids.insert(id);
  std::mt19937 rng(99);
  int with_copies = 0;
  std::map<std::string, fs::file_time_type> checked;  // a copy is looked at again only once it changed
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(test::run_then_kill(kWorkerVariable, work, dir, std::chrono::milliseconds(20 + rng() % 200)))
        << "the worker did not start within 30 s";

    std::optional<std::set<uint32_t>> here;
    if (fs::exists(dir / "progress.txt")) {
      here = whole_ids(dir / "progress.txt");
      ASSERT_TRUE(here) << "progress.txt is not a whole file";
    }
    std::string newest;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("progress.backup-", 0) != 0 || name.size() < 20 || name.substr(name.size() - 4) != ".txt") continue;
      const fs::file_time_type written = fs::last_write_time(e.path());
      auto seen = checked.find(name);
      if (seen == checked.end() || seen->second != written) {
        ASSERT_TRUE(whole_ids(e.path())) << name << " is not a whole file";
        checked[name] = written;
      }
      newest = std::max(newest, name);
    }
    if (!newest.empty()) ++with_copies;
    // What was saved is here, or in the copy that restore brings back.
    std::set<uint32_t> reachable = here.value_or(std::set<uint32_t>{});
    if (!newest.empty()) {
      auto copy = whole_ids(dir / newest);
      reachable.insert(copy->begin(), copy->end());
    }
    if (fs::exists(dir / "progress.txt") || !newest.empty()) {
      for (uint32_t id : kept_ids) ASSERT_TRUE(reachable.count(id)) << "unlock " << id << " is gone";
    }
  }
  EXPECT_GT(with_copies, 0) << "no reset was reached before any of the kills";
}

}  // namespace
}  // namespace ach
