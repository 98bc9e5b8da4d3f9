#include "input/pad_devices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace ach {
namespace {

using namespace std::chrono_literals;

TEST(XInputSchedule, AbsentUsersAskedEveryTwoSecondsConnectedOnesEveryPass) {
  const PadClock::time_point t0{std::chrono::hours(5)};
  XInputUsers users(t0);
  std::map<uint32_t, PadButtons> present{{0, pad::A}, {2, pad::LB | pad::Down}};
  std::vector<uint32_t> asked;
  auto ask = [&](uint32_t user, PadButtons& b) {
    asked.push_back(user);
    auto it = present.find(user);
    if (it == present.end()) return false;
    b = it->second;
    return true;
  };
  auto pass_at = [&](PadClock::duration since_start) {
    asked.clear();
    return users.poll(t0 + since_start, ask);
  };

  // Every index counts as connected until first asked.
  EXPECT_EQ(pass_at(0ms), pad::A | pad::LB | pad::Down);
  EXPECT_EQ(asked, (std::vector<uint32_t>{0, 1, 2, 3}));
  for (auto t : {40ms, 1000ms, 2000ms}) {  // "more than 2 s": 2 s itself is not yet a rescan
    EXPECT_EQ(pass_at(t), pad::A | pad::LB | pad::Down);
    EXPECT_EQ(asked, (std::vector<uint32_t>{0, 2}));
  }
  EXPECT_EQ(pass_at(2001ms), pad::A | pad::LB | pad::Down);
  EXPECT_EQ(asked, (std::vector<uint32_t>{0, 1, 2, 3}));

  // A pad plugged into index 1 shows at the next rescan, not before; one pulled from 0 is dropped
  // on the next pass and then asked only with the rescans.
  present[1] = pad::B;
  present.erase(0);
  EXPECT_EQ(pass_at(2041ms), pad::LB | pad::Down);
  EXPECT_EQ(asked, (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(pass_at(2081ms), pad::LB | pad::Down);
  EXPECT_EQ(asked, (std::vector<uint32_t>{2}));
  EXPECT_EQ(pass_at(4002ms), pad::B | pad::LB | pad::Down);
  EXPECT_EQ(asked, (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(pass_at(4042ms), pad::B | pad::LB | pad::Down);
  EXPECT_EQ(asked, (std::vector<uint32_t>{1, 2}));
}

// ---- PlayStation pads: finder and readers over fake devices ---------------------------------------

struct FakeDeviceScript {
  std::optional<HidAttributes> attributes;
  std::deque<std::optional<std::vector<uint8_t>>> reports;  // nothing: the read fails
  std::size_t claimed_length = 0;                             // a length beyond the bytes given
  // The device's input report length: as a HID device on Windows does, a read offering less room
  // fails, and every report comes padded to this length.
  std::optional<std::size_t> report_length;
  std::string error = "The supplied user buffer is not valid for the requested operation. (os error 1784)";
};

struct Journal {
  std::vector<std::string> events;
  int open_devices = 0;
};

class FakeDevice : public HidDevice {
 public:
  FakeDevice(std::string name, FakeDeviceScript& script, Journal& j) : name_(std::move(name)), script_(script), j_(j) {
    ++j_.open_devices;
  }
  ~FakeDevice() override {
    --j_.open_devices;
    j_.events.push_back("close " + name_);
  }
  std::optional<HidAttributes> attributes() override { return script_.attributes; }
  std::optional<std::size_t> input_report_length() override { return script_.report_length; }
  std::optional<std::size_t> read_report(std::span<uint8_t> buf) override {
    if (script_.report_length && buf.size() < *script_.report_length) return std::nullopt;
    if (script_.reports.empty() || !script_.reports.front()) return std::nullopt;
    std::vector<uint8_t> r = *script_.reports.front();
    script_.reports.pop_front();
    if (script_.report_length && r.size() < *script_.report_length) r.resize(*script_.report_length);
    std::size_t n = std::min(r.size(), buf.size());
    std::copy_n(r.begin(), n, buf.begin());
    return script_.claimed_length ? script_.claimed_length : n;
  }
  std::string read_error_text() override { return script_.error; }

 private:
  std::string name_;
  FakeDeviceScript& script_;
  Journal& j_;
};

std::string narrow16(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out.size() > 24 ? out.substr(0, 8) + "..." : out;
}

struct FakeSystem : HidSystem {
  Journal journal;
  bool list_opens = true;
  bool threads_start = true;
  std::vector<std::u16string> paths;
  std::map<std::u16string, FakeDeviceScript> devices;  // a path without an entry cannot be opened
  std::vector<std::function<void()>> readers;

  std::optional<std::vector<std::u16string>> present_paths() override {
    if (!list_opens) return std::nullopt;
    return paths;
  }
  std::unique_ptr<HidDevice> open(const std::u16string& path) override {
    journal.events.push_back("open " + narrow16(path));
    auto it = devices.find(path);
    if (it == devices.end()) return nullptr;
    return std::make_unique<FakeDevice>(narrow16(path), it->second, journal);
  }
  bool start_thread(std::function<void()> body) override {
    if (!threads_start) return false;
    readers.push_back(std::move(body));
    return true;
  }
  void run_readers() {
    auto bodies = std::move(readers);
    readers.clear();
    for (auto& b : bodies) b();
  }
};

std::vector<uint8_t> buttons_report(uint8_t b0, uint8_t b1 = 0) {
  std::vector<uint8_t> r(10, 0);
  r[0] = 0x01;
  r[5] = b0;
  r[6] = b1;
  return r;
}

struct FinderTest : ::testing::Test {
  PlayStationPads pads;
  FakeSystem sys;
  std::vector<std::string> logs;
  LogFn log = [this](std::string_view s) { logs.emplace_back(s); };
  PadClock::time_point now{std::chrono::hours(3)};
  void pass() { run_pad_finder_pass(pads, sys, log, now); }
};

TEST_F(FinderTest, TakesPlayStationPadsOnlyAndAsksOthersAgainNextPass) {
  sys.paths = {u"hid#mouse", u"hid#ds5", u"hid#broken", u"hid#locked"};
  sys.devices[u"hid#mouse"].attributes = HidAttributes{0x046D, 0xC077};
  sys.devices[u"hid#ds5"].attributes = HidAttributes{0x054C, 0x0CE6};
  sys.devices[u"hid#broken"].attributes = std::nullopt;  // attributes cannot be read
  // "locked" has no device: opening it fails.
  pass();
  EXPECT_EQ(logs, std::vector<std::string>{"PlayStation pad found (054c:0ce6)"});
  EXPECT_EQ(pads.size(), 1u);
  EXPECT_EQ(pads.states(), kPadAlive);
  ASSERT_EQ(sys.readers.size(), 1u);
  EXPECT_EQ(sys.journal.open_devices, 1);  // the pad's, held by its reader; the others are closed
  EXPECT_EQ(sys.journal.events,
            (std::vector<std::string>{"open hid#mouse", "close hid#mouse", "open hid#ds5", "open hid#broken",
                                      "close hid#broken", "open hid#locked"}));

  // The registered pad is not opened again; everything else is tried again.
  sys.journal.events.clear();
  pass();
  EXPECT_EQ(logs.size(), 1u);
  for (const std::string& e : sys.journal.events) EXPECT_EQ(e.find("ds5"), std::string::npos) << e;
  EXPECT_EQ(sys.journal.events.size(), 5u);
}

TEST_F(FinderTest, AVanishedPadIsDroppedAndFoundAgain) {
  const std::u16string path = u"hid#ds4";
  sys.paths = {path};
  FakeDeviceScript& dev = sys.devices[path];
  dev.attributes = HidAttributes{0x054C, 0x05C4};
  pass();
  ASSERT_EQ(sys.readers.size(), 1u);

  // Cross + L1, then the pad is unplugged mid-read.
  dev.reports = {buttons_report(0x28, 0x01), std::nullopt};
  sys.run_readers();
  EXPECT_EQ(pads.states(), 0u);  // dead, still registered until the next pass
  EXPECT_EQ(pads.size(), 1u);
  EXPECT_EQ(sys.journal.open_devices, 0);
  ASSERT_GE(logs.size(), 2u);
  EXPECT_EQ(logs.back(), "PlayStation pad gone");
  // The device is closed before the line is written.
  EXPECT_EQ(sys.journal.events.back(), "close hid#ds4");

  // Plugged back in: the next pass drops the dead pad and finds it again.
  pass();
  EXPECT_EQ(logs, (std::vector<std::string>{"PlayStation pad found (054c:05c4)", "PlayStation pad gone",
                                            "PlayStation pad found (054c:05c4)"}));
  EXPECT_EQ(pads.size(), 1u);
  EXPECT_EQ(pads.states(), kPadAlive);
}

// A pad over Bluetooth declares reports longer than the reader's old fixed buffer of 128 bytes; a
// read that offers less room fails at once. The reader reads with the device's own length.
TEST(PadReader, ReadsWithTheDevicesOwnReportLength) {
  struct Case {
    const char* what;
    uint16_t product;
    std::size_t length;  // the device's input report length
    std::vector<uint8_t> sent;
    PadButtons expected;
  };
  std::vector<uint8_t> ds4_bluetooth(547, 0);  // a DualShock 4 over Bluetooth: report 0x11
  ds4_bluetooth[0] = 0x11;
  ds4_bluetooth[7] = 0x24;  // hat south, cross
  ds4_bluetooth[9] = 0x01;  // PS
  std::vector<uint8_t> ds5_short = buttons_report(0x2F, 0x20);  // 10 bytes, padded to 78 on the way
  std::vector<uint8_t> ds5_usb(64, 0);
  ds5_usb[0] = 0x01;
  ds5_usb[8] = 0x18;  // hat centred, square
  const Case cases[] = {
      {"DualShock 4 over Bluetooth", 0x05C4, 547, ds4_bluetooth, pad::Down | pad::A | pad::Guide},
      {"DualSense over Bluetooth, short report", 0x0CE6, 78, ds5_short, pad::A | pad::Menu},
      {"DualSense over USB", 0x0CE6, 64, ds5_usb, pad::X},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Journal j;
    FakeDeviceScript script;
    script.report_length = c.length;
    script.reports = {c.sent, std::nullopt};
    PlayStationPad pad;
    std::vector<uint32_t> states;
    struct Watch : FakeDevice {
      Watch(FakeDeviceScript& s, Journal& j, PlayStationPad& p, std::vector<uint32_t>& out)
          : FakeDevice("pad", s, j), pad(p), out(out) {}
      std::optional<std::size_t> read_report(std::span<uint8_t> buf) override {
        auto got = FakeDevice::read_report(buf);
        out.push_back(pad.state.load());
        return got;
      }
      PlayStationPad& pad;
      std::vector<uint32_t>& out;
    };
    std::vector<std::string> logs;
    run_pad_reader(pad, std::make_unique<Watch>(script, j, pad, states), c.product,
                   [&](std::string_view s) { logs.emplace_back(s); });
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[1], kPadAlive | c.expected);
    EXPECT_EQ(logs, std::vector<std::string>{"PlayStation pad gone"});
  }
}

// A pad whose very first read fails says why once, and is opened again only after a pause that
// grows, instead of being found and lost every 2 s for ever; once a retry reads, it is a pad again.
TEST_F(FinderTest, APadThatCannotBeReadSaysWhyOnceAndIsRetriedLessAndLessOften) {
  const std::u16string path = u"hid#ds4bt";
  sys.paths = {path};
  FakeDeviceScript& dev = sys.devices[path];
  dev.attributes = HidAttributes{0x054C, 0x09CC};
  dev.reports = {std::nullopt};
  auto opens = [&] {
    return std::count(sys.journal.events.begin(), sys.journal.events.end(), std::string("open hid#ds4bt"));
  };
  pass();
  sys.run_readers();
  EXPECT_EQ(logs, (std::vector<std::string>{
                      "PlayStation pad found (054c:09cc)",
                      "PlayStation pad cannot be read: The supplied user buffer is not valid for the requested "
                      "operation. (os error 1784)"}));
  // Finder passes every 2 s for ten minutes: retries after pauses of 10, 20, 40, then 60 s (each
  // begins at the pass that finds the reader ended).
  std::vector<int> retried_at;
  for (int second = 2; second <= 600; second += 2) {
    now += std::chrono::seconds(2);
    const auto before = opens();
    dev.reports = {std::nullopt};
    pass();
    sys.run_readers();
    if (opens() > before) retried_at.push_back(second);
  }
  EXPECT_EQ(retried_at, (std::vector<int>{12, 34, 76, 138, 200, 262, 324, 386, 448, 510, 572}));
  EXPECT_EQ(logs.size(), 2u);  // the retries say nothing

  // The next retry reads: the pad is found, works, and when it goes it is lost as any pad is.
  dev.reports = {buttons_report(0x28), std::nullopt};
  for (int i = 0; i < 30 && sys.readers.empty(); ++i) {
    now += std::chrono::seconds(2);
    pass();
  }
  sys.run_readers();
  EXPECT_EQ(logs, (std::vector<std::string>{
                      "PlayStation pad found (054c:09cc)",
                      "PlayStation pad cannot be read: The supplied user buffer is not valid for the requested "
                      "operation. (os error 1784)",
                      "PlayStation pad found (054c:09cc)", "PlayStation pad gone"}));
  // Lost after reading: found again on the very next pass, with no pause.
  now += std::chrono::seconds(2);
  dev.reports = {buttons_report(0x28)};
  pass();
  EXPECT_EQ(sys.readers.size(), 1u);
  EXPECT_EQ(logs.back(), "PlayStation pad found (054c:09cc)");
}

TEST(PadReader, StateFollowsRecognisedReportsOnly) {
  Journal j;
  FakeDeviceScript script;
  script.reports = {buttons_report(0x08), buttons_report(0x24, 0x02), std::vector<uint8_t>(78, 0x31),
                  std::vector<uint8_t>{0x01, 0, 0}, std::nullopt};
  PlayStationPad pad;
  std::vector<uint32_t> states;
  // A device that records the pad's state word before each read.
  struct Watch : FakeDevice {
    Watch(FakeDeviceScript& s, Journal& j, PlayStationPad& p, std::vector<uint32_t>& out)
        : FakeDevice("pad", s, j), pad(p), out(out) {}
    std::optional<std::size_t> read_report(std::span<uint8_t> buf) override {
      out.push_back(pad.state.load());
      return FakeDevice::read_report(buf);
    }
    PlayStationPad& pad;
    std::vector<uint32_t>& out;
  };
  std::vector<std::string> logs;
  run_pad_reader(pad, std::make_unique<Watch>(script, j, pad, states), 0x05C4,
                 [&](std::string_view s) { logs.emplace_back(s); });
  // Alive with nothing pressed; centred hat and no buttons; Down + cross + R1; the 0x31 and the
  // short report leave it as it was.
  EXPECT_EQ(states, (std::vector<uint32_t>{kPadAlive, kPadAlive, kPadAlive | pad::Down | pad::A | pad::RB,
                                           kPadAlive | pad::Down | pad::A | pad::RB,
                                           kPadAlive | pad::Down | pad::A | pad::RB}));
  EXPECT_EQ(pad.state.load(), 0u);
  EXPECT_EQ(logs, std::vector<std::string>{"PlayStation pad gone"});
}

TEST(PadReader, ALengthBeyondTheBufferIsCutToIt) {
  Journal j;
  FakeDeviceScript script;
  script.reports = {buttons_report(0x48), std::nullopt};
  script.claimed_length = 4096;  // a driver that reports more than it could have written
  PlayStationPad pad;
  std::vector<std::string> logs;
  run_pad_reader(pad, std::make_unique<FakeDevice>("pad", script, j), 0x05C4,
                 [&](std::string_view s) { logs.emplace_back(s); });
  EXPECT_EQ(logs, std::vector<std::string>{"PlayStation pad gone"});
}

TEST_F(FinderTest, PathLengthsListFailureAndRefusedThreads) {
  const std::u16string longest(kMaxPadPathUnits, u'p');
  const std::u16string too_long(kMaxPadPathUnits + 1, u'q');
  sys.paths = {too_long, longest, u""};
  sys.devices[longest].attributes = HidAttributes{0x054C, 0x09CC};
  sys.devices[too_long].attributes = HidAttributes{0x054C, 0x09CC};
  sys.threads_start = false;
  pass();
  // The longest path is taken; a longer one and an empty one are never opened.
  EXPECT_EQ(sys.journal.events, (std::vector<std::string>{"open pppppppp...", "close pppppppp..."}));
  // Without a reader thread the pad is dead at once and its device closed ...
  EXPECT_EQ(pads.states(), 0u);
  EXPECT_EQ(sys.journal.open_devices, 0);
  // ... so a later pass, once threads start, takes it again.
  sys.threads_start = true;
  pass();
  EXPECT_EQ(pads.states(), kPadAlive);
  EXPECT_EQ(logs.size(), 2u);

  // A class list that cannot be opened ends the pass after the clean-up.
  sys.journal.events.clear();
  sys.list_opens = false;
  sys.devices[longest].reports = {std::nullopt};
  sys.run_readers();
  EXPECT_EQ(pads.size(), 1u);
  pass();
  EXPECT_EQ(pads.size(), 0u);
  EXPECT_EQ(sys.journal.events, std::vector<std::string>{"close pppppppp..."});
}

TEST(PadRegistry, StatesOfAllPadsJoined) {
  PlayStationPads pads;
  EXPECT_EQ(pads.states(), 0u);
  auto a = std::make_shared<PlayStationPad>();
  auto b = std::make_shared<PlayStationPad>();
  ASSERT_TRUE(pads.insert(u"a", a));
  ASSERT_TRUE(pads.insert(u"b", b));
  a->state = kPadAlive | pad::LB;
  b->state = kPadAlive | pad::RB | pad::Down;
  EXPECT_EQ(pads.states(), kPadAlive | pad::LB | pad::RB | pad::Down);
  b->state = 0;
  EXPECT_EQ(pads.states(), kPadAlive | pad::LB);
  pads.remove_dead(PadClock::now());
  EXPECT_TRUE(pads.contains(u"a"));
  EXPECT_FALSE(pads.contains(u"b"));
}

}  // namespace
}  // namespace ach
