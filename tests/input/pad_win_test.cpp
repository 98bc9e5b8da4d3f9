// The pad devices over this system: the finder over SetupAPI's HID list (no PlayStation pad here),
// and one reader's blocking reads over a device that is a named pipe the test writes reports into
// and then takes away mid-read.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "input/pad_input_win.h"

namespace ach {
namespace {

TEST(PadDevicesOnWindows, FinderPassOverTheSystemsHidList) {
  PlayStationPads pads;
  std::unique_ptr<HidSystem> system = make_hid_system();
  std::vector<std::string> logs;
  run_pad_finder_pass(pads, *system, [&](std::string_view s) { logs.emplace_back(s); });
  run_pad_finder_pass(pads, *system, [&](std::string_view s) { logs.emplace_back(s); });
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

TEST(PadDevicesOnWindows, ReaderFollowsReportsAndEndsWhenTheDeviceGoesAway) {
  const std::wstring wide = L"\\\\.\\pipe\\ach-pad-test-" + std::to_wstring(GetCurrentProcessId());
  HANDLE server = CreateNamedPipeW(wide.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                                   1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  std::unique_ptr<HidSystem> system = make_hid_system();
  std::unique_ptr<HidDevice> device = system->open(std::u16string(wide.begin(), wide.end()));
  ASSERT_NE(device, nullptr);
  ConnectNamedPipe(server, nullptr);  // already connected by the open above
  // Not a HID device: its attributes cannot be read, so the finder would pass it over.
  EXPECT_FALSE(device->attributes().has_value());

  PlayStationPad pad;
  std::vector<std::string> logs;
  std::thread reader([&] {
    run_pad_reader(pad, std::move(device), 0x0CE6, [&](std::string_view s) { logs.emplace_back(s); });
  });
  auto send = [&](std::vector<uint8_t> r) {
    DWORD wrote = 0;
    ASSERT_TRUE(WriteFile(server, r.data(), static_cast<DWORD>(r.size()), &wrote, nullptr));
  };
  std::vector<uint8_t> usb(64, 0);
  usb[0] = 0x01;
  usb[8] = 0x28;  // hat centred, cross
  usb[9] = 0x02;  // R1
  send(usb);
  EXPECT_TRUE(wait_for(pad, kPadAlive | pad::A | pad::RB));
  std::vector<uint8_t> bluetooth(78, 0);
  bluetooth[0] = 0x31;
  bluetooth[9] = 0x03;  // hat south-east
  bluetooth[11] = 0x01;  // PS
  send(bluetooth);
  EXPECT_TRUE(wait_for(pad, kPadAlive | pad::Down | pad::Right | pad::Guide));
  send({0x31, 0, 0});  // too short: the state stays
  Sleep(50);
  EXPECT_EQ(pad.state.load(), kPadAlive | pad::Down | pad::Right | pad::Guide);

  // Unplugged while the reader waits in its read.
  Sleep(50);
  DisconnectNamedPipe(server);
  CloseHandle(server);
  reader.join();
  EXPECT_EQ(pad.state.load(), 0u);
  EXPECT_EQ(logs, std::vector<std::string>{"PlayStation pad gone"});
}

}  // namespace
}  // namespace ach
