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
// The read buffer of a device whose input report length cannot be asked.
inline constexpr std::size_t kMaxReportBytes = 128;
inline constexpr auto kPadFinderPeriod = std::chrono::seconds(2);
// A pad whose very first read fails is not opened again on every finder pass: the first retry
// waits this long, each further failure twice as long, up to the longest pause.
inline constexpr auto kPadFirstRetry = std::chrono::seconds(10);
inline constexpr auto kPadLongestRetry = std::chrono::seconds(60);

// One pad, shared by the registry and its reader. The reader alone writes `state`, always whole.
struct PlayStationPad {
  std::atomic<uint32_t> state{kPadAlive};
  // Set by the reader once a read succeeded: a reader that ends without is a pad that cannot be
  // read at all, which the finder then tries again only after a pause.
  std::atomic<bool> read_any{false};
  // A retry of a pad that could not be read: its failure was logged already, so the reader says
  // nothing unless a read now works (then the pad is logged as found). Set before the reader starts.
  bool quiet = false;
};

// Device path -> pad, and the paths waiting for a retry after their first read failed. The lock is
// held only for short lookups and updates, never while a device is opened or read.
class PlayStationPads {
 public:
  // What the finder does with a present device path.
  enum class PathState : uint8_t {
    New,         // open it; log it when it is a pad
    Registered,  // its reader runs (or the lock was unusable): pass on
    Waiting,     // could not be read, pause not over: pass on
    Retry,       // could not be read, pause over: open it again, quietly
  };

  // OR of every registered pad's state word; 0 when the lock cannot be taken.
  uint32_t states() const noexcept;
  // Drops the pads whose reader has ended, so that a pad plugged in again is found anew. One that
  // never read a report waits for a retry (kPadFirstRetry, doubling up to kPadLongestRetry); one that
  // did is forgotten with its pause.
  void remove_dead(PadClock::time_point now) noexcept;
  bool contains(const std::u16string& path) const noexcept;
  PathState path_state(const std::u16string& path, PadClock::time_point now) const noexcept;
  // False when the lock cannot be taken or memory runs out (the pad is then not registered).
  bool insert(const std::u16string& path, std::shared_ptr<PlayStationPad> pad) noexcept;
  std::size_t size() const noexcept;

 private:
  struct Pause {
    PadClock::time_point until;
    PadClock::duration length;
  };
  mutable std::mutex mutex_;
  std::unordered_map<std::u16string, std::shared_ptr<PlayStationPad>> pads_;
  std::unordered_map<std::u16string, Pause> paused_;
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
  // The length of the device's input reports, report id included (the longest of them when it has
  // several), or nothing when the device cannot say. A read must offer at least this much room.
  virtual std::optional<std::size_t> input_report_length() { return std::nullopt; }
  // Blocks until one input report arrives; its length (at most buf.size()), or nothing when the
  // read fails (the device went away, or the buffer is too small for its reports).
  virtual std::optional<std::size_t> read_report(std::span<uint8_t> buf) = 0;
  // Why the last read failed, in the system's words; empty when it cannot say.
  virtual std::string read_error_text() { return {}; }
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

// One reader's whole life: reads reports, in a buffer of the device's own input report length,
// until a read fails, keeping `pad.state` at kPadAlive plus the last recognised buttons; then marks
// the pad dead, closes the device and logs "PlayStation pad gone". When already the first read
// fails, it logs "PlayStation pad cannot be read: " with the system's reason instead (nothing for
// a quiet retry).
void run_pad_reader(PlayStationPad& pad, std::unique_ptr<HidDevice> device, uint16_t product_id,
                    const LogFn& log) noexcept;

// One pass of the finder: drops dead pads, then opens every present device not registered yet
// (nor pausing after a failed first read), keeps the accepted PlayStation pads (logging each, but
// not a quiet retry) and starts a reader for each.
void run_pad_finder_pass(PlayStationPads& pads, HidSystem& system, const LogFn& log,
                         PadClock::time_point now) noexcept;

}  // namespace ach
