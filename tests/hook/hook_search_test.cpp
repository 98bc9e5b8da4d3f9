/*
 * Drives the search for the game's import slots against a simulated process, so no real module is
 * loaded and no real time passes. Each test fills the fake with built PE images, files and slot
 * values, runs the search, then checks the outcome, the log lines and what the fake recorded. A
 * run looks for a module importing both body functions, waits until its slots are bound, verifies
 * their targets, saves them and swaps in the detours. The fake clock moves only in sleep_ms, which
 * then calls a hook where a test can change the process between passes. Modules must be added
 * before their slots are bound or altered, since tests compute slot addresses from the module base
 * plus the RVAs of the built image.
 */
#include "hook/hook_search.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>

#include "base/fmt.h"
#include "pe_builder.h"

namespace ach {
namespace {

using test::BufferImageReader;
using test::build_pe;
using test::BuiltPe;
using test::PeLayout;

const std::string lib(http_library_name);
const std::string bytes_fn(body_bytes_name);
const std::string string_fn(body_string_name);

// These addresses are plain numbers and nothing is mapped at them. The library's bytes function,
// for example, counts as living at 0x7FF800000000 + 0x1100 = 0x7FF800001100.
constexpr uint64_t lib_base = 0x7FF800000000ull;
constexpr uint32_t lib_bytes_rva = 0x1100, lib_string_rva = 0x1200;
constexpr uint64_t bytes_detour_at = 0x6A0001000ull, string_detour_at = 0x6A0002000ull;

// The start belongs to the region and the end does not. When regions overlap, the one added first
// answers.
struct Region {
  uint64_t start, size;
  MemoryFacts facts;
};

// The process as the hook thread sees it: modules with their images and files, memory regions,
// slot values, folders and a clock that moves only when the thread sleeps.
class FakeProcess : public HookPlatform {
 public:
  FakeProcess() {
    PeLayout layout;
    // A third export is present, so the lookup has to pick the body functions by name and not by
    // position.
    layout.exports = {{"HCInitialize", 0x1000}, {bytes_fn, lib_bytes_rva}, {string_fn, lib_string_rva}};
    add_module("libHttpClient.GDK.dll", "C:\\game\\libHttpClient.GDK.dll", lib_base, build_pe(layout), true);
  }

  // A module whose image and file come from `pe`; executable modules are code regions.
  void add_module(const std::string& name, const std::string& path, uint64_t base, const BuiltPe& pe,
                  bool code = false) {
    // Image and file are stored separately, under base and path. A test can then replace or erase
    // one of them to make the loaded module and its file disagree.
    modules_.push_back({name, path, base});
    images_[base] = pe.memory;
    files_[path] = pe.file;
    // A module added without the code flag is committed but not executable, so a slot value
    // pointing into it does not look like a function.
    regions_.push_back({base, pe.memory.size(), {true, code, false, base}});
  }
  // Binds a module's slots as the loader would: to the library's exports.
  void bind(uint64_t base, const BuiltPe& pe, std::size_t import_index) {
    const auto& slots = pe.slots[import_index];
    // The first slot gets the bytes function and the last one the string function, which matches
    // the order importer() lists them in. An import of one function would have a single slot, and
    // the second store would overwrite the first.
    slot_values_[base + slots[0]] = lib_base + lib_bytes_rva;
    slot_values_[base + slots.back()] = lib_base + lib_string_rva;
  }

  std::vector<ModuleInfo> modules() override { return modules_; }
  std::unique_ptr<ImageReader> memory_image(uint64_t base) override {
    auto it = images_.find(base);
    // An unknown base yields a reader over an empty image, not a null pointer.
    if (it == images_.end()) return std::make_unique<BufferImageReader>(std::vector<uint8_t>());
    return std::make_unique<BufferImageReader>(it->second);
  }
  std::optional<std::vector<uint8_t>> read_file(const std::string& path) override {
    // Counted before the lookup, so failed attempts count too. An untouched path has no entry,
    // which lets tests ask with contains() whether a file was ever requested.
    ++file_reads_[path];
    auto it = files_.find(path);
    if (it == files_.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> env(const char* name) override {
    auto it = env_.find(name);
    if (it == env_.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> argument_file_folder() override { return argument_folder_; }
  std::optional<std::string> current_folder() override { return current_folder_; }
  std::vector<std::string> list_folder(const std::string& folder) override {
    // The request order is recorded even for folders with no contents, which simply list as empty.
    listed_.push_back(folder);
    return folders_[folder];
  }
  uint64_t now_ms() override { return now_; }
  void sleep_ms(uint32_t ms) override {
    sleeps_.push_back(ms);
    // Time advances before the callback runs, so whatever the callback changes is first seen by
    // the pass or poll after this sleep.
    now_ += ms;
    if (on_sleep_) on_sleep_();
  }
  std::optional<uint64_t> read_pointer(uint64_t address) override {
    auto it = slot_values_.find(address);
    // Only addresses given a slot value can be read. Others fail as unmapped memory would.
    if (it == slot_values_.end()) return std::nullopt;
    return it->second;
  }
  MemoryFacts query_memory(uint64_t address) override {
    for (const Region& r : regions_)
      if (address >= r.start && address < r.start + r.size) return r.facts;
    return {};
  }
  std::optional<uint64_t> swap_slot(uint64_t slot, uint64_t value) override {
    // Attempts are counted from 1, including the refused ones, so fail_swap_ = 2 refuses just the
    // second write and lets a later restoring write through. The default of -1 matches no attempt.
    ++swaps_;
    if (swaps_ == fail_swap_) return std::nullopt;
    auto it = slot_values_.find(slot);
    if (it == slot_values_.end()) return std::nullopt;
    uint64_t old = it->second;
    it->second = value;
    return old;
  }
  // Each call is appended, not overwritten, so a test can see how often the targets were saved and
  // with which values.
  void set_saved_targets(uint64_t b, uint64_t s) override { saved_.push_back({b, s}); }
  uint64_t bytes_detour() override { return bytes_detour_at; }
  uint64_t string_detour() override { return string_detour_at; }

  std::vector<ModuleInfo> modules_;
  std::map<uint64_t, std::vector<uint8_t>> images_;
  std::map<std::string, std::vector<uint8_t>> files_;
  std::map<std::string, int> file_reads_;
  std::vector<Region> regions_;
  std::map<uint64_t, uint64_t> slot_values_;
  std::map<std::string, std::string> env_;
  std::optional<std::string> argument_folder_, current_folder_;
  std::map<std::string, std::vector<std::string>> folders_;
  std::vector<std::string> listed_;
  // Starts at 5000 seconds, already past the 600 second limit. A search that compared the raw
  // clock with the limit, not the time elapsed, would give up at once.
  uint64_t now_ = 5'000'000;
  std::vector<uint32_t> sleeps_;
  std::function<void()> on_sleep_;
  int swaps_ = 0, fail_swap_ = -1;
  std::vector<std::pair<uint64_t, uint64_t>> saved_;
};

struct RunLog {
  HookEnd end;
  std::vector<std::string> log;
};

RunLog run_hook(FakeProcess& p) {
  RunLog r;
  // Each line arrives as a view and is copied into a string, so the log does not depend on the
  // caller's buffer.
  HookSearch search(p, [&](std::string_view line) { r.log.emplace_back(line); });
  r.end = search.run();
  return r;
}

// KERNEL32 comes first, so the wanted library is import 1 and its slots are slots[1][0] and
// slots[1][1]. The tests rely on that index.
BuiltPe importer(std::vector<std::string> functions = {bytes_fn, string_fn}, std::string library = lib) {
  PeLayout layout;
  layout.imports = {{"KERNEL32.dll", {"Sleep"}}, {library, functions}};
  return build_pe(layout);
}

BuiltPe plain_module() {
  PeLayout layout;
  layout.imports = {{"KERNEL32.dll", {"Sleep"}}};
  return build_pe(layout);
}

std::string hex(uint64_t v) { return format("{:#x}", v); }

// An "-image-" name goes first even inside the Windows folder, then executables and names
// containing "game", then the rest. Names and paths match in any case, and modules of equal rank
// keep their load order: GAME.EXE, Game_Core.dll, shim.exe. The HTTP library itself and plain
// system modules are left out.
TEST(ModuleOrder, RanksMarksAndSystemFolders) {
  std::vector<ModuleInfo> mods = {
      {"ntdll.dll", "C:\\Windows\\System32\\ntdll.dll", 1},
      {"GAME.EXE", "C:\\Games\\GAME.EXE", 2},
      {"helper.dll", "C:\\Games\\helper.dll", 3},
      {"LibHttpClient.GDK.dll", "C:\\Games\\LibHttpClient.GDK.dll", 4},
      {"Game_Core.dll", "C:\\Games\\Game_Core.dll", 5},
      {"gta-image-1.dll", "C:\\Games\\gta-image-1.dll", 6},
      {"win-image-x.dll", "C:\\WINDOWS\\win-image-x.dll", 7},
      {"shim.exe", "C:\\windows\\shim.exe", 8},
      {"other.dll", "C:\\Games\\other.dll", 9},
  };
  std::vector<std::string> names;
  for (const auto& m : search_order(mods)) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"gta-image-1.dll", "win-image-x.dll", "GAME.EXE", "Game_Core.dll",
                                             "shim.exe", "helper.dll", "other.dll"}));
  EXPECT_EQ(module_rank(mods[0]), 3);
  EXPECT_EQ(module_rank(mods[2]), 2);
}

TEST(HookThread, WritesBothSlotsOfTheGameAndLogsIt) {
  FakeProcess p;
  BuiltPe game = importer();
  p.add_module("game.exe", "C:\\game\\game.exe", 0x140000000, game);
  p.bind(0x140000000, game, 1);
  RunLog r = run_hook(p);
  ASSERT_EQ(r.end, HookEnd::written);
  const uint32_t s0 = game.slots[1][0], s1 = game.slots[1][1];
  // The import line is logged when the slots are found, the second line once both writes succeed.
  // The failing runs below keep the first and end with a different second line.
  EXPECT_EQ(r.log, (std::vector<std::string>{
                       "game.exe imports libHttpClient.GDK.dll (slots +" + hex(s0) + ", +" + hex(s1) + ")",
                       "reading achievement reports from game.exe (base 0x140000000)"}));
  EXPECT_EQ(p.slot_values_[0x140000000 + s0], bytes_detour_at);
  EXPECT_EQ(p.slot_values_[0x140000000 + s1], string_detour_at);
  // Targets saved before the first write, and again from what the writes gave back.
  const std::pair<uint64_t, uint64_t> targets{lib_base + lib_bytes_rva, lib_base + lib_string_rva};
  EXPECT_EQ(p.saved_, (std::vector<std::pair<uint64_t, uint64_t>>{targets, targets}));
  // The loaded image already shows the import, so the file on disk is not needed, and the first
  // pass succeeds without a sleep.
  EXPECT_TRUE(p.file_reads_.empty());
  EXPECT_TRUE(p.sleeps_.empty());
}

// In each table case the module to be chosen stands last in the load order, so taking the first
// match would fail. All importing modules are bound, which leaves rank and folder as the only
// reasons for the choice.
TEST(HookThread, ChoosesByRankAndPassesOverPartialAndSystemModules) {
  struct Case {
    const char* what;
    std::vector<std::tuple<std::string, std::string, bool>> modules;  // name, path, imports both
    std::string chosen;
  } cases[] = {
      {"-image- module before the exe", {{"game.exe", "C:\\g\\game.exe", true}, {"x-image-1.dll", "C:\\g\\x-image-1.dll", true}}, "x-image-1.dll"},
      {"exe before other modules", {{"mod.dll", "C:\\g\\mod.dll", true}, {"game.exe", "C:\\g\\game.exe", true}}, "game.exe"},
      {"system module not examined", {{"sys.dll", "C:\\Windows\\sys.dll", true}, {"late.dll", "C:\\g\\late.dll", true}}, "late.dll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeProcess p;
    uint64_t base = 0x180000000;
    for (const auto& [name, path, imports] : c.modules) {
      BuiltPe pe = imports ? importer() : plain_module();
      p.add_module(name, path, base, pe);
      if (imports) p.bind(base, pe, 1);
      base += 0x10000000;
    }
    RunLog r = run_hook(p);
    ASSERT_EQ(r.end, HookEnd::written);
    // The trailing space ends the name, so a longer module name with the same beginning does not
    // match.
    EXPECT_TRUE(r.log.back().starts_with("reading achievement reports from " + c.chosen + " ")) << r.log.back();
  }

  // One function only: passed over, the next module is chosen. System modules are not even read.
  FakeProcess p;
  // This name outranks game.exe, so it is looked at first and has to be passed over because both
  // functions are needed.
  BuiltPe one = importer({bytes_fn});
  p.add_module("a-image-b.dll", "C:\\g\\a-image-b.dll", 0x180000000, one);
  p.add_module("sys.dll", "C:\\Windows\\System32\\sys.dll", 0x190000000, plain_module());
  BuiltPe game = importer();
  p.add_module("game.exe", "C:\\g\\game.exe", 0x140000000, game);
  p.bind(0x140000000, game, 1);
  RunLog r = run_hook(p);
  ASSERT_EQ(r.end, HookEnd::written);
  EXPECT_EQ(r.log.back(), "reading achievement reports from game.exe (base 0x140000000)");
  // A module that lacks the import normally has its file read as a second source. No read here
  // shows that the system module was dropped before that step.
  EXPECT_FALSE(p.file_reads_.contains("C:\\Windows\\System32\\sys.dll"));
  EXPECT_FALSE(p.file_reads_.contains("C:\\game\\libHttpClient.GDK.dll"));
}

TEST(HookThread, TakesTheSlotsFromTheFileWhenTheLoadedImageHidesThem) {
  FakeProcess p;
  BuiltPe game = importer();
  p.add_module("game.exe", "C:\\g\\game.exe", 0x140000000, game);
  // The slot RVAs then have to come from the file and are added to the loaded base, where bind()
  // has put the values.
  p.images_[0x140000000] = plain_module().memory;  // the loaded image lists no such import
  p.bind(0x140000000, game, 1);
  // A module that shows the import nowhere is read once, however many passes go by.
  p.add_module("quiet.dll", "C:\\g\\quiet.dll", 0x190000000, plain_module());
  RunLog r = run_hook(p);
  ASSERT_EQ(r.end, HookEnd::written);
  EXPECT_EQ(r.log.front(), "game.exe imports libHttpClient.GDK.dll (slots +" + hex(game.slots[1][0]) + ", +" +
                               hex(game.slots[1][1]) + ")");
  EXPECT_EQ(p.file_reads_["C:\\g\\game.exe"], 1);
}

TEST(HookThread, ExaminedFilesAreReadOnceAcrossPasses) {
  FakeProcess p;
  p.add_module("quiet.dll", "C:\\g\\quiet.dll", 0x190000000, plain_module());
  p.add_module("gone.dll", "C:\\g\\gone.dll", 0x1A0000000, plain_module());
  p.files_.erase("C:\\g\\gone.dll");  // unreadable: tried again each pass, never remembered
  BuiltPe game = importer();
  int passes = 0;
  p.on_sleep_ = [&] {
    // Five passes fail before late.exe appears, so the sixth is the one that finds it.
    if (++passes == 5) {
      p.add_module("late.exe", "C:\\g\\late.exe", 0x140000000, game);
      p.bind(0x140000000, game, 1);
    }
  };
  HookSearch search(p, [](std::string_view) {});
  ASSERT_EQ(search.run(), HookEnd::written);
  EXPECT_EQ(p.file_reads_["C:\\g\\quiet.dll"], 1);
  // One attempt in each of the five failed passes. In the sixth, late.exe ranks ahead of gone.dll
  // and ends the search before another attempt.
  EXPECT_EQ(p.file_reads_["C:\\g\\gone.dll"], 5);
  EXPECT_TRUE(search.examined_files().contains("C:\\g\\quiet.dll"));
  // Five waits of 200 ms between passes and no 50 ms polls, because the slots were bound together
  // with the module's arrival.
  EXPECT_EQ(p.sleeps_, std::vector<uint32_t>(5, 200));
}

// When an "-image-" module shows no import itself, the executables in the game folders are
// examined for the slot RVAs, and these are applied to the base of that module. A candidate needs
// both functions, so launcher.exe and half.exe are passed over.
TEST(HookThread, FallsBackToTheGameFoldersOfTheImageModule) {
  FakeProcess p;
  p.add_module("gta-image-main.dll", "C:\\g\\gta-image-main.dll", 0x150000000, plain_module());
  BuiltPe exe = importer();
  BuiltPe one = importer({string_fn});
  p.env_["QUON_GAME_DIR"] = "C:\\quon";
  p.env_["FENWY_GAME_DIR"] = "C:\\fenwy";
  p.argument_folder_ = "C:\\args";
  p.current_folder_ = "C:\\cwd";
  p.folders_["C:\\quon"] = {"C:\\quon\\readme.txt", "C:\\quon\\launcher.exe", "C:\\quon\\half.exe"};
  // The contents would qualify, so only the file name can keep this one from being read.
  p.files_["C:\\quon\\readme.txt"] = exe.file;
  p.files_["C:\\quon\\launcher.exe"] = plain_module().file;
  p.files_["C:\\quon\\half.exe"] = one.file;
  p.folders_["C:\\fenwy"] = {"C:\\fenwy\\GTA.EXE"};
  p.files_["C:\\fenwy\\GTA.EXE"] = exe.file;
  p.folders_["C:\\cwd"] = {"C:\\cwd\\other.exe"};
  p.files_["C:\\cwd\\other.exe"] = exe.file;
  // Slots of the mapped image: its base plus the file's RVAs.
  p.slot_values_[0x150000000 + exe.slots[1][0]] = lib_base + lib_bytes_rva;
  p.slot_values_[0x150000000 + exe.slots[1][1]] = lib_base + lib_string_rva;
  RunLog r = run_hook(p);
  ASSERT_EQ(r.end, HookEnd::written);
  EXPECT_EQ(r.log, (std::vector<std::string>{
                       "C:\\fenwy\\GTA.EXE imports libHttpClient.GDK.dll (slots +" + hex(exe.slots[1][0]) + ", +" +
                           hex(exe.slots[1][1]) + "), mapped as gta-image-main.dll",
                       "reading achievement reports from gta-image-main.dll (base 0x150000000)"}));
  // The search stops at the first match, so the argument folder and the current folder are not
  // listed, although other.exe in the latter would also have matched.
  EXPECT_EQ(p.listed_, (std::vector<std::string>{"C:\\quon", "C:\\fenwy"}));
  EXPECT_FALSE(p.file_reads_.contains("C:\\quon\\readme.txt"));
  EXPECT_EQ(p.slot_values_[0x150000000 + exe.slots[1][0]], bytes_detour_at);
}

TEST(HookThread, FolderOrderAndNoImageModuleMeansNoFolders) {
  FakeProcess p;
  p.env_["MIRELAN_GAME_DIR"] = "C:\\mirelan";
  p.argument_folder_ = "C:\\args";
  p.current_folder_ = "C:\\cwd";
  int passes = 0;
  p.on_sleep_ = [&] {
    // Appears during the sleep between the two passes. The mixed case of the name must still count
    // as an "-image-" module.
    if (++passes == 1) p.add_module("x-Image-y.dll", "C:\\g\\x-Image-y.dll", 0x150000000, plain_module());
  };
  HookSearch search(p, [](std::string_view) {});
  auto first = search.search_pass();
  EXPECT_FALSE(first);
  EXPECT_TRUE(p.listed_.empty());
  // Passes are run by hand here, so this sleep is what fires the callback and brings in the
  // module.
  p.sleep_ms(200);
  EXPECT_FALSE(search.search_pass());
  // The listing order is game variable, argument folder, current folder. They are all empty, so
  // the pass asks each of them and still finds nothing.
  EXPECT_EQ(p.listed_, (std::vector<std::string>{"C:\\mirelan", "C:\\args", "C:\\cwd"}));
}

TEST(HookThread, GivesUpAfterSixHundredSecondsWithOneLine) {
  FakeProcess p;
  p.add_module("game.exe", "C:\\g\\game.exe", 0x140000000, plain_module());
  RunLog r = run_hook(p);
  EXPECT_EQ(r.end, HookEnd::no_module);
  EXPECT_EQ(r.log, (std::vector<std::string>{
                       "no module imports libHttpClient.GDK.dll: not a game this mod knows, nothing changed"}));
  ASSERT_GT(p.sleeps_.size(), 50u);
  // The first 49 waits are short, to catch a module loaded soon after start, and the later ones
  // are a second long. That is 9.8 seconds of short waits and then 591 long ones, 600.8 seconds in
  // total, the only sum that fits the two bounds below.
  for (std::size_t i = 0; i < p.sleeps_.size(); ++i) ASSERT_EQ(p.sleeps_[i], i < 49 ? 200u : 1000u) << i;
  uint64_t slept = 0;
  for (uint32_t s : p.sleeps_) slept += s;
  EXPECT_GT(slept, 600'000u);
  EXPECT_LE(slept, 601'000u);
  EXPECT_EQ(p.swaps_, 0);
  EXPECT_EQ(p.file_reads_["C:\\g\\game.exe"], 1);
}

TEST(HookThread, WaitsForBindingAndGivesUpWhenItNeverComes) {
  for (bool binds_late : {true, false}) {
    SCOPED_TRACE(binds_late ? "bound after 10 polls" : "never bound");
    FakeProcess p;
    BuiltPe game = importer();
    p.add_module("game.exe", "C:\\g\\game.exe", 0x140000000, game);
    // As in the file: the slots hold the names' RVAs, then addresses inside the module itself.
    p.slot_values_[0x140000000 + game.slots[1][0]] = 0x3000;
    // A non-null value is not proof of binding. The first slot holds a small RVA, and this one
    // points into the importing module itself, so neither may be taken for a library function.
    p.slot_values_[0x140000000 + game.slots[1][1]] = 0x140000000 + 0x1000;
    // The last region is the game's, as it was just added. Making it executable means the
    // self-pointing slot cannot be ruled out by memory protection alone.
    p.regions_.back().facts.executable = true;
    int polls = 0;
    p.on_sleep_ = [&] {
      if (binds_late && ++polls == 10) p.bind(0x140000000, game, 1);
    };
    RunLog r = run_hook(p);
    if (binds_late) {
      EXPECT_EQ(r.end, HookEnd::written);
      // Polling for binding uses 50 ms waits. The module was found in the first pass, so no 200 ms
      // wait comes before them.
      EXPECT_EQ(p.sleeps_, std::vector<uint32_t>(10, 50));
      continue;
    }
    EXPECT_EQ(r.end, HookEnd::never_bound);
    ASSERT_EQ(r.log.size(), 2u);
    EXPECT_EQ(r.log[1], "libHttpClient imports never bound: nothing changed");
    EXPECT_EQ(p.swaps_, 0);
    // More than 11000 waits of 50 ms is over 550 seconds, so a slow start gets plenty of time
    // before the search gives up.
    EXPECT_GT(p.sleeps_.size(), 11000u);
    EXPECT_EQ(p.sleeps_.back(), 50u);
  }
}

TEST(HookThread, RefusesSlotsAnotherModTook) {
  struct Case {
    const char* what;
    std::function<void(FakeProcess&, uint64_t slot1)> spoil;
  } cases[] = {
      {"another module without that export", [](FakeProcess& p, uint64_t slot) {
         PeLayout layout;
         layout.exports = {{"Detour", 0x1010}};
         p.add_module("othermod.dll", "C:\\g\\mods\\othermod.dll", 0x6F0000000, build_pe(layout), true);
         // This is 0x6F0000000 + 0x1010, a genuine export of a loaded module, but not of the
         // library and not under the expected name.
         p.slot_values_[slot] = 0x6F0001010;
       }},
      {"inside the library but not its export", [](FakeProcess& p, uint64_t slot) {
         // 0x7FF800001210 lies inside the library's code, 16 bytes past the string function.
         // Checking which module owns the address is therefore not enough; it must be the export
         // itself.
         p.slot_values_[slot] = lib_base + lib_string_rva + 0x10;
       }},
      {"executable memory with no image", [](FakeProcess& p, uint64_t slot) {
         // The region is committed and executable, but no module covers it, as with code generated
         // at run time.
         p.regions_.push_back({0x5000000, 0x1000, {true, true, false, 0x5000000}});
         p.slot_values_[slot] = 0x5000100;
       }},
  };
  // Either slot: the line names the function whose slot was taken.
  const char* const names[] = {"HCHttpCallRequestSetRequestBodyBytes", "HCHttpCallRequestSetRequestBodyString"};
  for (std::size_t taken : {0, 1}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(taken);
      FakeProcess p;
      BuiltPe game = importer();
      p.add_module("game.exe", "C:\\g\\game.exe", 0x140000000, game);
      p.bind(0x140000000, game, 1);
      // Runs after bind(), so one slot is spoiled and the other still holds the right export. One
      // wrong slot is enough to refuse both.
      c.spoil(p, 0x140000000 + game.slots[1][taken]);
      RunLog r = run_hook(p);
      EXPECT_EQ(r.end, HookEnd::taken_by_other_mod);
      ASSERT_EQ(r.log.size(), 2u);
      EXPECT_EQ(r.log[1], std::string(names[taken]) +
                              " is already taken by another mod: Achievements stays off. Take "
                              "the other achievements mod out of mods\\ to use this one.");
      // Both slots are verified before anything is saved or written, so a refusal leaves nothing
      // to undo.
      EXPECT_EQ(p.swaps_, 0);
      EXPECT_TRUE(p.saved_.empty());
    }
  }
}

// The two slots are replaced together or not at all. If write 1 fails, nothing has changed yet. If
// write 2 fails, the first slot already holds the detour, and a third swap has to put the
// library's address back.
TEST(HookThread, AFailedWritePutsTheFirstSlotBack) {
  for (int failing : {1, 2}) {
    SCOPED_TRACE(failing);
    FakeProcess p;
    BuiltPe game = importer();
    p.add_module("game.exe", "C:\\g\\game.exe", 0x140000000, game);
    p.bind(0x140000000, game, 1);
    p.fail_swap_ = failing;
    RunLog r = run_hook(p);
    EXPECT_EQ(r.end, HookEnd::write_failed);
    EXPECT_EQ(r.log.back(), "could not write the import slots; nothing changed");
    EXPECT_EQ(r.log.size(), 2u);
    // Checked for both failures, since a slot left on the detour would contradict the line saying
    // nothing changed.
    EXPECT_EQ(p.slot_values_[0x140000000 + game.slots[1][0]], lib_base + lib_bytes_rva);
    EXPECT_EQ(p.slot_values_[0x140000000 + game.slots[1][1]], lib_base + lib_string_rva);
  }
}

}  // namespace
}  // namespace ach
