#include "input/pad_devices.h"

#include <algorithm>
#include <array>
#include <utility>

#include "input/pad_report.h"

namespace ach {

uint32_t PlayStationPads::states() const noexcept {
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    uint32_t out = 0;
    for (const auto& [path, pad] : pads_) out |= pad->state.load(std::memory_order_relaxed);
    return out;
  } catch (...) {
    return 0;
  }
}

void PlayStationPads::remove_dead(PadClock::time_point now) noexcept {
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = pads_.begin(); it != pads_.end();) {
      const PlayStationPad& pad = *it->second;
      if ((pad.state.load(std::memory_order_relaxed) & kPadAlive) != 0) {
        ++it;
        continue;
      }
      if (pad.read_any.load(std::memory_order_relaxed)) {
        paused_.erase(it->first);
      } else {
        auto [p, fresh] = paused_.try_emplace(it->first, Pause{now, PadClock::duration(kPadFirstRetry)});
        if (!fresh) p->second.length = std::min<PadClock::duration>(p->second.length * 2, kPadLongestRetry);
        p->second.until = now + p->second.length;
      }
      it = pads_.erase(it);
    }
  } catch (...) {
  }
}

PlayStationPads::PathState PlayStationPads::path_state(const std::u16string& path,
                                                       PadClock::time_point now) const noexcept {
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pads_.find(path) != pads_.end()) return PathState::Registered;
    auto p = paused_.find(path);
    if (p == paused_.end()) return PathState::New;
    return now < p->second.until ? PathState::Waiting : PathState::Retry;
  } catch (...) {
    // Unknown: counts as registered, so nothing is opened twice.
    return PathState::Registered;
  }
}

bool PlayStationPads::contains(const std::u16string& path) const noexcept {
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    return pads_.find(path) != pads_.end();
  } catch (...) {
    // Unknown: counts as registered, so nothing is opened twice.
    return true;
  }
}

bool PlayStationPads::insert(const std::u16string& path, std::shared_ptr<PlayStationPad> pad) noexcept {
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    return pads_.insert_or_assign(path, std::move(pad)).second;
  } catch (...) {
    return false;
  }
}

std::size_t PlayStationPads::size() const noexcept {
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    return pads_.size();
  } catch (...) {
    return 0;
  }
}

void run_pad_reader(PlayStationPad& pad, std::unique_ptr<HidDevice> device, uint16_t product_id,
                    const LogFn& log) noexcept {
  // Set when already the first read failed: the reason, as the system words it.
  std::optional<std::string> unreadable;
  try {
    // A read offering less room than the device's reports fails at once (a Bluetooth pad's reports
    // are several hundred bytes long), so the buffer is the device's own report length.
    std::size_t room = kMaxReportBytes;
    if (device) {
      if (std::optional<std::size_t> declared = device->input_report_length(); declared && *declared > 0)
        room = *declared;
    }
    std::vector<uint8_t> report(room);
    while (device) {
      std::optional<std::size_t> got = device->read_report(report);
      if (!got) {
        if (!pad.read_any.load(std::memory_order_relaxed)) unreadable = device->read_error_text();
        break;
      }
      if (!pad.read_any.load(std::memory_order_relaxed)) {
        pad.read_any.store(true, std::memory_order_relaxed);
        if (pad.quiet && log) log(pad_found_message(kSonyVendorId, product_id));
      }
      std::size_t length = *got < report.size() ? *got : report.size();
      if (auto buttons = decode_playstation_report(product_id, std::span<const uint8_t>(report.data(), length))) {
        pad.state.store(kPadAlive | *buttons, std::memory_order_relaxed);
      }
    }
  } catch (...) {
    // A device that throws is gone like one whose read fails.
  }
  pad.state.store(0, std::memory_order_relaxed);
  device.reset();
  try {
    if (!log) return;
    if (!unreadable) {
      log("PlayStation pad gone");
    } else if (!pad.quiet) {
      log("PlayStation pad cannot be read: " + (unreadable->empty() ? std::string("no reason given") : *unreadable));
    }
  } catch (...) {
  }
}

void run_pad_finder_pass(PlayStationPads& pads, HidSystem& system, const LogFn& log,
                         PadClock::time_point now) noexcept {
  try {
    pads.remove_dead(now);
    std::optional<std::vector<std::u16string>> paths = system.present_paths();
    if (!paths) return;
    for (const std::u16string& path : *paths) {
      if (path.empty() || path.size() > kMaxPadPathUnits) continue;
      const PlayStationPads::PathState seen = pads.path_state(path, now);
      if (seen == PlayStationPads::PathState::Registered || seen == PlayStationPads::PathState::Waiting) continue;
      const bool retry = seen == PlayStationPads::PathState::Retry;
      std::unique_ptr<HidDevice> device = system.open(path);
      if (!device) continue;
      std::optional<HidAttributes> attrs = device->attributes();
      // Anything else is closed here and asked again on the next pass.
      if (!attrs || !accepted_playstation_device(attrs->vendor_id, attrs->product_id)) continue;
      if (log && !retry) log(pad_found_message(attrs->vendor_id, attrs->product_id));

      auto pad = std::make_shared<PlayStationPad>();
      pad->quiet = retry;
      if (!pads.insert(path, pad)) continue;
      const uint16_t product = attrs->product_id;
      // The device moves into the thread through a shared owner, as std::function wants a copyable body.
      auto owned = std::make_shared<std::unique_ptr<HidDevice>>(std::move(device));
      bool started = system.start_thread([pad, owned, product, log] {
        run_pad_reader(*pad, std::move(*owned), product, log);
      });
      if (!started) {
        // No reader: the pad is dead at once and tried again on the next pass (not a pad that
        // cannot be read, so no pause).
        pad->read_any.store(true, std::memory_order_relaxed);
        pad->state.store(0, std::memory_order_relaxed);
        owned->reset();
      }
    }
  } catch (...) {
    // Out of memory in a pass: the next pass starts over.
  }
}

}  // namespace ach
