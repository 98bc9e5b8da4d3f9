#pragma once
// What the fault tests share: report bodies, a game run in the background while the test acts on
// its files, the folders and requests of fault_env.sh, and a strict reading of progress.txt.
#include "integration/harness.h"

#include <cstdlib>
#include <map>
#include <thread>

namespace ach::it {

// The harness's environment for a fault test's game, which starts on a desktop of its own: the
// fault tests run beside tests that search the screen's windows and press keys.
inline Env fault_env(const GameFolder& game) {
  GameFolder::use_own_desktop(L"ach-faults");
  return game.default_env();
}

// A body reporting one achievement, as the game sends it.
inline std::string report_body(uint32_t id, uint32_t percent = 100) {
  return "{\"progressUpdate\":{\"achievements\":[{\"id\":\"" + std::to_string(id) +
         "\",\"percentComplete\":" + std::to_string(percent) + "}]}}";
}

// Polls until `done` holds or the time is up; gives the last answer.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    Sleep(20);
  }
  return true;
}

inline bool log_has(const GameFolder& game, const fs::path& data, std::string_view prefix) {
  for (const auto& m : log_messages(game.log_at(data)))
    if (m.rfind(prefix, 0) == 0) return true;
  return false;
}

// The game run on a thread of its own, so that the test can change its files meanwhile.
class BackgroundRun {
 public:
  BackgroundRun(const GameFolder& game, const Env& env, std::chrono::milliseconds timeout)
      : thread_([this, &game, env, timeout] { result_ = game.run(env, timeout); }) {}
  RunResult wait() {
    if (thread_.joinable()) thread_.join();
    return result_;
  }
  ~BackgroundRun() { wait(); }

 private:
  RunResult result_;
  std::thread thread_;
};

// A folder that fault_env.sh prepared (a Linux path in the variable), or nothing outside it.
inline std::optional<fs::path> fault_folder(const char* variable) {
  const char* v = std::getenv(variable);
  if (!v || !*v) return std::nullopt;
  return from_unix_path(v);
}

// Asks fault_env.sh to remount ACH_FAULT_RO ("readonly" or "writable"); true once it is done.
inline bool fault_request(const std::string& what) {
  auto requests = fault_folder("ACH_FAULT_REQUESTS");
  if (!requests) return false;
  static int n = 0;
  fs::path file = *requests / (std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++n) + ".txt");
  write_file(file, what);
  if (!wait_until([&] { return !file_exists(file); }, std::chrono::seconds(10))) return false;
  fs::path refused = file;
  refused += ".refused";
  std::error_code ec;
  return !fs::remove(refused, ec);
}

// progress.txt read strictly, as the store writes it: the header line, then "id percent time"
// lines of plain decimals, each ended by a line feed. Nothing when any of it is not so (a file cut
// short, a mix of two writes); the unlocked ids with their times otherwise.
inline std::optional<std::map<uint32_t, uint64_t>> whole_progress(std::string_view text) {
  const std::string_view header = "# id percent unlocked_unix\n";
  if (text.size() < header.size() || text.substr(0, header.size()) != header || text.back() != '\n') return std::nullopt;
  std::map<uint32_t, uint64_t> unlocked;
  for (const auto& line : lines_of(text.substr(header.size()))) {
    unsigned long long id = 0, percent = 0, time = 0;
    char tail = 0;
    if (std::sscanf(line.c_str(), "%llu %llu %llu%c", &id, &percent, &time, &tail) != 3) return std::nullopt;
    if (std::to_string(id) + " " + std::to_string(percent) + " " + std::to_string(time) != line) return std::nullopt;
    if (time != 0) unlocked[static_cast<uint32_t>(id)] = time;
  }
  return unlocked;
}

// A store's file with the given ids unlocked at the given time.
inline std::string progress_text(uint32_t first, uint32_t last, uint64_t time = 1700000000) {
  std::string out = "# id percent unlocked_unix\n";
  for (uint32_t id = first; id <= last; ++id) out += std::to_string(id) + " 100 " + std::to_string(time) + "\n";
  return out;
}

}  // namespace ach::it
