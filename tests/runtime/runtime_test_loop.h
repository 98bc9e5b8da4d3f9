/*
 * Lays out a data folder, starts a runtime on it and drives it from a test. Constructing a Loop
 * only writes the files; start() then makes the report channel, keeps its sending end and fills
 * the state. It must therefore run before pass(), which dereferences that state, and before
 * report().
 */
#pragma once
// A started runtime over a fresh data folder, driven pass by pass through the fake platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "../temp_root.h"
#include "runtime/runtime.h"
#include "runtime_fake_platform.h"

namespace ach::test {

// The root is made once per process, but the named folder is emptied on each call, so two Loops of
// one name would wipe each other's files.
inline std::filesystem::path fresh_folder(const std::string& name) {
  static const std::filesystem::path root = make_temp_root("ach_runtime_");
  std::filesystem::path dir = root / name;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_all(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

struct Loop {
  FakePlatform platform;
  ReportSender sender;
  std::filesystem::path folder;
  std::optional<RuntimeState> state;

  explicit Loop(const std::string& name, const std::string& progress = "", const std::string& config = "") {
    folder = fresh_folder(name);
    // An empty text leaves the file out altogether instead of writing an empty one.
    if (!progress.empty()) write_all(folder / "progress.txt", progress);
    if (!config.empty()) write_all(folder / "config.ini", config);
  }
  RuntimeState& start() {
    auto [tx, rx] = ReportChannel::make();
    sender = tx;
    state.emplace(runtime_start(platform, std::move(rx), folder));
    return *state;
  }
  Duration pass() { return runtime_pass(*state, platform); }
  void report(uint32_t id, uint32_t percent) { sender.send({id, percent}); }
  // rfind from position 0 matches only a prefix, so a line with the word further in is left out.
  std::vector<std::string> unlock_lines() const {
    std::vector<std::string> out;
    for (const auto& l : platform.logs)
      if (l.rfind("unlocked ", 0) == 0) out.push_back(l);
    return out;
  }
};

}  // namespace ach::test
