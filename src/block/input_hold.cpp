/*
 * Redirects the game's input reads to the detours in three ways: jumps over the start of system
 * functions, rewritten import slots in the game's modules, and SDL3's dispatch slots.
 * run_input_hold does the first once and then repeats the module passes, which leave out the
 * imports that the inline step already covers. hold_sdl3 is called separately and keeps its state
 * in the caller's record. Each way saves the real function before writing the redirection, so a
 * detour has something to call from its first use. A slot is rewritten only after its present
 * target has been checked, and a value that changed in between is put back.
 */
#include "block/input_hold.h"

#include <array>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/fmt.h"
#include "block/hold_detours.h"

namespace ach {

namespace {

constexpr const char* kHeldLine = "game input held while the list is open: {}";

std::string joined(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::string_view n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

void say(const LogFn& log, const std::string& line) {
  if (log) log(line);
}

// Every library a module pass looks for in an import table, held inline or not.
constexpr std::string_view kInputLibraries[] = {"xinput1_4.dll", "xinput1_3.dll", "xinput9_1_0.dll", "user32.dll"};

// True only when the import table `imports` was read to its end (or there is none) and names none
// of the input libraries. Anything unreadable counts as possibly importing them, so the module is
// read again on the next pass, as it always was.
bool imports_no_input_library(const ImageReader& image, const DataDirectory& imports) {
  std::optional<std::vector<ImportDescriptor>> descriptors = read_import_descriptors(image, imports);
  if (!descriptors) return false;
  for (const ImportDescriptor& d : *descriptors) {
    std::optional<std::string> library = read_image_name(image, d.name_rva);
    if (!library) return false;
    for (std::string_view wanted : kInputLibraries)
      if (equal_ascii_nocase(*library, wanted)) return false;
  }
  return true;
}

}  // namespace

InlineHold hold_inline(HoldPlatform& p, const LogFn& log) {
  InlineHold held;

  // The lower-level function is looked up first because the keyboard jump depends on it: once
  // GetAsyncKeyState is overwritten, the detour has no other way to read a key.
  uint64_t real_keyboard = 0;
  if (uint64_t win32u = p.load_library("win32u.dll")) real_keyboard = p.function(win32u, "NtUserGetAsyncKeyState");
  if (real_keyboard) save_real_keyboard(code_at<KeyStateFn>(real_keyboard));

  const std::string root = p.env("SystemRoot").value_or("C:\\Windows");
  const uint64_t system_xinput = p.load_library(root + "\\System32\\xinput1_4.dll");
  const uint64_t extended = system_xinput ? p.function_by_ordinal(system_xinput, 100) : 0;
  if (extended) save_extended_xinput(code_at<XInputGetStateExFn>(extended));

  // Without a saved function the detour would report 0 for every key, held or not, so no jump is
  // written then.
  if (real_keyboard) {
    if (uint64_t user32 = p.load_library("user32.dll")) {
      if (uint64_t get_key = p.function(user32, "GetAsyncKeyState"))
        held.keyboard = p.write_inline_jump(get_key, code_address(&keyboard_inline_detour));
    }
  }

  const uint64_t system_get_state = system_xinput ? p.function(system_xinput, "XInputGetState") : 0;
  // The bare name may resolve to a different copy from the full path above, so both are looked up.
  const uint64_t plain_xinput = p.load_library("xinput1_4.dll");
  const uint64_t plain_get_state = plain_xinput ? p.function(plain_xinput, "XInputGetState") : 0;
  if (extended) {
    const uint64_t detour = code_address(&xinput_inline_detour);
    const bool system_held = system_get_state && p.write_inline_jump(system_get_state, detour);
    // When both names lead to the same address the second write is skipped; the first jump has
    // already replaced the prologue that write_inline_jump requires.
    const bool plain_held =
        plain_get_state && plain_get_state != system_get_state && p.write_inline_jump(plain_get_state, detour);
    held.xinput = system_held || plain_held;
  }

  std::vector<std::string_view> names;
  if (held.keyboard) names.push_back("GetAsyncKeyState");
  if (held.xinput) names.push_back("XInputGetState (xinput1_4)");
  if (!names.empty()) say(log, format(std::string(kHeldLine) + " at the start", joined(names)));
  return held;
}

std::optional<ModulePasses::ImageStamp> ModulePasses::stamp_of(const ImageReader& image) {
  std::optional<PeDirectories> dirs = read_pe_directories(image);
  // Offset 60 of the DOS header holds the position of the PE signature. The upper bound below
  // keeps the additions to it from wrapping around 32 bits.
  std::optional<uint32_t> nt = image.read_u32(60);
  if (!dirs || !nt || *nt > 0xFFFF0000u) return std::nullopt;
  // With the signature at 0x100, the link time is read at 0x108 and the image size at 0x150.
  std::optional<uint32_t> time = image.read_u32(*nt + 8);
  std::optional<uint32_t> size = image.read_u32(*nt + 24 + 56);  // the same place in PE32 and PE32+
  if (!time || !size) return std::nullopt;
  return ImageStamp{*size, *time, dirs->imports};
}

// Gives true only when the slot still held the checked target at the moment of the swap. A false
// result leaves the module open to another try on a later pass, unless another of its slots was
// rewritten.
bool ModulePasses::rewrite_slot(uint64_t slot, std::string_view name, uint64_t detour, bool keyboard) {
  std::optional<uint64_t> target = p_.read_pointer(slot);
  // Not bound yet, or already ours: tried again on a later pass, or nothing to do.
  if (!target || *target == detour) return false;
  const MemoryFacts facts = p_.query_memory(*target);
  if (!live_code(facts)) return false;
  // Another mod's detour, a forwarder or anything but the library's own export stays as it is.
  if (!exported_at(p_, *target, facts, name)) return false;
  // Offered before the swap, because another thread can enter the detour as soon as the slot
  // changes. The result is ignored: the first function offered serves every slot of its kind.
  if (keyboard) {
    offer_slot_keyboard(code_at<KeyStateFn>(*target));
  } else {
    offer_slot_xinput(code_at<XInputGetStateFn>(*target));
  }
  std::optional<uint64_t> old = p_.swap_slot(slot, detour);
  if (!old) return false;
  if (*old != *target) {
    // Someone wrote the slot between the test and the write: theirs goes back.
    p_.swap_slot(slot, *old);
    return false;
  }
  return true;
}

// Each module is pinned, its image read, its slots tried and the outcome remembered before it is
// released. One rewritten slot puts the module in hooked_, and later passes then skip it.
void ModulePasses::run_pass() {
  static constexpr std::string_view kXInputGetState = "XInputGetState";
  static constexpr std::string_view kGetAsyncKeyState = "GetAsyncKeyState";
  const std::string_view xinput_names[] = {kXInputGetState};
  const std::string_view keyboard_names[] = {kGetAsyncKeyState};

  for (const ModuleInfo& m : p_.modules()) {
    if (m.base == 0 || m.base == own_ || system_module_path(m.path) || hooked_.count(m.base)) continue;
    // The module may have been unloaded since it was listed. Once this succeeds, every way out of
    // the loop body has to release it, including the early continue below.
    if (!p_.hold_module(m.base)) continue;
    auto image = p_.memory_image(m.base);
    const std::optional<ImageStamp> stamp = image ? stamp_of(*image) : std::nullopt;
    auto known = without_input_imports_.find(m.base);
    // An equal stamp means the same image with the same import directory, so its import table need
    // not be walked again. A missing stamp never matches.
    if (known != without_input_imports_.end() && stamp && known->second == *stamp) {
      p_.release_module(m.base);
      continue;
    }
    std::vector<std::string_view> rewritten;
    if (image) {
      auto try_import = [&](std::string_view library, std::span<const std::string_view> wanted, uint64_t detour,
                            bool keyboard) {
        auto slots = find_import_slots(*image, library, wanted);
        // Each search asks for a single name, so the first entry is the whole answer.
        if (!slots || slots->empty() || !(*slots)[0].found) return;
        if (rewrite_slot(m.base + (*slots)[0].slot_rva, wanted[0], detour, keyboard)) rewritten.push_back(wanted[0]);
      };
      const uint64_t xinput_detour = code_address(&xinput_slot_detour);
      if (!inline_.xinput) try_import("xinput1_4.dll", xinput_names, xinput_detour, false);
      try_import("xinput1_3.dll", xinput_names, xinput_detour, false);
      try_import("xinput9_1_0.dll", xinput_names, xinput_detour, false);
      if (!inline_.keyboard) try_import("user32.dll", keyboard_names, code_address(&keyboard_slot_detour), true);
      // Remembered only with a stamp to compare later. Otherwise the old entry is erased, so a
      // different image at this base does not inherit it.
      if (stamp && imports_no_input_library(*image, stamp->imports)) {
        without_input_imports_[m.base] = *stamp;
      } else {
        without_input_imports_.erase(m.base);
      }
    }
    p_.release_module(m.base);
    if (!rewritten.empty()) {
      say(log_, format(std::string(kHeldLine) + " in {}", joined(rewritten), m.name));
      hooked_.insert(m.base);
    }
  }
}

void run_input_hold(HoldPlatform& p, const LogFn& log) {
  InlineHold held = hold_inline(p, log);
  ModulePasses passes(p, log, p.own_module(), held);
  for (int k = 0; k < kHoldPasses; ++k) {
    passes.run_pass();
    // The last pass is followed by no wait. Ten waits of 1 s (k 0 to 9) and nineteen of 10 s (k 10
    // to 28) make 200 s, plus the time of the passes themselves.
    if (k + 1 < kHoldPasses) p.sleep_ms(k < 10 ? 1000 : 10000);
  }
}

namespace {

// The position of an entry in the array is also its index into function_rva and slot of Sdl3Held,
// so the order must match there. `button` picks which saved pointer receives the real function.
struct SdlEntry {
  std::string_view name;
  uint64_t detour;
  bool button;
};

// Both slots as `held` saw them, still reached through the same stubs and still leading to the
// detours. Reads only: SDL3 may be gone, and then the reads fail.
bool sdl3_still_held(HoldPlatform& p, const Sdl3Held& held, std::span<const SdlEntry, 2> entries) {
  if (!held.base) return false;
  auto image = p.memory_image(held.base);
  if (!image) return false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // An empty optional compares unequal to any value, so a stub or slot that cannot be read
    // counts as no longer held.
    if (find_dispatch_slot(*image, held.base, held.function_rva[i]) != held.slot[i]) return false;
    if (p.read_pointer(held.slot[i]) != entries[i].detour) return false;
  }
  return true;
}

}  // namespace

void hold_sdl3(HoldPlatform& p, const LogFn& log, Sdl3Held& held) {
  const SdlEntry entries[] = {
      {"SDL_GetGamepadButton", code_address(&sdl_button_detour), true},
      {"SDL_GetGamepadAxis", code_address(&sdl_axis_detour), false},
  };
  // The usual path once both slots are held: it takes no hold on the module and writes nothing.
  if (sdl3_still_held(p, held, entries)) return;
  // Cleared before the search, so every early return and partial result leaves base at 0 and the
  // next call searches again.
  held = {};

  const uint64_t sdl = p.hold_loaded_module("SDL3.dll");
  if (!sdl) return;
  Sdl3Held seen{.base = sdl};
  std::size_t ours = 0;
  std::vector<std::string_view> rewritten;
  if (auto image = p.memory_image(sdl)) {
    for (std::size_t i = 0; i < std::size(entries); ++i) {
      const SdlEntry& e = entries[i];
      std::optional<uint32_t> rva = find_export(*image, e.name);
      if (!rva) continue;
      std::optional<uint64_t> slot = find_dispatch_slot(*image, sdl, *rva);
      if (!slot) continue;
      std::optional<uint64_t> target = p.read_pointer(*slot);
      if (!target) continue;
      seen.function_rva[i] = *rva;
      seen.slot[i] = *slot;
      // Already redirected, so it counts as held but is neither saved nor logged. Saving it would
      // make the detour its own target and have it call itself without end.
      if (*target == e.detour) {
        ++ours;
        continue;
      }
      MemoryFacts facts = p.query_memory(*target);
      // A slot that already leads out of SDL3 is ours from an earlier call, or another mod's.
      if (facts.allocation_base != sdl || !live_code(facts)) continue;
      // Saved before the swap, since a game thread may call through the slot at once.
      if (e.button) {
        save_sdl_button(code_at<SdlButtonFn>(*target));
      } else {
        save_sdl_axis(code_at<SdlAxisFn>(*target));
      }
      std::optional<uint64_t> old = p.swap_slot(*slot, e.detour);
      if (!old) continue;
      // The slot changed after it was read, so the newer value is put back and the entry is not
      // counted.
      if (*old != *target) {
        p.swap_slot(*slot, *old);
        continue;
      }
      rewritten.push_back(e.name);
      ++ours;
    }
  }
  p.release_module(sdl);
  // The record is kept only when both entries count. With one of two it stays empty, and the next
  // call repeats the full search.
  if (ours == std::size(entries)) held = seen;
  if (!rewritten.empty()) say(log, format(std::string(kHeldLine) + " in SDL3.dll", joined(rewritten)));
}

}  // namespace ach
