#pragma once
// The runtime thread's pad input on Windows: XInput through "xinput1_4.dll" loaded by name, and
// the PlayStation pads found and read as HID devices by their own threads.
#include <memory>

#include "base/log.h"
#include "input/pad_devices.h"

namespace ach {

class PadInput;

// Loads XInput (either step may fail: XInput pads then give nothing), creates the empty registry
// and starts the finder thread. Called once, by the runtime thread.
std::shared_ptr<PadInput> open_pads(LogFn log);

// The system's HID devices: SetupAPI for the list, the device files for reading.
std::unique_ptr<HidSystem> make_hid_system();

// One pass's pad state; runtime thread only.
PadPoll poll_pads(PadInput& input, PadClock::time_point now) noexcept;

}  // namespace ach
