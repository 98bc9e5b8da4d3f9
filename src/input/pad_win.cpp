// Pads on Windows: XInput read on demand by the runtime thread; PlayStation pads, which XInput does
// not serve, found through SetupAPI and read as HID devices, one blocking reader thread per pad.
#include <windows.h>
// MinGW's HID header declares its functions without C linkage.
extern "C" {
#include <hidsdi.h>
#include <hidpi.h>
}
#include <setupapi.h>

#include <cstddef>
#include <cwchar>
#include <utility>

#include "base/detached.h"
#include "base/system_error.h"
#include "input/pad_input_win.h"
#include "input/xinput_state.h"

namespace ach {

// State behind open_pads and poll_pads. The registry of PlayStation pads is held by shared_ptr
// because the finder thread keeps its own reference to it and never ends, so the registry must be
// able to outlive this object.
class PadInput {
 public:
  using GetStateFn = DWORD(WINAPI*)(DWORD user, XInputPadState* state);

  explicit PadInput(PadClock::time_point created) : users(created) {}

  // Stays null when the DLL or its export is not found; poll_pads then reports XInput as
  // unavailable.
  GetStateFn get_state = nullptr;
  XInputUsers users;
  std::shared_ptr<PlayStationPads> pads = std::make_shared<PlayStationPads>();
};

namespace {

// Owns the handle from construction on and closes it when destroyed.
class WinHidDevice final : public HidDevice {
 public:
  explicit WinHidDevice(HANDLE h) : h_(h) {}
  ~WinHidDevice() override { CloseHandle(h_); }

  std::optional<HidAttributes> attributes() override {
    HIDD_ATTRIBUTES a{};
    a.Size = sizeof a;
    if (!HidD_GetAttributes(h_, &a)) return std::nullopt;
    return HidAttributes{a.VendorID, a.ProductID};
  }

  // The preparsed data is freed before the result is looked at, so a failed HidP_GetCaps does not
  // leak it. A length of 0 counts as failure, as such a device sends no input reports.
  std::optional<std::size_t> input_report_length() override {
    PHIDP_PREPARSED_DATA data = nullptr;
    if (!HidD_GetPreparsedData(h_, &data)) return std::nullopt;
    HIDP_CAPS caps{};
    const bool ok = HidP_GetCaps(data, &caps) == HIDP_STATUS_SUCCESS;
    HidD_FreePreparsedData(data);
    if (!ok || caps.InputReportByteLength == 0) return std::nullopt;
    return static_cast<std::size_t>(caps.InputReportByteLength);
  }

  // The handle is opened without the overlapped flag, so this blocks until a report arrives or the
  // read fails. The error code is taken at once, because a later system call on this thread may
  // overwrite it.
  std::optional<std::size_t> read_report(std::span<uint8_t> buf) override {
    DWORD got = 0;
    if (!ReadFile(h_, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr)) {
      error_ = GetLastError();
      return std::nullopt;
    }
    return static_cast<std::size_t>(got);
  }

  std::string read_error_text() override { return error_ ? system_error_text(error_) : std::string(); }

 private:
  HANDLE h_;
  DWORD error_ = 0;
};

class WinHidSystem final : public HidSystem {
 public:
  // Nothing means the listing itself failed; an empty vector means that no device is present. A
  // device whose path can't be read is skipped and the rest are still listed.
  std::optional<std::vector<std::u16string>> present_paths() override {
    GUID hid{};
    HidD_GetHidGuid(&hid);
    HDEVINFO set = SetupDiGetClassDevsW(&hid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::vector<std::u16string>> out;
    // Growing the vector may throw; catching it here lets the device set below be destroyed on
    // every path.
    try {
      out.emplace();
      // The detail record: its size field, then the path. 2048 bytes hold any path the finder takes.
      alignas(8) unsigned char buffer[2048];
      auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer);
      constexpr std::size_t path_room = (sizeof buffer - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)) /
                                        sizeof(wchar_t);
      for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA iface{};
        iface.cbSize = sizeof iface;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &hid, index, &iface)) break;
        // This is the size of the declared struct, not of the buffer, whose size goes in as an
        // argument; the call fails with any other value.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!SetupDiGetDeviceInterfaceDetailW(set, &iface, detail, sizeof buffer, nullptr, nullptr)) continue;
        std::size_t n = wcsnlen(detail->DevicePath, path_room);
        if (n == path_room) continue;  // no terminator inside the buffer: not a path to trust
        out->emplace_back(reinterpret_cast<const char16_t*>(detail->DevicePath), n);
      }
    } catch (...) {
      out.reset();
    }
    SetupDiDestroyDeviceInfoList(set);
    return out;
  }

  std::unique_ptr<HidDevice> open(const std::u16string& path) override {
    std::wstring wide(path.begin(), path.end());
    // Sharing read and write lets other programs keep the pad open at the same time.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    // Until the device object exists nothing owns the handle, so a failed allocation has to close
    // it here.
    try {
      return std::make_unique<WinHidDevice>(h);
    } catch (...) {
      CloseHandle(h);
      return nullptr;
    }
  }

  bool start_thread(std::function<void()> body) override { return start_detached(std::move(body)); }
};

}  // namespace

std::unique_ptr<HidSystem> make_hid_system() { return std::make_unique<WinHidSystem>(); }

std::shared_ptr<PadInput> open_pads(LogFn log) {
  auto input = std::make_shared<PadInput>(PadClock::now());
  // The library is never unloaded, so the function pointer stays valid for the rest of the
  // process.
  if (HMODULE xinput = LoadLibraryW(L"xinput1_4.dll")) {
    input->get_state = reinterpret_cast<PadInput::GetStateFn>(
        reinterpret_cast<void*>(GetProcAddress(xinput, "XInputGetState")));
  }
  // The finder lives as long as the process; it shares the registry, not the runtime's PadInput.
  std::shared_ptr<PlayStationPads> pads = input->pads;
  // Without a finder, PlayStation pads stay unseen; XInput pads still work.
  start_detached([pads, log = std::move(log)] {
    std::unique_ptr<HidSystem> system = make_hid_system();
    // The first pass runs at once; the period is slept between the end of one pass and the start
    // of the next.
    for (;;) {
      run_pad_finder_pass(*pads, *system, log, PadClock::now());
      Sleep(static_cast<DWORD>(std::chrono::milliseconds(kPadFinderPeriod).count()));
    }
  });
  return input;
}

// The lambda does not test the pointer itself, so it may run only when the flag passed before it
// is true. It returns false for a user slot without a pad and leaves the buttons untouched.
PadPoll poll_pads(PadInput& input, PadClock::time_point now) noexcept {
  PadInput::GetStateFn get_state = input.get_state;
  return poll_pad_devices(input.users, *input.pads, now, get_state != nullptr,
                          [get_state](uint32_t user, PadButtons& buttons) {
                            XInputPadState state{};
                            if (get_state(user, &state) != ERROR_SUCCESS) return false;
                            buttons = state.buttons;
                            return true;
                          });
}

}  // namespace ach
