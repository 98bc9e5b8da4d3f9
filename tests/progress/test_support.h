#pragma once
// Small helpers shared by the progress tests: a fresh folder per test, whole-file reads and writes,
// and the messages written to the log since it was opened.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../temp_root.h"
#include "base/log.h"
#include "progress/text_file.h"

namespace ach::test {

namespace fs = std::filesystem;

inline const fs::path& test_root() {
  static const fs::path root = make_temp_root("ach_progress_");
  return root;
}

inline fs::path fresh_dir(const std::string& name) {
  fs::path dir = test_root() / name;
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  return dir;
}

inline void write_bytes(const fs::path& p, const std::string& bytes) {
#ifdef _WIN32
  std::FILE* f = _wfopen(p.c_str(), L"wb");
#else
  std::FILE* f = std::fopen(p.c_str(), "wb");
#endif
  ASSERT_TRUE(f) << p;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline std::optional<std::string> bytes_of(const fs::path& p) { return read_file_bytes(p); }

// Opens the log in `dir` and gives back the messages written since then, without their time stamps.
class LogCapture {
 public:
  explicit LogCapture(const fs::path& dir) : path_(dir / "achievements.log") { open_log(path_); }
  ~LogCapture() { open_log(path_.parent_path() / "no-such-folder" / "x.log"); }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    std::string all = read_file_bytes(path_).value_or("");
    std::size_t pos = 0;
    while (pos < all.size()) {
      std::size_t end = all.find('\n', pos);
      if (end == std::string::npos) end = all.size();
      std::string line = all.substr(pos, end - pos);
      std::size_t close = line.find("] ");
      if (!line.empty() && line[0] == '[' && close != std::string::npos) line = line.substr(close + 2);
      out.push_back(line);
      pos = end + 1;
    }
    return out;
  }

 private:
  fs::path path_;
};

}  // namespace ach::test
