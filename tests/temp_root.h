#pragma once
// A folder of the test process's own under the temporary folder, so that two builds running their
// tests at once never share files, removed when the tests end, so that no run leaves one behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <utility>

namespace ach::test {

inline std::filesystem::path make_temp_root(const std::string& prefix) {
  std::random_device rd;
  std::filesystem::path root =
      std::filesystem::path(testing::TempDir()) / (prefix + std::to_string(rd()) + std::to_string(rd()));
  struct Cleanup : testing::Environment {
    explicit Cleanup(std::filesystem::path p) : path(std::move(p)) {}
    void TearDown() override {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
  };
  testing::AddGlobalTestEnvironment(new Cleanup(root));
  return root;
}

}  // namespace ach::test
