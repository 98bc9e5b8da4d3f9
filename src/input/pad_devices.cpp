#include "input/pad_devices.h"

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

void PlayStationPads::remove_dead() noexcept {
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(pads_, [](const auto& entry) {
      return (entry.second->state.load(std::memory_order_relaxed) & kPadAlive) == 0;
    });
  } catch (...) {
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
  std::array<uint8_t, kMaxReportBytes> report{};
  try {
    while (device) {
      std::optional<std::size_t> got = device->read_report(report);
      if (!got) break;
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
    if (log) log("PlayStation pad gone");
  } catch (...) {
  }
}

void run_pad_finder_pass(PlayStationPads& pads, HidSystem& system, const LogFn& log) noexcept {
  try {
    pads.remove_dead();
    std::optional<std::vector<std::u16string>> paths = system.present_paths();
    if (!paths) return;
    for (const std::u16string& path : *paths) {
      if (path.empty() || path.size() > kMaxPadPathUnits) continue;
      if (pads.contains(path)) continue;
      std::unique_ptr<HidDevice> device = system.open(path);
      if (!device) continue;
      std::optional<HidAttributes> attrs = device->attributes();
      // Anything else is closed here and asked again on the next pass.
      if (!attrs || !accepted_playstation_device(attrs->vendor_id, attrs->product_id)) continue;
      if (log) log(pad_found_message(attrs->vendor_id, attrs->product_id));

      auto pad = std::make_shared<PlayStationPad>();
      if (!pads.insert(path, pad)) continue;
      const uint16_t product = attrs->product_id;
      // The device moves into the thread through a shared owner, as std::function wants a copyable body.
      auto owned = std::make_shared<std::unique_ptr<HidDevice>>(std::move(device));
      bool started = system.start_thread([pad, owned, product, log] {
        run_pad_reader(*pad, std::move(*owned), product, log);
      });
      if (!started) {
        // No reader: the pad is dead at once and tried again on a later pass.
        pad->state.store(0, std::memory_order_relaxed);
        owned->reset();
      }
    }
  } catch (...) {
    // Out of memory in a pass: the next pass starts over.
  }
}

}  // namespace ach
