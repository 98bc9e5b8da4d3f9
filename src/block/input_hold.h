#pragma once
// The game input hold: the start-up step and the module passes of the input hold thread, and the
// SDL3 step the runtime thread runs with every game window search. The system sits behind
// HoldPlatform (input_hold_win.cpp over this process; a fake in tests).
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "base/log.h"
#include "block/dispatch_slot.h"
#include "hook/hook_search.h"

namespace ach {

class HoldPlatform : public ProcessMemory {
 public:
  // The module that holds this code.
  virtual uint64_t own_module() = 0;
  // Loads a library by name or full path; its base, or 0.
  virtual uint64_t load_library(const std::string& name) = 0;
  // An export of a loaded module by name or ordinal; 0 when missing.
  virtual uint64_t function(uint64_t module, const char* name) = 0;
  virtual uint64_t function_by_ordinal(uint64_t module, uint16_t ordinal) = 0;
  virtual std::optional<std::string> env(const char* name) = 0;
  virtual bool write_inline_jump(uint64_t target, uint64_t detour) = 0;
  // A loaded module by name, kept loaded until released; 0 when it is not loaded.
  virtual uint64_t hold_loaded_module(const char* name) = 0;
  // Keeps a module of the enumeration loaded while its slots are read and written; false when it
  // is already gone.
  virtual bool hold_module(uint64_t base) = 0;
  virtual void release_module(uint64_t base) = 0;
  virtual void sleep_ms(uint32_t ms) = 0;
};

// What the start-up step redirected inline.
struct InlineHold {
  bool keyboard = false;
  bool xinput = false;
};

inline constexpr int kHoldPasses = 30;

// Saves the real keyboard state and the extended XInput read, and writes the inline jumps over
// GetAsyncKeyState and XInputGetState where their prologue allows; logs what was held.
InlineHold hold_inline(HoldPlatform& p, const LogFn& log);

// The module passes: import slots of the game's modules for XInputGetState (xinput1_4 only when it
// is not held inline, xinput1_3, xinput9_1_0) and GetAsyncKeyState (only when not held inline).
class ModulePasses {
 public:
  ModulePasses(HoldPlatform& p, LogFn log, uint64_t own_module, InlineHold inline_hold)
      : p_(p), log_(std::move(log)), own_(own_module), inline_(inline_hold) {}
  void run_pass();
  const std::set<uint64_t>& hooked_modules() const { return hooked_; }

 private:
  bool rewrite_slot(uint64_t slot, std::string_view name, uint64_t detour, bool keyboard);

  // A loaded image told apart from one loaded later at the same base: its header's size and link
  // time. The import directory too, so that an image that sets up its import table itself once
  // running is read again.
  struct ImageStamp {
    uint32_t size = 0;
    uint32_t time = 0;
    DataDirectory imports;
    bool operator==(const ImageStamp&) const = default;
  };
  // Nothing when the headers cannot be read.
  static std::optional<ImageStamp> stamp_of(const ImageReader& image);

  HoldPlatform& p_;
  LogFn log_;
  uint64_t own_;
  InlineHold inline_;
  std::set<uint64_t> hooked_;
  // Modules whose whole import table names none of the input libraries: by base, passed over
  // while the image there keeps its stamp.
  std::map<uint64_t, ImageStamp> without_input_imports_;
};

// The input hold thread's whole work: the start-up step, then 30 module passes, 1 s apart for the
// first ten and 10 s apart after that.
void run_input_hold(HoldPlatform& p, const LogFn& log);

// Where SDL3's two dispatch slots were last seen leading to the detours. While both still do, the
// next call checks just them instead of looking for SDL3 in the module list and walking its
// exports; once either does not (the game or another mod wrote it, SDL3 went or came back), the
// call works as the first one did. `base` is 0 until both are held.
struct Sdl3Held {
  uint64_t base = 0;
  uint32_t function_rva[2] = {0, 0};  // SDL_GetGamepadButton, SDL_GetGamepadAxis
  uint64_t slot[2] = {0, 0};
};

// Redirects SDL3's dispatch slots of SDL_GetGamepadButton and SDL_GetGamepadAxis when SDL3 is
// loaded and they still lead into it. Cheap when SDL3 is absent or already held; `held` is the
// caller's record across calls.
void hold_sdl3(HoldPlatform& p, const LogFn& log, Sdl3Held& held);

}  // namespace ach
