// The pad devices over this system: the finder over SetupAPI's HID list (no PlayStation pad here),
// and one reader's blocking reads over a named pipe the test writes reports into and then takes
// away mid-read, behind the stand-in that makes it read as a HID handle does.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "input/pad_input_win.h"
#include "../../tools/standin/hid_pipe_standin.h"

namespace ach {
namespace {

TEST(PadDevicesOnWindows, FinderPassOverTheSystemsHidList) {
  PlayStationPads pads;
  std::unique_ptr<HidSystem> system = make_hid_system();
  std::vector<std::string> logs;
  run_pad_finder_pass(pads, *system, [&](std::string_view s) { logs.emplace_back(s); }, PadClock::now());
  run_pad_finder_pass(pads, *system, [&](std::string_view s) { logs.emplace_back(s); }, PadClock::now());
  // Whatever the list holds here, nothing in it is a PlayStation pad.
  EXPECT_EQ(pads.size(), 0u);
  EXPECT_TRUE(logs.empty());
}

bool wait_for(const PlayStationPad& pad, uint32_t state) {
  for (int i = 0; i < 400; ++i) {
    if (pad.state.load() == state) return true;
    Sleep(5);
  }
  return false;
}

// A pipe the test writes reports into, and the system's device opened over it.
struct PadPipe {
  HANDLE server = INVALID_HANDLE_VALUE;
  std::unique_ptr<HidDevice> device;

  explicit PadPipe(const wchar_t* name) {
    const std::wstring wide =
        std::wstring(L"\\\\.\\pipe\\ach-pad-test-") + name + L"-" + std::to_wstring(GetCurrentProcessId());
    server = CreateNamedPipeW(wide.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                              1, 4096, 4096, 0, nullptr);
    if (server == INVALID_HANDLE_VALUE) return;
    device = make_hid_system()->open(std::u16string(wide.begin(), wide.end()));
    ConnectNamedPipe(server, nullptr);  // already connected by the open above
  }
  ~PadPipe() { unplug(); }
  void send(const std::vector<uint8_t>& r) {
    DWORD wrote = 0;
    EXPECT_TRUE(WriteFile(server, r.data(), static_cast<DWORD>(r.size()), &wrote, nullptr));
  }
  void unplug() {
    if (server == INVALID_HANDLE_VALUE) return;
    DisconnectNamedPipe(server);
    CloseHandle(server);
    server = INVALID_HANDLE_VALUE;
  }
};

TEST(PadDevicesOnWindows, ReaderFollowsReportsAndEndsWhenTheDeviceGoesAway) {
  PadPipe pipe(L"ds5");
  ASSERT_NE(pipe.device, nullptr);
  // Not a HID device: neither its attributes nor its report length can be read, so the finder
  // would pass it over.
  EXPECT_FALSE(pipe.device->attributes().has_value());
  EXPECT_FALSE(pipe.device->input_report_length().has_value());

  // A DualSense over Bluetooth: reports of 78 bytes.
  PlayStationPad pad;
  std::vector<std::string> logs;
  std::thread reader([&, device = std::make_unique<HidPipeStandin>(std::move(pipe.device), 78)]() mutable {
    run_pad_reader(pad, std::move(device), 0x0CE6, [&](std::string_view s) { logs.emplace_back(s); });
  });
  std::vector<uint8_t> full(78, 0);
  full[0] = 0x31;
  full[9] = 0x03;   // hat south-east
  full[11] = 0x01;  // PS
  pipe.send(full);
  EXPECT_TRUE(wait_for(pad, kPadAlive | pad::Down | pad::Right | pad::Guide));
  // The short report, which arrives padded to 78 bytes.
  std::vector<uint8_t> short_form(10, 0);
  short_form[0] = 0x01;
  short_form[5] = 0x28;  // hat centred, cross
  short_form[6] = 0x02;  // R1
  pipe.send(short_form);
  EXPECT_TRUE(wait_for(pad, kPadAlive | pad::A | pad::RB));

  // Unplugged while the reader waits in its read.
  Sleep(50);
  pipe.unplug();
  reader.join();
  EXPECT_EQ(pad.state.load(), 0u);
  EXPECT_EQ(logs, std::vector<std::string>{"PlayStation pad gone"});
}

// A DualShock 4 over Bluetooth declares 547-byte reports: a read of 128 bytes fails at once, as it
// did for the reader before it asked the device; the reader's own reads take the whole report.
TEST(PadDevicesOnWindows, BluetoothSizedReportsAreRead) {
  PadPipe pipe(L"ds4");
  ASSERT_NE(pipe.device, nullptr);
  HidPipeStandin device(std::move(pipe.device), 547);
  std::vector<uint8_t> small(128);
  EXPECT_FALSE(device.read_report(small).has_value());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
  EXPECT_NE(device.read_error_text().find("(os error 1784)"), std::string::npos) << device.read_error_text();

  PlayStationPad pad;
  std::vector<std::string> logs;
  auto owned = std::make_unique<HidPipeStandin>(std::move(device));
  std::thread reader([&, d = std::move(owned)]() mutable {
    run_pad_reader(pad, std::move(d), 0x09CC, [&](std::string_view s) { logs.emplace_back(s); });
  });
  std::vector<uint8_t> report(547, 0);
  report[0] = 0x11;
  report[7] = 0x84;  // hat south, triangle
  report[8] = 0x20;  // options
  pipe.send(report);
  EXPECT_TRUE(wait_for(pad, kPadAlive | pad::Down | pad::Y | pad::Menu));
  pipe.unplug();
  reader.join();
  EXPECT_EQ(logs, std::vector<std::string>{"PlayStation pad gone"});
}

// A device whose very first read fails: the reader says why, in the system's words.
TEST(PadDevicesOnWindows, AFirstReadThatFailsIsLoggedWithTheSystemsReason) {
  PadPipe pipe(L"dead");
  ASSERT_NE(pipe.device, nullptr);
  pipe.unplug();
  PlayStationPad pad;
  std::vector<std::string> logs;
  run_pad_reader(pad, std::make_unique<HidPipeStandin>(std::move(pipe.device), 64), 0x0CE6,
                 [&](std::string_view s) { logs.emplace_back(s); });
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].rfind("PlayStation pad cannot be read: ", 0), 0u) << logs[0];
  EXPECT_NE(logs[0].find("(os error "), std::string::npos) << logs[0];
  EXPECT_FALSE(pad.read_any.load());
}

}  // namespace
}  // namespace ach
