#pragma once
// Pad devices: the schedule of XInput reads, the registry of PlayStation pads shared by the finder,
// the readers and the runtime thread, one finder pass over the HID devices and one reader's loop.
// The system calls sit behind small seams (pad_win.cpp implements them) so that all of this runs
// in native tests with fakes.
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/log.h"
#include "input/chord.h"

namespace ach {

using PadClock = std::chrono::steady_clock;

// What the runtime thread gets from the pads on one pass: the XInput pads' buttons, and the OR of
// the PlayStation pads' state words (buttons in the low 16 bits, kPadAlive while one is connected).
struct PadPoll {
  PadButtons xinput = 0;
  uint32_t playstation = 0;
};

// ---- XInput -----------------------------------------------------------------------------------

inline constexpr int kXInputUsers = 4;
// How often absent user indices are asked again.
inline constexpr auto kXInputRescan = std::chrono::seconds(2);

// Which XInput user indices are asked on a pass. Connected ones every pass; absent ones only on a
// rescan more than 2 s after the last, so a machine without pads makes no XInput call on most
// passes. Every index counts as connected until first asked.
class XInputUsers {
 public:
  explicit XInputUsers(PadClock::time_point created) : last_scan_(created) {}

  // `ask(user, buttons)` reads one user index: true with its buttons on success.
  template <typename Ask>
  PadButtons poll(PadClock::time_point now, Ask&& ask) {
    const bool rescan = now - last_scan_ > kXInputRescan;
    if (rescan) last_scan_ = now;
    PadButtons out = 0;
    for (int user = 0; user < kXInputUsers; ++user) {
      if (!rescan && !connected_[static_cast<std::size_t>(user)]) continue;
      PadButtons buttons = 0;
      const bool ok = ask(static_cast<uint32_t>(user), buttons);
      connected_[static_cast<std::size_t>(user)] = ok;
      if (ok) out |= buttons;
    }
    return out;
  }

  bool connected(int user) const { return connected_[static_cast<std::size_t>(user)]; }

 private:
  std::array<bool, kXInputUsers> connected_{true, true, true, true};
  PadClock::time_point last_scan_;
};

// ---- PlayStation pads -------------------------------------------------------------------------

// Set in a pad's state word while its reader runs.
inline constexpr uint32_t kPadAlive = 0x10000;
// Device paths longer than this are not pads the finder takes.
inline constexpr std::size_t kMaxPadPathUnits = 1022;
inline constexpr std::size_t kMaxReportBytes = 128;
inline constexpr auto kPadFinderPeriod = std::chrono::seconds(2);

// One pad, shared by the registry and its reader. The reader alone writes `state`, always whole.
struct PlayStationPad {
  std::atomic<uint32_t> state{kPadAlive};
};

// Device path -> pad. The lock is held only for short lookups and updates, never while a device
// is opened or read.
class PlayStationPads {
 public:
  // OR of every registered pad's state word; 0 when the lock cannot be taken.
  uint32_t states() const noexcept;
  // Drops the pads whose reader has ended, so that a pad plugged in again is found anew.
  void remove_dead() noexcept;
  bool contains(const std::u16string& path) const noexcept;
  // False when the lock cannot be taken or memory runs out (the pad is then not registered).
  bool insert(const std::u16string& path, std::shared_ptr<PlayStationPad> pad) noexcept;
  std::size_t size() const noexcept;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::u16string, std::shared_ptr<PlayStationPad>> pads_;
};

struct HidAttributes {
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
};

// One open HID device; destroying it closes the device.
class HidDevice {
 public:
  virtual ~HidDevice() = default;
  virtual std::optional<HidAttributes> attributes() = 0;
  // Blocks until one input report arrives; its length (at most buf.size()), or nothing when the
  // read fails (the device went away).
  virtual std::optional<std::size_t> read_report(std::span<uint8_t> buf) = 0;
};

// The system's HID devices, as the finder sees them.
class HidSystem {
 public:
  virtual ~HidSystem() = default;
  // Paths of the present HID device interfaces, in order; nothing when the list cannot be opened.
  virtual std::optional<std::vector<std::u16string>> present_paths() = 0;
  // Opens a device for reading and writing, shared; nothing on failure.
  virtual std::unique_ptr<HidDevice> open(const std::u16string& path) = 0;
  // Starts a detached thread; false when the system refuses one.
  virtual bool start_thread(std::function<void()> body) = 0;
};

// One pass's pad state: the XInput users due on this pass through `ask` (when there is an XInput
// to ask), and the registered PlayStation pads' state words.
template <typename Ask>
PadPoll poll_pad_devices(XInputUsers& users, const PlayStationPads& pads, PadClock::time_point now, bool xinput,
                         Ask&& ask) noexcept {
  PadPoll out;
  if (xinput) out.xinput = users.poll(now, ask);
  out.playstation = pads.states();
  return out;
}

// One reader's whole life: reads reports until a read fails, keeping `pad.state` at kPadAlive plus
// the last recognised buttons; then marks the pad dead, closes the device and logs
// "PlayStation pad gone".
void run_pad_reader(PlayStationPad& pad, std::unique_ptr<HidDevice> device, uint16_t product_id,
                    const LogFn& log) noexcept;

// One pass of the finder: drops dead pads, then opens every present device not registered yet,
// keeps the accepted PlayStation pads (logging each) and starts a reader for each.
void run_pad_finder_pass(PlayStationPads& pads, HidSystem& system, const LogFn& log) noexcept;

}  // namespace ach
