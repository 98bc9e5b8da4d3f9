// The Windows shell of the hook inside this test process: memory reads, module enumeration, slot
// writes, and the detours installed over slots of the test's own, with the report channel behind them.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "hook/body_detour.h"
#include "hook/detours_win.h"
#include "hook/process_win.h"

namespace ach {
namespace {

// The process's report channel: the sender is stored once, as the hook thread would.
ReportReceiver& receiver() {
  // The channel is made on the first call, and its sender is handed to the hook in the same step.
  // Later calls return the same receiver, so every test here reads from one shared queue.
  static ReportReceiver r = [] {
    auto [tx, rx] = ReportChannel::make();
    EXPECT_TRUE(set_report_sender(std::move(tx)));
    return std::move(rx);
  }();
  return r;
}

// Takes what is queued at this moment and does not wait for more. Tests also call it before they
// start, because reports left by an earlier test would otherwise be counted as their own.
std::vector<ProgressReport> drain() {
  std::vector<ProgressReport> out;
  while (auto r = receiver().try_receive()) out.push_back(*r);
  return out;
}

// The library as the test's slots first lead to it.
struct Seen {
  int kind = -1;
  void* call = nullptr;
  const void* data = nullptr;
  uint32_t size = 0;
};
// Kept per thread, so sixteen callers can each check their own last call without a lock. This
// relies on the detour calling the library on the thread that called the detour.
thread_local Seen t_seen;
thread_local int t_library_calls = 0;  // one library call per game call, never two

// The result mixes in each argument, so a detour that alters one, or returns a status of its own,
// gives a different HRESULT. For call 0x5008, null data and size 12: 0x5008 * 31 is 0x9B0F8, the
// constant makes it 0x19B0F8, and the size makes it 0x19B0F4. Pointers are cut to their low 32
// bits first.
HRESULT result_for(void* call, const void* data, uint32_t size) {
  return static_cast<HRESULT>(0x00100000u ^ static_cast<uint32_t>(reinterpret_cast<uintptr_t>(call) * 31u) ^
                              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)) ^ size);
}
HRESULT fake_bytes(void* call, const uint8_t* bytes, uint32_t size) {
  t_seen = {0, call, bytes, size};
  ++t_library_calls;
  return result_for(call, bytes, size);
}
HRESULT fake_string(void* call, const char* text) {
  // A string call carries no length, so the size is recorded as 0. The checks expect 0 for strings
  // for the same reason.
  t_seen = {1, call, text, 0};
  ++t_library_calls;
  return result_for(call, text, 0);
}

// Two import slots in a read-only page of their own, redirected to the detours.
struct TestSlots {
  void* page = nullptr;
  uint64_t* slots = nullptr;
  TestSlots() {
    page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    slots = static_cast<uint64_t*>(page) + 2;
    slots[0] = reinterpret_cast<uintptr_t>(&fake_bytes);
    slots[1] = reinterpret_cast<uintptr_t>(&fake_string);
    DWORD old;
    // The targets are written while the page is still writable. From here on a plain store would
    // fault, so swap_slot has to lift the protection itself.
    VirtualProtect(page, 4096, PAGE_READONLY, &old);
  }
  // The slot is read again on each call, as a call through an import table does. A pointer cached
  // before the swap would go straight to the library function and miss the detour.
  BodyBytesFn bytes() const { return reinterpret_cast<BodyBytesFn>(static_cast<uintptr_t>(slots[0])); }
  BodyStringFn string() const { return reinterpret_cast<BodyStringFn>(static_cast<uintptr_t>(slots[1])); }
};

// Sets up the slots once per process, and both detour tests share the result. The page is
// deliberately not freed, because the slots in it are used until the process ends.
TestSlots& installed() {
  static TestSlots* s = [] {
    // The sender must be in place before a slot leads to a detour, or the first bodies would have
    // no channel to go to.
    receiver();
    auto* t = new TestSlots;
    WinHookPlatform p;
    // Saved before the first swap, so that a detour reached through a slot already knows which
    // library function to forward to.
    p.set_saved_targets(t->slots[0], t->slots[1]);
    // The swap gives back the value it replaced. Comparing that with the library function shows
    // that the intended slot was hit.
    auto a = p.swap_slot(reinterpret_cast<uintptr_t>(&t->slots[0]), p.bytes_detour());
    auto b = p.swap_slot(reinterpret_cast<uintptr_t>(&t->slots[1]), p.string_detour());
    EXPECT_EQ(a, reinterpret_cast<uintptr_t>(&fake_bytes));
    EXPECT_EQ(b, reinterpret_cast<uintptr_t>(&fake_string));
    return t;
  }();
  return *s;
}

// The ids are JSON strings here and plain numbers in the threaded test, so both forms pass through
// the parser. The extra progressUpdate member must not disturb the pairs.
const std::string report =
    R"({"progressUpdate":{"x":1},"achievements":[{"id":"12","percentComplete":100},{"id":"3","percentComplete":40}]})";
const std::vector<ProgressReport> report_pairs = {{12, 100}, {3, 40}};

DWORD protection_of(const void* p) {
  MEMORY_BASIC_INFORMATION mbi{};
  VirtualQuery(p, &mbi, sizeof mbi);
  return mbi.Protect;
}

TEST(SwapSlot, WritesOneSlotAndRestoresItsProtection) {
  for (DWORD prot : {DWORD{PAGE_READONLY}, DWORD{PAGE_EXECUTE_READ}, DWORD{PAGE_READWRITE}}) {
    SCOPED_TRACE(prot);
    auto* page = static_cast<uint64_t*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    // Neighbouring slots get different values, so a write that is too wide or one place off shows
    // up in page[6].
    page[5] = 0x1111;
    page[6] = 0x2222;
    DWORD old;
    VirtualProtect(page, 4096, prot, &old);
    EXPECT_EQ(swap_slot(reinterpret_cast<uintptr_t>(&page[5]), 0xABCDEF), 0x1111u);
    EXPECT_EQ(page[5], 0xABCDEFu);
    EXPECT_EQ(page[6], 0x2222u);
    // The old protection has to come back exactly. An executable page must not end up merely
    // readable, nor a read-only page stay writable.
    EXPECT_EQ(protection_of(page), prot);
    VirtualFree(page, 0, MEM_RELEASE);
  }
  // Reserved but not committed, and the first 64 KiB: never written.
  void* reserved = VirtualAlloc(nullptr, 65536, MEM_RESERVE, PAGE_NOACCESS);
  EXPECT_FALSE(swap_slot(reinterpret_cast<uintptr_t>(reserved), 1));
  EXPECT_FALSE(swap_slot(0x1000, 1));
  VirtualFree(reserved, 0, MEM_RELEASE);
}

// Slot writes of the hook thread, the input-hold thread and the runtime thread can meet on one
// page. Without one lock around each protection change and write, one thread restores the read-only
// protection under another's store (an access violation in the game) or restores the writable one
// it found (a page left writable for good).
std::atomic<uintptr_t> g_swap_page{0};
std::atomic<int> g_swap_faults{0};

LONG CALLBACK count_swap_fault(EXCEPTION_POINTERS* e) {
  const EXCEPTION_RECORD* r = e->ExceptionRecord;
  const uintptr_t page = g_swap_page.load();
  if (r->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || r->NumberParameters < 2 || page == 0 ||
      r->ExceptionInformation[1] < page || r->ExceptionInformation[1] >= page + 4096)
    return EXCEPTION_CONTINUE_SEARCH;
  // Counted, and the store let through, so that the test reports instead of ending.
  g_swap_faults.fetch_add(1);
  DWORD old = 0;
  VirtualProtect(reinterpret_cast<void*>(page), 4096, PAGE_READWRITE, &old);
  return EXCEPTION_CONTINUE_EXECUTION;
}

TEST(SwapSlot, FourThreadsOnOnePageNeverFaultAndLeaveItsProtection) {
  auto* page = static_cast<uint64_t*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_TRUE(page);
  DWORD old = 0;
  VirtualProtect(page, 4096, PAGE_READONLY, &old);
  g_swap_page = reinterpret_cast<uintptr_t>(page);
  g_swap_faults = 0;
  void* handler = AddVectoredExceptionHandler(1, count_swap_fault);
  constexpr int kThreads = 4;
  constexpr uint64_t kSwaps = 100000;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const uint64_t slot = reinterpret_cast<uintptr_t>(&page[t * 8]);
      uint64_t last = 0;
      for (uint64_t i = 1; i <= kSwaps; ++i) {
        const uint64_t value = (static_cast<uint64_t>(t) << 32) | i;
        auto was = swap_slot(slot, value);
        if (!was || *was != last) wrong.fetch_add(1);
        last = value;
      }
    });
  }
  for (auto& th : threads) th.join();
  RemoveVectoredExceptionHandler(handler);
  g_swap_page = 0;
  EXPECT_EQ(g_swap_faults.load(), 0) << "stores that met a read-only page";
  EXPECT_EQ(protection_of(page), DWORD{PAGE_READONLY}) << "the page's protection at the end";
  EXPECT_EQ(wrong.load(), 0) << "swaps that did not give the value the thread had written";
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(page[t * 8], (static_cast<uint64_t>(t) << 32) | kSwaps);
  VirtualFree(page, 0, MEM_RELEASE);
}

TEST(ProcessMemory, ReadsWithoutFaultingAndKnowsItsModules) {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  MemoryImageReader k32(reinterpret_cast<uintptr_t>(kernel32));
  auto rva = find_export(k32, "AddAtomA");
  ASSERT_TRUE(rva);
  // The two addresses agree because kernel32 implements this export itself. For an export
  // forwarded to another DLL, GetProcAddress would return an address outside kernel32.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(kernel32) + *rva,
            reinterpret_cast<uintptr_t>(GetProcAddress(kernel32, "AddAtomA")));

  // A page followed by reserved memory: a read that runs into it is nothing, not a fault.
  auto* block = static_cast<uint8_t*>(VirtualAlloc(nullptr, 65536, MEM_RESERVE, PAGE_NOACCESS));
  // Commits the first 4096 of the 65536 reserved bytes, which puts a hard edge at offset 4096 for
  // the reads below.
  VirtualAlloc(block, 4096, MEM_COMMIT, PAGE_READWRITE);
  block[0] = 'M';
  MemoryImageReader r(reinterpret_cast<uintptr_t>(block));
  EXPECT_TRUE(r.read(0, 4096));
  EXPECT_TRUE(r.read(4090, 6));
  // Offset 4090 plus 6 ends exactly at 4096 and succeeds. A seventh byte would lie in reserved
  // memory, so the whole read fails and no shortened result comes back.
  EXPECT_FALSE(r.read(4090, 7));
  EXPECT_FALSE(r.read(8192, 1));
  // A read of zero bytes counts as a failure, not as an empty success.
  EXPECT_FALSE(r.read(0, 0));
  EXPECT_FALSE(MemoryImageReader(0).read(0x100, 4));
  // The block starts with 'M' but the next byte is zero, so the DOS signature is incomplete and no
  // directories may be reported.
  EXPECT_FALSE(read_pe_directories(r));
  VirtualFree(block, 0, MEM_RELEASE);

  std::vector<ModuleInfo> mods = enumerate_modules();
  // A Windows process has at least its own executable, ntdll and kernel32 loaded.
  ASSERT_GE(mods.size(), 3u);
  EXPECT_EQ(mods[0].base, reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr)));
  EXPECT_TRUE(mods[0].name.ends_with(".exe")) << mods[0].name;
  bool saw_kernel32 = false;
  for (const auto& m : mods)
    if (m.base == reinterpret_cast<uintptr_t>(kernel32)) {
      saw_kernel32 = true;
      // The loader's spelling of the name can vary in case, so a copy is lowered in place. That
      // temporary lives until the comparison has finished.
      EXPECT_EQ(CharLowerA(std::string(m.name).data()), std::string("kernel32.dll"));
      EXPECT_TRUE(m.path.find('\\') != std::string::npos) << m.path;
    }
  EXPECT_TRUE(saw_kernel32);

  MemoryFacts code = query_memory(reinterpret_cast<uintptr_t>(GetProcAddress(kernel32, "AddAtomA")));
  EXPECT_TRUE(code.committed);
  EXPECT_TRUE(code.executable);
  EXPECT_FALSE(code.guard);
  EXPECT_EQ(code.allocation_base, reinterpret_cast<uintptr_t>(kernel32));
  // A local variable lies on the stack, which is committed but not executable, so this covers the
  // opposite answer.
  EXPECT_FALSE(query_memory(reinterpret_cast<uintptr_t>(&mods)).executable);

}

// Forwarding and reporting are checked apart. The library must get exactly one unchanged call in
// all nine cases, including null and oversized bodies, while pairs reach the channel only for
// bodies of 1 to 65536 bytes that hold a report.
TEST(Detours, HandBodiesToTheChannelAndCallTheLibraryUnchanged) {
  TestSlots& s = installed();
  drain();
  // Trailing spaces are legal JSON whitespace, so the padded bodies still hold a valid report. A
  // refusal at 65537 bytes can therefore come only from the size limit, not from a parse error.
  const std::string big_report = report + std::string(65536 - report.size(), ' ');
  const std::string too_big = big_report + " ";
  std::string unterminated(70000, ' ');
  unterminated.replace(0, report.size(), report);  // its NUL lies at 70000, past the 65537 looked at
  std::string just_terminated = big_report;         // NUL at offset 65536: a body of 65536 bytes

  struct Case {
    const char* what;
    bool string;
    const char* data;
    uint32_t size;
    bool parsed;
  } cases[] = {
      {"string report", true, report.c_str(), 0, true},
      {"bytes report", false, report.data(), static_cast<uint32_t>(report.size()), true},
      {"bytes of 65536", false, big_report.data(), 65536, true},
      {"bytes of 65537", false, too_big.data(), 65537, false},
      {"string of 65536", true, just_terminated.c_str(), 0, true},
      {"string without NUL in 65537 bytes", true, unterminated.c_str(), 0, false},
      {"bytes of size 0", false, report.data(), 0, false},
      {"null bytes", false, nullptr, 12, false},
      {"null string", true, nullptr, 0, false},
  };
  uintptr_t n = 0x5000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Handles run 0x5001, 0x5002 and so on. They point at nothing, so the detour may pass them
    // along but must not dereference them.
    void* call = reinterpret_cast<void*>(++n);
    // Cleared for each case, so a call that never reaches the library leaves kind at -1 and cannot
    // pass on the values of the case before.
    t_seen = {};
    t_library_calls = 0;
    HRESULT got = c.string ? s.string()(call, c.data)
                           : s.bytes()(call, reinterpret_cast<const uint8_t*>(c.data), c.size);
    EXPECT_EQ(t_library_calls, 1);
    EXPECT_EQ(t_seen.kind, c.string ? 1 : 0);
    EXPECT_EQ(t_seen.call, call);
    EXPECT_EQ(t_seen.data, c.data);
    EXPECT_EQ(t_seen.size, c.string ? 0 : c.size);
    EXPECT_EQ(got, result_for(call, c.data, c.string ? 0 : c.size));
    // Draining inside the loop ties each report to its own case. It also shows that the report is
    // already queued when the detour returns, since nothing waits here.
    EXPECT_EQ(drain(), c.parsed ? report_pairs : std::vector<ProgressReport>{});
  }
}

TEST(Detours, ManyGameThreadsAtOnce) {
  TestSlots& s = installed();
  drain();
  constexpr int threads = 16, bodies = 1000;
  // Thread t's body b carries three pairs whose ids tell the thread and the place in the body,
  // and whose percent tells the body.
  auto body_of = [](int t, int b) {
    // Percent runs from 0 to 100 and then wraps: body 100 carries 100 and body 101 carries 0.
    std::string p = std::to_string(b % 101);
    return R"({"progressUpdate":1,"achievements":[{"id":)" + std::to_string(t + 1) + R"(,"percentComplete":)" + p +
           R"(},{"id":)" + std::to_string(t + 101) + R"(,"percentComplete":)" + p + R"(},{"id":)" +
           std::to_string(t + 201) + R"(,"percentComplete":)" + p + "}]}";
  };
  std::vector<std::future<bool>> done;
  for (int t = 0; t < threads; ++t) {
    // The async policy gives real concurrency. With the default policy the work could be deferred,
    // and wait_for would then never report ready.
    done.push_back(std::async(std::launch::async, [&, t] {
      bool same = true;
      // The counter belongs to the thread, and a thread may be reused from a pool, so it starts
      // from zero here.
      t_library_calls = 0;
      for (int b = 0; b < bodies; ++b) {
        std::string body = body_of(t, b);
        // Unique across threads: thread 2 with body 5 uses 200006. A mix-up between two callers
        // would show as a wrong call value.
        void* call = reinterpret_cast<void*>(static_cast<uintptr_t>(t * 100000 + b + 1));
        HRESULT got = b % 2 ? s.string()(call, body.c_str())
                            : s.bytes()(call, reinterpret_cast<const uint8_t*>(body.data()),
                                        static_cast<uint32_t>(body.size()));
        same = same && t_seen.call == call && t_seen.data == body.data() &&
               got == result_for(call, body.data(), b % 2 ? 0 : static_cast<uint32_t>(body.size()));
      }
      return same && t_library_calls == bodies;
    }));
  }
  for (auto& f : done) {
    ASSERT_EQ(f.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "deadlock";
    EXPECT_TRUE(f.get());
  }
  std::vector<ProgressReport> got = drain();
  // Nothing empties the channel while the workers run, so it has to hold all 16 * 1000 * 3 = 48000
  // pairs without dropping or repeating one.
  ASSERT_EQ(got.size(), std::size_t{threads} * bodies * 3);
  // Bodies of different threads may interleave, but one thread's bodies must arrive in the order
  // sent. This counts the next body expected from each thread.
  std::vector<int> next_body(threads, 0);
  for (std::size_t i = 0; i < got.size(); i += 3) {
    // Thread 3 sends ids 4, 104 and 204. The first gives the thread back, and the other two must
    // follow directly, which fails if another body's pairs slip in between.
    int t = static_cast<int>(got[i].id) - 1;
    ASSERT_TRUE(t >= 0 && t < threads) << i;
    ASSERT_EQ(got[i + 1].id, static_cast<uint32_t>(t + 101)) << i;
    ASSERT_EQ(got[i + 2].id, static_cast<uint32_t>(t + 201)) << i;
    uint32_t p = static_cast<uint32_t>(next_body[t]++ % 101);
    ASSERT_EQ(got[i].percent, std::min(p, 100u));
    ASSERT_EQ(got[i + 1].percent, got[i].percent);
    ASSERT_EQ(got[i + 2].percent, got[i].percent);
  }
  for (int t = 0; t < threads; ++t) EXPECT_EQ(next_body[t], bodies);
}

// Backslashes are literal unless a quote follows them. Before a quote, each pair gives one
// backslash and an odd one left over makes the quote literal: a\\"b c" becomes a\b c, and d\"e
// becomes d"e. An empty pair of quotes still yields an argument, and a tab separates like a space.
TEST(Platform, CommandLineSplitsAsTheRuntimeDoes) {
  struct Case {
    const wchar_t* line;
    std::vector<std::wstring> args;
  } cases[] = {
      {L"game.exe", {L"game.exe"}},
      {L"\"C:\\Program Files\\g.exe\" -x  \"C:\\a b\\save.txt\"", {L"C:\\Program Files\\g.exe", L"-x", L"C:\\a b\\save.txt"}},
      {L"g.exe C:\\dir\\ a\\\\\"b c\" d\\\"e", {L"g.exe", L"C:\\dir\\", L"a\\b c", L"d\"e"}},
      {L"g.exe \"\" x\ty", {L"g.exe", L"", L"x", L"y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_command_line(c.line), c.args) << std::wstring(c.line).size();
  EXPECT_EQ(split_command_line(GetCommandLineW()).size() >= 1, true);
}

TEST(Platform, FilesFoldersAndEnvironment) {
  WinHookPlatform p;
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  // The process id in the name keeps two test runs at the same time out of each other's folder.
  std::wstring dir = std::wstring(tmp) + L"ach-hook-platform-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(dir.c_str(), nullptr);
  // A folder with an .exe name shows that listing must look at the file attributes and not just at
  // the extension.
  CreateDirectoryW((dir + L"\\sub.exe").c_str(), nullptr);
  HANDLE f = CreateFileW((dir + L"\\Game.EXE").c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD wrote = 0;
  WriteFile(f, "MZ-bytes", 8, &wrote, nullptr);
  // Still held open for writing: the reader gets in because it shares write access.
  std::string folder(dir.begin(), dir.end());
  std::vector<std::string> listed = p.list_folder(folder);
  EXPECT_EQ(listed, std::vector<std::string>{folder + "\\Game.EXE"});  // folders are not listed
  auto bytes = p.read_file(folder + "\\Game.EXE");
  // Closed before the assertion that can leave the test early, and before the file is deleted
  // below.
  CloseHandle(f);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "MZ-bytes");
  EXPECT_FALSE(p.read_file(folder + "\\missing.exe"));
  // A missing folder gives an empty list, while a missing file gives no value at all.
  EXPECT_TRUE(p.list_folder(folder + "\\missing").empty());

  // This changes the process environment block but not the C runtime's own copy, so env has to ask
  // Windows and not getenv.
  SetEnvironmentVariableW(L"ACH_HOOK_TEST_DIR", dir.c_str());
  EXPECT_EQ(p.env("ACH_HOOK_TEST_DIR"), folder);
  SetEnvironmentVariableW(L"ACH_HOOK_TEST_DIR", nullptr);
  EXPECT_FALSE(p.env("ACH_HOOK_TEST_DIR"));
  EXPECT_TRUE(p.current_folder());
  uint64_t t = p.now_ms();
  p.sleep_ms(20);
  // Only half of the sleep is demanded, which leaves room for a clock that advances in coarse
  // ticks.
  EXPECT_GE(p.now_ms(), t + 10);

  // RemoveDirectoryW refuses a folder that still has entries, so the file and the subfolder go
  // first.
  DeleteFileW((dir + L"\\Game.EXE").c_str());
  RemoveDirectoryW((dir + L"\\sub.exe").c_str());
  RemoveDirectoryW(dir.c_str());
}

}  // namespace
}  // namespace ach
