#pragma once
// PlayStation pads as HID devices: which devices are taken, and how one input report turns into
// the common pad button set. Both report layouts of the older and the newer model are read; sticks,
// triggers and motion data are not.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "input/chord.h"

namespace ach {

inline constexpr uint16_t kSonyVendorId = 0x054C;
// The newer model's input report length over Bluetooth.
inline constexpr std::size_t kNewerBluetoothReportBytes = 78;

// Vendor 0x054C with one of the four pad products.
bool accepted_playstation_device(uint16_t vendor_id, uint16_t product_id);
// The newer model (0x0CE6, 0x0DF2), whose reports put the buttons further in.
bool newer_playstation_model(uint16_t product_id);

// The hat switch's value (low 4 bits of the first button byte): 0 north, then clockwise in
// eighths; 8 and above is centred.
PadButtons hat_buttons(uint8_t hat);

// The buttons of one input report (byte 0 the report id), or nothing for a report this product
// does not send buttons in, or one too short to hold them. Reads nothing beyond `report`.
std::optional<PadButtons> decode_playstation_report(uint16_t product_id, std::span<const uint8_t> report);

// "PlayStation pad found (054c:0ce6)".
std::string pad_found_message(uint16_t vendor_id, uint16_t product_id);

}  // namespace ach
