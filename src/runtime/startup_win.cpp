#include <windows.h>

#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "base/detached.h"
#include "base/fmt.h"
#include "base/log.h"
#include "base/utf.h"
#include "block/input_hold_win.h"
#include "hook/hook_thread.h"
#include "progress/report.h"
#include "runtime/data_folder.h"
#include "runtime/migration.h"
#include "runtime/notices.h"
#include "runtime/runtime_thread.h"
#include "runtime/startup.h"

namespace ach {
namespace {

// Never read: it keeps the unlock channel connected for the life of the process, also after the
// hook thread has ended with its own sender.
std::mutex g_spare_mutex;
std::optional<ReportSender> g_spare_sender;

void keep_spare_sender(const ReportSender& sender) {
  std::lock_guard<std::mutex> lock(g_spare_mutex);
  if (!g_spare_sender) g_spare_sender = sender;
}

// The executable's file name ("game.exe"), or "unknown process".
std::string process_name() {
  std::wstring buf(MAX_PATH, L'\0');
  for (int tries = 0; tries < 6; ++tries) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) break;
    if (n < buf.size()) {
      buf.resize(n);
      std::string name = path_text(std::filesystem::path(buf).filename());
      return name.empty() ? "unknown process" : name;
    }
    buf.assign(buf.size() * 2, L'\0');
  }
  return "unknown process";
}

// Starts a detached worker. A thread the system refuses is logged and left out; the overlay goes
// on without it rather than taking the game down.
template <typename Body>
void spawn(Body body) {
  if (!start_detached(std::move(body))) write_log("failed to spawn thread");
}

void start_hook_thread(ReportSender sender) {
  spawn([sender = std::move(sender)]() mutable { run_hook_thread(std::move(sender), LogFn(&write_log)); });
}

void start_input_hold_thread() {
  spawn([] { run_input_hold_thread(LogFn(&write_log)); });
}

void start_runtime_thread(ReportReceiver receiver, std::filesystem::path data_folder) {
  spawn([receiver = std::move(receiver), data_folder = std::move(data_folder)]() mutable {
    run_runtime_thread(std::move(receiver), std::move(data_folder));
  });
}

// Import slots, detours and the threads all lead into this module: a loader or mod manager that
// frees it would unmap live code under the game. Pinned, it stays mapped until the process ends.
void pin_module() {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&pin_module), &self);
}

// The process's mitigation policies on code changes (Windows 8 and later; looked up by name so the
// library still loads where kernel32 lacks the call). All false when they cannot be read.
CodePolicy read_code_policy() {
  using QueryFn = BOOL(WINAPI*)(HANDLE, PROCESS_MITIGATION_POLICY, PVOID, SIZE_T);
  CodePolicy out;
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  auto query = kernel32 ? reinterpret_cast<QueryFn>(
                              reinterpret_cast<void*>(GetProcAddress(kernel32, "GetProcessMitigationPolicy")))
                        : nullptr;
  if (!query) return out;
  PROCESS_MITIGATION_DYNAMIC_CODE_POLICY code{};
  if (query(GetCurrentProcess(), ProcessDynamicCodePolicy, &code, sizeof code))
    out.dynamic_code_prohibited = code.ProhibitDynamicCode != 0;
  PROCESS_MITIGATION_CONTROL_FLOW_GUARD_POLICY guard{};
  if (query(GetCurrentProcess(), ProcessControlFlowGuardPolicy, &guard, sizeof guard))
    out.strict_control_flow_guard = guard.StrictMode != 0;
  return out;
}

void run_startup(bool install_hooks) {
  pin_module();
  EnvFn env = &process_env;
  DataFolder data = resolve_data_folder(env);

  std::error_code ec;
  std::filesystem::create_directories(data.path / "icons", ec);
  open_log(data.path / "achievements.log");
  write_log(startup_banner(process_name()));
  write_log(format("data folder: {} ({})", path_text(data.path), data.label));
  if (std::optional<std::string> line = code_change_refusal_line(read_code_policy())) write_log(*line);

  migrate_data_folder(data.path, local_app_data(env), LogFn(&write_log));

  auto [sender, receiver] = ReportChannel::make();
  keep_spare_sender(sender);
  if (install_hooks) {
    start_hook_thread(sender);
    start_input_hold_thread();
  }
  start_runtime_thread(std::move(receiver), std::move(data.path));
}

}  // namespace

void start(bool install_hooks) noexcept {
  try {
    run_startup(install_hooks);
  } catch (...) {
    // Nothing may reach the loader.
  }
}

}  // namespace ach
