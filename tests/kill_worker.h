#pragma once
// A worker process for the kill tests: the test executable started again (Windows) or forked
// (elsewhere), working in a folder until it is killed from outside at a moment the test chooses.
// The worker says it is ready once it is about to work, so that a slow process start (Wine on a
// busy machine takes longer than the whole kill delay) does not use up the time before the kill.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace ach::test {

using KillWork = void (*)(const std::filesystem::path& dir);

inline std::filesystem::path ready_flag(const std::filesystem::path& dir) {
  return dir.parent_path() / (dir.filename().string() + ".ready");
}

// Called by the work once it is about to begin.
inline void say_ready(const std::filesystem::path& dir) { std::ofstream(ready_flag(dir)) << "ready"; }

#ifdef _WIN32
// For a static initialiser: in the executable started again as the worker (the variable names its
// folder), runs the work before the tests would begin, and never returns.
inline bool run_if_worker(const wchar_t* variable, KillWork work) {
  wchar_t dir[1024];
  DWORD n = GetEnvironmentVariableW(variable, dir, 1024);
  if (n > 0 && n < 1024) {
    work(std::filesystem::path(std::wstring(dir, n)));
    ExitProcess(0);
  }
  return false;
}

class KillWorker {
 public:
  KillWorker(const wchar_t* variable, KillWork, const std::filesystem::path& dir) {
    wchar_t exe[1024];
    GetModuleFileNameW(nullptr, exe, 1024);
    std::wstring cmd = L"\"" + std::wstring(exe) + L"\" --gtest_filter=none";
    SetEnvironmentVariableW(variable, dir.c_str());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    CreateProcessW(exe, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_);
    SetEnvironmentVariableW(variable, nullptr);
  }
  bool started() const { return pi_.hProcess != nullptr; }
  void kill() {
    TerminateProcess(pi_.hProcess, 137);
    WaitForSingleObject(pi_.hProcess, 10000);
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
  }

 private:
  PROCESS_INFORMATION pi_{};
};
#else
class KillWorker {
 public:
  KillWorker(const wchar_t*, KillWork work, const std::filesystem::path& dir) {
    pid_ = fork();
    if (pid_ == 0) {
      work(dir);
      _exit(0);
    }
  }
  bool started() const { return pid_ > 0; }
  void kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = -1;
};
#endif

// Starts a worker in `dir`, waits until it is ready, lets it work for `work_for`, then kills it.
// False when it did not say it was ready within 30 s.
inline bool run_then_kill(const wchar_t* variable, KillWork work, const std::filesystem::path& dir,
                          std::chrono::milliseconds work_for) {
  std::error_code ec;
  std::filesystem::remove(ready_flag(dir), ec);
  KillWorker worker(variable, work, dir);
  if (!worker.started()) return false;
  for (int waited = 0; !std::filesystem::exists(ready_flag(dir)) && waited < 6000; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool ready = std::filesystem::exists(ready_flag(dir));
  if (ready) std::this_thread::sleep_for(work_for);
  worker.kill();
  return ready;
}

}  // namespace ach::test
