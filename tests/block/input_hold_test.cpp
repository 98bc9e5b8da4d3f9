/*
 * Runs the input hold against a fake process and checks which pointers it redirects to detours.
 * Three routes are covered: passes over the import slots of loaded modules, jumps written at the
 * start of system functions, and the dispatch table behind SDL3's exported stubs. Each test
 * arranges images and pointers, runs one route, then compares pointers, recorded writes and exact
 * log lines. The saved original functions live outside the fake platform, so the fixture forgets
 * them whenever it builds a new process.
 */
#include "block/input_hold.h"

#include <gtest/gtest.h>

#include "block/hold_detours.h"
#include "hold_fake.h"

namespace ach {
namespace {

using test::FakeHoldPlatform;
using test::FakeImage;
using test::kCodeRva;
using test::PeLayout;

constexpr uint64_t kGame = 0x140000000, kPlugin = 0x150000000, kOther = 0x160000000, kOwn = 0x170000000;
constexpr uint64_t kUser32 = 0x7FF100000000, kX13 = 0x7FF200000000, kX91 = 0x7FF300000000,
                   kX14 = 0x7FF400000000, kDinput = 0x7FF500000000, kSdl = 0x6C0000000;
// Every fake library exports at this one RVA, so a correctly bound slot holds the library's base
// plus kExportRva.
constexpr uint32_t kExportRva = kCodeRva + 0x40;

const std::string kHeld = "game input held while the list is open: ";

PeLayout exporting(std::vector<test::PeExport> exports) {
  PeLayout l;
  l.exports = std::move(exports);
  return l;
}
PeLayout importing(std::vector<test::PeImport> imports) {
  PeLayout l;
  l.imports = std::move(imports);
  return l;
}

struct HoldTest : ::testing::Test {
  FakeHoldPlatform p;
  std::vector<std::string> logs;
  // Captures this and appends to logs, which reset() does not empty; tests that loop over cases
  // clear it themselves.
  LogFn log = [this](std::string_view s) { logs.emplace_back(s); };

  void SetUp() override { reset(); }
  // A process with the system libraries and another mod loaded.
  void reset() {
    p = FakeHoldPlatform{};
    // slot_xinput_target and slot_keyboard_target take no platform, so what an earlier process
    // saved would otherwise carry over into this one.
    forget_saved_input_functions();
    p.own = kOwn;
    p.add("user32.dll", "C:\\windows\\system32\\user32.dll", kUser32, exporting({{"GetAsyncKeyState", kExportRva}}));
    p.add("xinput1_3.dll", "C:\\Windows\\System32\\XINPUT1_3.dll", kX13, exporting({{"XInputGetState", kExportRva}}));
    p.add("xinput9_1_0.dll", "C:\\Windows\\System32\\xinput9_1_0.dll", kX91,
          exporting({{"XInputGetState", kExportRva}}));
    p.add("xinput1_4.dll", "C:\\Windows\\System32\\xinput1_4.dll", kX14, exporting({{"XInputGetState", kExportRva}}));
    // Another mod: code of its own, nothing exported under the input functions' names.
    p.add("othermod.dll", "C:\\Games\\mods\\othermod.dll", kOther, exporting({{"OtherInit", kExportRva}}));
  }
  void TearDown() override { forget_saved_input_functions(); }

  // A module importing `imports`, each slot bound to that library's export.
  FakeImage& add_importer(const std::string& name, const std::string& path, uint64_t base,
                          std::vector<test::PeImport> imports) {
    FakeImage& m = p.add(name, path, base, importing(imports));
    for (std::size_t i = 0; i < imports.size(); ++i) {
      // A library that is not loaded leaves its slot as the image was built, which is how an
      // import of xinput1_9.dll stays unbound.
      FakeImage* lib = p.image(imports[i].library);
      if (lib) p.put_pointer(base + m.pe.slots[i][0], lib->info.base + kExportRva);
    }
    return m;
  }
  // The second argument counts imports in the order given to add_importer. The module must already
  // have been added, as the lookup result is dereferenced unchecked.
  uint64_t slot(const std::string& module, std::size_t import) {
    FakeImage* m = p.image(module);
    return m->info.base + m->pe.slots[import][0];
  }
};

const test::PeImport x13{"xinput1_3.dll", {"XInputGetState"}};
// Spelt in capitals while the library is added in lower case, so its slot is bound and held only
// if names compare without regard to case.
const test::PeImport x91{"XINPUT9_1_0.DLL", {"XInputGetState"}};
const test::PeImport x14{"xinput1_4.dll", {"XInputGetState"}};
const test::PeImport u32{"user32.dll", {"GetAsyncKeyState"}};

TEST_F(HoldTest, PassesRewriteTheGameModulesBoundSlotsOnce) {
  add_importer("game.exe", "C:\\Games\\GTA VI\\game.exe", kGame, {x13, u32, x91});
  add_importer("plugin.dll", "C:\\Games\\GTA VI\\plugin.dll", kPlugin, {x14});
  // Its slot is bound just like the game's, so only the System32 path keeps it from being
  // rewritten; the directory's case differs from the other system paths.
  add_importer("dinput8.dll", "C:\\WINDOWS\\System32\\dinput8.dll", kDinput, {u32});
  add_importer("achievements.dll", "C:\\Games\\GTA VI\\mods\\achievements\\achievements.dll", kOwn, {u32, x13});

  ModulePasses passes(p, log, kOwn, InlineHold{});
  passes.run_pass();
  // The XInput names come first although the keyboard import stands between them, and
  // XInputGetState appears twice because each slot is named without its library.
  EXPECT_EQ(logs, (std::vector<std::string>{kHeld + "XInputGetState, XInputGetState, GetAsyncKeyState in game.exe",
                                            kHeld + "XInputGetState in plugin.dll"}));
  EXPECT_EQ(p.pointer_at(slot("game.exe", 0)), code_address(&xinput_slot_detour));
  EXPECT_EQ(p.pointer_at(slot("game.exe", 1)), code_address(&keyboard_slot_detour));
  EXPECT_EQ(p.pointer_at(slot("game.exe", 2)), code_address(&xinput_slot_detour));
  EXPECT_EQ(p.pointer_at(slot("plugin.dll", 0)), code_address(&xinput_slot_detour));
  // System modules and this program's own module keep their slots.
  EXPECT_EQ(p.pointer_at(slot("dinput8.dll", 0)), kUser32 + kExportRva);
  EXPECT_EQ(p.pointer_at(slot("achievements.dll", 0)), kUser32 + kExportRva);
  EXPECT_EQ(p.pointer_at(slot("achievements.dll", 1)), kX13 + kExportRva);
  // The first library found behind a slot is the one every slot detour calls.
  EXPECT_EQ(code_address(slot_xinput_target()), kX13 + kExportRva);
  // The saved targets are the real exports, not the detours; a detour saved as its own target
  // would call itself without end.
  EXPECT_EQ(code_address(slot_keyboard_target()), kUser32 + kExportRva);
  EXPECT_EQ(passes.hooked_modules(), (std::set<uint64_t>{kGame, kPlugin}));
  // Each module held while it is read must be released again, on every path, or the game could no
  // longer unload it.
  EXPECT_EQ(p.holds, p.releases);

  // A later pass leaves hooked modules alone: nothing written, nothing logged.
  const std::size_t writes = p.slot_writes.size();
  passes.run_pass();
  EXPECT_EQ(p.slot_writes.size(), writes);
  EXPECT_EQ(logs.size(), 2u);
}

TEST_F(HoldTest, FunctionsHeldInlineAreNotRedirectedAgainThroughSlots) {
  add_importer("game.exe", "D:\\game.exe", kGame, {x14, u32, x13});
  // The xinput flag stands for a jump in xinput1_4.dll alone, so the slot bound to xinput1_3.dll
  // still has to be redirected.
  ModulePasses passes(p, log, kOwn, InlineHold{.keyboard = true, .xinput = true});
  passes.run_pass();
  EXPECT_EQ(logs, std::vector<std::string>{kHeld + "XInputGetState in game.exe"});
  EXPECT_EQ(p.pointer_at(slot("game.exe", 0)), kX14 + kExportRva);
  EXPECT_EQ(p.pointer_at(slot("game.exe", 1)), kUser32 + kExportRva);
  EXPECT_EQ(p.pointer_at(slot("game.exe", 2)), code_address(&xinput_slot_detour));
}

TEST_F(HoldTest, SlotsThatDoNotLeadToTheLibrarysOwnExportStay) {
  struct Case {
    const char* what;
    uint64_t target;  // where the XInputGetState slot leads
  };
  // A slot qualifies only when its value is exactly the address of the imported library's own
  // export; one byte further on, as in the third case, is already refused.
  const Case cases[] = {
      {"another mod's detour", kOther + kCodeRva + 0x80},
      {"another mod's exported function of another name", kOther + kExportRva},
      {"inside the library, not the export", kX13 + kExportRva + 1},
      {"the library's data", kX13 + 0x1000},
      {"not bound yet (the name's RVA)", 0x1234},
      {"already the detour", code_address(&xinput_slot_detour)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logs.clear();
    // Must come before add_importer, since it replaces the whole process and would drop the
    // importer.
    reset();
    add_importer("game.exe", "D:\\game.exe", kGame, {x13, u32});
    // Replaces the good binding add_importer has just made, so the slot's value is the one thing
    // wrong in each case.
    p.put_pointer(slot("game.exe", 0), c.target);
    ModulePasses passes(p, log, kOwn, InlineHold{});
    passes.run_pass();
    // The keyboard slot is still held and named; the XInput one is left as it was.
    EXPECT_EQ(p.pointer_at(slot("game.exe", 0)), c.target);
    EXPECT_EQ(p.pointer_at(slot("game.exe", 1)), code_address(&keyboard_slot_detour));
    EXPECT_EQ(logs, std::vector<std::string>{kHeld + "GetAsyncKeyState in game.exe"});
    // One write in all, the keyboard slot's: the XInput slot is not even rewritten with the value
    // it had.
    ASSERT_EQ(p.slot_writes.size(), 1u);
  }
}

// A module counts as done only once a slot has been taken. If an unbound slot marked it finished,
// imports the loader fills in after the first pass would never be held.
TEST_F(HoldTest, AModuleWhoseSlotIsNotBoundYetIsTriedAgain) {
  add_importer("late.dll", "D:\\late.dll", kPlugin, {x13});
  p.put_pointer(slot("late.dll", 0), 0x2000);  // still the file's value
  ModulePasses passes(p, log, kOwn, InlineHold{});
  passes.run_pass();
  EXPECT_TRUE(logs.empty());
  EXPECT_TRUE(passes.hooked_modules().empty());
  p.put_pointer(slot("late.dll", 0), kX13 + kExportRva);  // the loader has bound it
  passes.run_pass();
  EXPECT_EQ(logs, std::vector<std::string>{kHeld + "XInputGetState in late.dll"});
}

TEST_F(HoldTest, AModuleImportingNoInputLibraryIsReadOnceUntilAnotherImageTakesItsBase) {
  // No xinput1_9.dll exists in this process, so the first pass finds nothing to hold and remembers
  // the image as read.
  FakeImage& tool = add_importer("tool.dll", "D:\\tool.dll", kPlugin, {{"xinput1_9.dll", {"XInputGetState"}}});
  ModulePasses passes(p, log, kOwn, InlineHold{});
  passes.run_pass();
  // The same image, its headers unchanged, now naming xinput1_3.dll with a bound slot: were it read
  // again, the slot would be held.
  auto name = std::search(tool.mem.begin(), tool.mem.end(), "xinput1_9", std::next("xinput1_9", 9));
  ASSERT_NE(name, tool.mem.end());
  // Index 8 of "xinput1_9" is the 9, so the name becomes xinput1_3 at the same length and nothing
  // in the headers moves.
  name[8] = '3';
  p.put_pointer(slot("tool.dll", 0), kX13 + kExportRva);
  passes.run_pass();
  EXPECT_TRUE(logs.empty());
  EXPECT_EQ(p.pointer_at(slot("tool.dll", 0)), kX13 + kExportRva);

  // Another module at the same base is read.
  std::erase_if(p.images, [](const FakeImage& i) { return i.info.base == kPlugin; });
  // From here on the reference named tool belongs to an erased image and must not be used.
  FakeImage& next = add_importer("next.dll", "D:\\next.dll", kPlugin, {x13});
  const uint32_t link_time = 0x5F000000;
  // The PE signature takes 4 bytes and the machine and section count 2 each, so the link time sits
  // 8 bytes after e_lfanew. A new value makes these headers differ from tool.dll's at the same
  // base.
  std::memcpy(&next.mem[next.pe.e_lfanew + 8], &link_time, 4);
  passes.run_pass();
  EXPECT_EQ(logs, std::vector<std::string>{kHeld + "XInputGetState in next.dll"});
  EXPECT_EQ(p.pointer_at(slot("next.dll", 0)), code_address(&xinput_slot_detour));
  EXPECT_EQ(p.holds, p.releases);
}

TEST_F(HoldTest, AModuleUnloadedBeforeItsTurnIsNotTouched) {
  FakeImage& m = add_importer("gone.dll", "D:\\gone.dll", kPlugin, {x13, u32});
  // Both slots are bound to real exports and would be taken in a loaded module, so the absence of
  // writes comes from the module being gone.
  m.gone = true;
  ModulePasses passes(p, log, kOwn, InlineHold{});
  passes.run_pass();
  EXPECT_TRUE(p.slot_writes.empty());
  EXPECT_TRUE(logs.empty());
}

TEST_F(HoldTest, StartUpStepRedirectsInlineWhereItCan) {
  // kSysX14 is what the full System32 path loads and kPlainX14 what the bare name xinput1_4.dll
  // may load instead; a case decides whether the two differ.
  constexpr uint64_t kWin32u = 0x7FF600000000, kSysX14 = kX14, kPlainX14 = 0x20000000;
  // Each function has an address of its own, so a recorded target tells which function was
  // overwritten.
  constexpr uint64_t kRealKeys = kWin32u + 0x3100, kEx = kSysX14 + 0x3200, kGetKey = kUser32 + 0x3300,
                     kSysGet = kSysX14 + 0x3400, kPlainGet = kPlainX14 + 0x3400;
  // A case sets which libraries and functions exist and at which targets a jump can be written,
  // then gives the flags, the jumps and the log line to expect.
  struct Case {
    const char* what;
    bool win32u;
    bool ordinal100;
    bool plain_differs;
    std::set<uint64_t> prologue_ok;
    InlineHold expected;
    std::vector<uint64_t> written;  // targets, in order
    const char* line;               // nothing when empty
  };
  // A jump destroys the start of the function it covers, so the detour needs another way to the
  // real state: NtUserGetAsyncKeyState for the keyboard, ordinal 100 for XInput. Without it the
  // function is not touched, even where its prologue would fit. For XInput one redirected copy is
  // enough to set the flag, and two copies still give one name in the log.
  const Case cases[] = {
      {"Wine: no prologue fits", true, true, false, {}, {}, {}, ""},
      {"both", true, true, false, {kGetKey, kSysGet}, {true, true}, {kGetKey, kSysGet},
       "GetAsyncKeyState, XInputGetState (xinput1_4) at the start"},
      {"keyboard only", true, true, false, {kGetKey}, {true, false}, {kGetKey}, "GetAsyncKeyState at the start"},
      {"no real keyboard state: GetAsyncKeyState not tried", false, true, false, {kGetKey, kSysGet}, {false, true},
       {kSysGet}, "XInputGetState (xinput1_4) at the start"},
      {"no extended read: XInput not tried", true, false, true, {kGetKey, kSysGet, kPlainGet}, {true, false},
       {kGetKey}, "GetAsyncKeyState at the start"},
      {"a different plain-name copy is redirected too", true, true, true, {kSysGet, kPlainGet}, {false, true},
       {kSysGet, kPlainGet}, "XInputGetState (xinput1_4) at the start"},
      {"the plain-name copy alone", true, true, true, {kPlainGet}, {false, true}, {kPlainGet},
       "XInputGetState (xinput1_4) at the start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logs.clear();
    forget_saved_input_functions();
    FakeHoldPlatform q;
    // The spelling matters: the System32 path has to be built from this value to match the library
    // key set below.
    q.environment["SystemRoot"] = "C:\\WINDOWS";
    if (c.win32u) q.libraries["win32u.dll"] = kWin32u;
    q.libraries["user32.dll"] = kUser32;
    q.libraries["C:\\WINDOWS\\System32\\xinput1_4.dll"] = kSysX14;
    // With one base for both names the lookups give the same function, and the "both" case expects
    // a single jump there, not a second one over the first.
    q.libraries["xinput1_4.dll"] = c.plain_differs ? kPlainX14 : kSysX14;
    q.functions[{kWin32u, "NtUserGetAsyncKeyState"}] = kRealKeys;
    q.functions[{kUser32, "GetAsyncKeyState"}] = kGetKey;
    q.functions[{kSysX14, "XInputGetState"}] = kSysGet;
    q.functions[{kPlainX14, "XInputGetState"}] = kPlainGet;
    // Registered on the System32 copy only; the plain-name copy is redirected on the strength of
    // that same extended read.
    if (c.ordinal100) q.ordinals[{kSysX14, 100}] = kEx;
    q.inline_ok = c.prologue_ok;

    InlineHold held = hold_inline(q, log);
    EXPECT_EQ(held.keyboard, c.expected.keyboard);
    EXPECT_EQ(held.xinput, c.expected.xinput);
    std::vector<uint64_t> targets;
    for (auto [target, detour] : q.inline_writes) {
      targets.push_back(target);
      // Both XInput copies lead to the same detour; only GetAsyncKeyState has a different one.
      EXPECT_EQ(detour, target == kGetKey ? code_address(&keyboard_inline_detour) : code_address(&xinput_inline_detour));
    }
    EXPECT_EQ(targets, c.written);
    // Tests the first character, so an empty line means that no log entry is expected.
    if (*c.line) {
      EXPECT_EQ(logs, std::vector<std::string>{kHeld + c.line});
    } else {
      EXPECT_TRUE(logs.empty());
    }
  }
}

TEST_F(HoldTest, SystemRootDefaultsAndThirtyPassesThinOut) {
  int passes = 0;
  // Every pass asks for the module list once, so counting these calls counts passes; the empty
  // list leaves a pass nothing to hold.
  struct Counting : FakeHoldPlatform {
    int* n;
    std::vector<ModuleInfo> modules() override {
      ++*n;
      return {};
    }
  } q;
  // The pointer has no initial value, so it has to be set before the run calls modules().
  q.n = &passes;
  run_input_hold(q, log);
  EXPECT_EQ(passes, kHoldPasses);
  // Sleeps fall between passes, with none after the last: thirty passes give 29, ten of 1000 ms
  // and nineteen of 10000 ms, or 200 seconds in all.
  ASSERT_EQ(q.sleeps.size(), 29u);
  for (std::size_t k = 0; k < q.sleeps.size(); ++k) EXPECT_EQ(q.sleeps[k], k < 10 ? 1000u : 10000u) << k;
  // Nothing here sets SystemRoot, so the path shows the C:\Windows default.
  EXPECT_NE(std::find(q.loads.begin(), q.loads.end(), "C:\\Windows\\System32\\xinput1_4.dll"), q.loads.end());
}

// ---- SDL3 -------------------------------------------------------------------------------------

constexpr uint32_t kButtonStub = kCodeRva + 0x100, kAxisStub = kCodeRva + 0x110;
// Both lie in SDL3's own code, which a table entry must point into before it may be replaced.
constexpr uint32_t kButtonImpl = kCodeRva + 0x400, kAxisImpl = kCodeRva + 0x480;
constexpr uint32_t kTable = 0x2000;  // the dispatch table, in SDL3's data

// Builds the seven-byte jmp [rip+disp32] with a REX.W prefix. The displacement counts from the end
// of the instruction, hence stub + 7: a stub at 0x1100 and a slot at 0x2000 give 0x2000 - 0x1107 =
// 0xEF9, stored as F9 0E 00 00. Stub and slot must lie within a signed 32-bit distance, since the
// upper half is cut off.
std::vector<uint8_t> jump_through(uint64_t stub, uint64_t slot) {
  const int64_t disp = static_cast<int64_t>(slot) - static_cast<int64_t>(stub + 7);
  const auto d = static_cast<uint32_t>(disp);
  return {0x48, 0xFF, 0x25, uint8_t(d), uint8_t(d >> 8), uint8_t(d >> 16), uint8_t(d >> 24)};
}

// Adds an SDL3 whose two exports are stubs jumping through neighbouring table entries, the
// button's at kTable and the axis's eight bytes later.
struct SdlTest : HoldTest {
  // What hold_sdl3 remembers between calls, which is what lets a later call check the two slots
  // without searching for SDL3.
  Sdl3Held held;

  void SetUp() override { reset_with_sdl(); }
  void reset_with_sdl() {
    // Has to run first, because it replaces the process that SDL3 is then added to.
    reset();
    // A record from the previous process would describe slots that no longer hold the detours.
    held = {};
    p.add("SDL3.dll", "D:\\game\\SDL3.dll", kSdl,
          exporting({{"SDL_GetGamepadButton", kButtonStub}, {"SDL_GetGamepadAxis", kAxisStub}}));
    p.put_bytes(kSdl + kButtonStub, jump_through(kSdl + kButtonStub, kSdl + kTable));
    p.put_bytes(kSdl + kAxisStub, jump_through(kSdl + kAxisStub, kSdl + kTable + 8));
    bind_table();
  }
  // The table as SDL3 fills it when it starts.
  void bind_table() {
    p.put_pointer(kSdl + kTable, kSdl + kButtonImpl);
    p.put_pointer(kSdl + kTable + 8, kSdl + kAxisImpl);
  }
};

TEST_F(SdlTest, DispatchSlotsRewrittenOnceAndLoggedOnce) {
  hold_sdl3(p, log, held);
  EXPECT_EQ(p.pointer_at(kSdl + kTable), code_address(&sdl_button_detour));
  EXPECT_EQ(p.pointer_at(kSdl + kTable + 8), code_address(&sdl_axis_detour));
  EXPECT_EQ(logs, std::vector<std::string>{kHeld + "SDL_GetGamepadButton, SDL_GetGamepadAxis in SDL3.dll"});
  // Called with every game window search: the slots now lead out of SDL3, so nothing more happens.
  hold_sdl3(p, log, held);
  hold_sdl3(p, log, held);
  // Three calls, two writes: one for each slot, both made by the first call.
  EXPECT_EQ(p.slot_writes.size(), 2u);
  EXPECT_EQ(logs.size(), 1u);
  EXPECT_EQ(p.holds, p.releases);
}

TEST_F(SdlTest, WhileBothSlotsHoldSdl3IsNotLookedUpAgainAndAnyChangeIsHandledAsAtFirst) {
  const std::string both = kHeld + "SDL_GetGamepadButton, SDL_GetGamepadAxis in SDL3.dll";
  hold_sdl3(p, log, held);
  // Finding SDL3 and reading its stubs takes one hold, so the hold count shows how often the full
  // search ran.
  ASSERT_EQ(p.holds, 1);
  hold_sdl3(p, log, held);
  EXPECT_EQ(p.holds, 1);  // neither the module list nor the exports: just the two slots
  EXPECT_EQ(p.slot_writes.size(), 2u);

  // The game points the button slot back into SDL3: it is taken again, and said again.
  p.put_pointer(kSdl + kTable, kSdl + kButtonImpl);
  hold_sdl3(p, log, held);
  EXPECT_EQ(p.pointer_at(kSdl + kTable), code_address(&sdl_button_detour));
  EXPECT_EQ(logs, (std::vector<std::string>{both, kHeld + "SDL_GetGamepadButton in SDL3.dll"}));
  hold_sdl3(p, log, held);
  // The second hold belongs to the call that retook the button slot; the call just before this
  // line found both detours in place and added none.
  EXPECT_EQ(p.holds, 2);

  // Another mod takes the axis slot: it keeps it, and every call looks again as it did at first.
  p.put_pointer(kSdl + kTable + 8, kOther + kCodeRva);
  hold_sdl3(p, log, held);
  hold_sdl3(p, log, held);
  EXPECT_EQ(p.pointer_at(kSdl + kTable + 8), kOther + kCodeRva);
  // Two more holds for two calls: with one slot in foreign hands the short check cannot succeed,
  // so each call searches again, yet writes and logs nothing.
  EXPECT_EQ(p.holds, 4);
  EXPECT_EQ(logs.size(), 2u);

  // SDL3 goes and comes back with its table filled anew: both are taken again.
  p.put_pointer(kSdl + kTable + 8, kSdl + kAxisImpl);
  // The axis entry leads into SDL3 again, so this call takes it and logs the axis alone.
  hold_sdl3(p, log, held);
  p.image("SDL3.dll")->gone = true;
  // Called while SDL3 is gone: it must cope with slots it can no longer rely on, and it adds no
  // log line.
  hold_sdl3(p, log, held);
  p.image("SDL3.dll")->gone = false;
  // Puts SDL3's own functions back over both detours; with the detours still in the table there
  // would be nothing to take and no fourth log line.
  bind_table();
  hold_sdl3(p, log, held);
  EXPECT_EQ(p.pointer_at(kSdl + kTable), code_address(&sdl_button_detour));
  EXPECT_EQ(p.pointer_at(kSdl + kTable + 8), code_address(&sdl_axis_detour));
  EXPECT_EQ(logs, (std::vector<std::string>{both, kHeld + "SDL_GetGamepadButton in SDL3.dll",
                                            kHeld + "SDL_GetGamepadAxis in SDL3.dll", both}));
  // Also covers the calls made with a foreign slot and with SDL3 gone, where an early return could
  // leave a hold behind.
  EXPECT_EQ(p.holds, p.releases);
}

TEST_F(SdlTest, UnexpectedStubsAndForeignTargetsAreLeftAlone) {
  // Each case spoils the button's side in one way: the first four replace the stub, the last three
  // keep it and change the pointer in its slot.
  struct Case {
    const char* what;
    std::vector<uint8_t> button_stub;  // empty: keep the good stub
    uint64_t button_target;            // 0: keep
  };
  // Only the bytes 48 FF 25 are accepted as a stub. The other jump forms encode their operand
  // differently, so reading a displacement from them would yield the address of something that is
  // not the table entry.
  const Case cases[] = {
      {"jmp rel32", {0xE9, 0x10, 0x20, 0x00, 0x00, 0xCC, 0xCC}, 0},
      {"jmp [rip+disp32] without REX.W", {0xFF, 0x25, 0x10, 0x20, 0x00, 0x00, 0xCC}, 0},
      {"jmp [abs32]", {0x48, 0xFF, 0x24, 0x25, 0x00, 0x20, 0x00}, 0},
      {"a real function body", {0x48, 0x89, 0x5C, 0x24, 0x08, 0x57, 0x48}, 0},
      {"slot leads to another mod", {}, kOther + kCodeRva},
      {"slot leads into SDL3's data", {}, kSdl + 0x1800},
      {"slot empty", {}, 0xFFFF'FFFF'FFFF'FFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logs.clear();
    reset_with_sdl();
    if (!c.button_stub.empty()) p.put_bytes(kSdl + kButtonStub, c.button_stub);
    if (c.button_target) p.put_pointer(kSdl + kTable, c.button_target);
    // In the stub cases this is still SDL3's own function, a target that would be accepted, so
    // only the check of the stub's bytes keeps the slot from being taken.
    const uint64_t before = p.pointer_at(kSdl + kTable);
    hold_sdl3(p, log, held);
    EXPECT_EQ(p.pointer_at(kSdl + kTable), before);
    // The axis slot is fine and still taken; the button's is not named.
    EXPECT_EQ(logs, std::vector<std::string>{kHeld + "SDL_GetGamepadAxis in SDL3.dll"});
  }
}

// The plain fixture has no SDL3.dll. The count of zero holds shows that the search ends before any
// module is held, so calling this in a game without SDL3 pins nothing.
TEST_F(HoldTest, NoSdl3NothingDone) {
  Sdl3Held held;
  hold_sdl3(p, log, held);
  EXPECT_TRUE(p.slot_writes.empty());
  EXPECT_TRUE(logs.empty());
  EXPECT_EQ(p.holds, 0);
}

}  // namespace
}  // namespace ach
