#include "input/pad_report.h"

namespace ach {

bool newer_playstation_model(uint16_t product_id) { return product_id == 0x0CE6 || product_id == 0x0DF2; }

bool accepted_playstation_device(uint16_t vendor_id, uint16_t product_id) {
  if (vendor_id != kSonyVendorId) return false;
  return product_id == 0x05C4 || product_id == 0x09CC || newer_playstation_model(product_id);
}

PadButtons hat_buttons(uint8_t hat) {
  static constexpr PadButtons by_eighth[8] = {
      pad::Up,   pad::Up | pad::Right,  pad::Right, pad::Down | pad::Right,
      pad::Down, pad::Down | pad::Left, pad::Left,  pad::Up | pad::Left,
  };
  return hat < 8 ? by_eighth[hat] : PadButtons{0};
}

std::optional<PadButtons> decode_playstation_report(uint16_t product_id, std::span<const uint8_t> report) {
  if (report.empty()) return std::nullopt;
  const bool newer = newer_playstation_model(product_id);
  std::size_t d = 0;
  switch (report[0]) {
    case 0x01:
      // The newer model's full USB report is 64 bytes; its short Bluetooth form keeps the old layout.
      // Over Bluetooth the device's reports are 78 bytes long (0x31), and Windows hands every report
      // in a buffer of that length, the short one padded with zeros: 78 bytes is the short form.
      d = newer && report.size() >= 64 && report.size() != kNewerBluetoothReportBytes ? 8 : 5;
      break;
    case 0x11:
      d = 7;
      break;
    case 0x31:
      if (!newer) return std::nullopt;
      d = 9;
      break;
    default:
      return std::nullopt;
  }
  if (report.size() < d + 3) return std::nullopt;
  const uint8_t b0 = report[d], b1 = report[d + 1], b2 = report[d + 2];

  PadButtons out = hat_buttons(b0 & 0x0F);
  if (b0 & 0x10) out |= pad::X;
  if (b0 & 0x20) out |= pad::A;
  if (b0 & 0x40) out |= pad::B;
  if (b0 & 0x80) out |= pad::Y;
  if (b1 & 0x01) out |= pad::LB;
  if (b1 & 0x02) out |= pad::RB;
  if (b1 & 0x10) out |= pad::View;
  if (b1 & 0x20) out |= pad::Menu;
  if (b1 & 0x40) out |= pad::L3;
  if (b1 & 0x80) out |= pad::R3;
  if (b2 & 0x01) out |= pad::Guide;
  if (b2 & 0x02) out |= pad::Touchpad;
  return out;
}

std::string pad_found_message(uint16_t vendor_id, uint16_t product_id) {
  static constexpr char digits[] = "0123456789abcdef";
  auto hex4 = [](uint16_t v) {
    std::string s(4, '0');
    // Fills from the last digit back, keeping leading zeros: 0x54C gives "054c".
    for (int i = 3; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = digits[v & 0xF];
    return s;
  };
  return "PlayStation pad found (" + hex4(vendor_id) + ":" + hex4(product_id) + ")";
}

}  // namespace ach
