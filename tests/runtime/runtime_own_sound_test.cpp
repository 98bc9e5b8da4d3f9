// The player's own sound.wav: from the data folder, else from the pack's folder, at the volume
// setting; a file that cannot be read is logged once and the look's sound plays.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/fmt.h"
#include "runtime_test_loop.h"
#include "sound/wav_reader.h"

namespace ach::test {
namespace {

// Each test writes sound.wav before the loop starts, then compares the bytes held in the runtime's
// state with a wave built by make_wav, so samples, rate, channels and header are all checked at
// once. After apply_settings_change the sound is compared with no pass in between, so the change
// has to rebuild it on the spot.
std::string wav_file(uint32_t rate, uint16_t channels, std::initializer_list<int16_t> samples) {
  const std::vector<int16_t> v(samples);
  const NotificationSound s = make_wav(v, rate, channels);
  return std::string(reinterpret_cast<const char*>(s.data()), s.bytes);
}

std::string bytes_of(const NotificationSound& s) { return std::string(reinterpret_cast<const char*>(s.data()), s.bytes); }

TEST(RuntimeOwnSound, TakenFromTheDataFolderElseThePackAndFollowsTheVolume) {
  {
    Loop loop("own_sound_data", "", "volume = 50\n");
    write_all(loop.folder / "sound.wav", wav_file(22050, 2, {20000, -20000}));
    RuntimeState& s = loop.start();
    EXPECT_TRUE(loop.platform.logged("sound from " + path_text(loop.folder / "sound.wav")));
    // Half volume halves each sample, 20000 to 10000, while the 22050 Hz rate and both channels
    // stay as they were in the file.
    EXPECT_EQ(bytes_of(s.sound), wav_file(22050, 2, {10000, -10000}));
    ASSERT_TRUE(apply_settings_change(s, loop.platform, SettingsRow::Volume, +1));  // 60 %
    EXPECT_EQ(bytes_of(s.sound), wav_file(22050, 2, {12000, -12000}));
    ASSERT_TRUE(apply_settings_change(s, loop.platform, SettingsRow::Theme, +1));
    EXPECT_EQ(bytes_of(s.sound), wav_file(22050, 2, {12000, -12000})) << "whatever the look";
  }
  {
    Loop loop("own_sound_pack");
    const std::filesystem::path pack = loop.folder / "pack";
    std::filesystem::create_directories(pack);
    write_all(pack / "list.tsv", "1\n");
    write_all(pack / "sound.wav", wav_file(8000, 1, {1000}));
    RuntimeState& s = loop.start();
    ASSERT_TRUE(s.catalogue.folder);
    // No volume is set here, so the default of 80 applies: 1000 becomes 800.
    EXPECT_EQ(bytes_of(s.sound), wav_file(8000, 1, {800}));
  }
}

TEST(RuntimeOwnSound, AnUnreadableFileIsLoggedOnceAndTheLookPlays) {
  Loop loop("own_sound_bad", "", "theme = xbox\n");
  // The length is given because the text holds zero bytes; without it the string would end after
  // the fifth character.
  write_all(loop.folder / "sound.wav", std::string("RIFF\x04\0\0\0WAVEjunk", 16));
  RuntimeState& s = loop.start();
  const std::string line = "could not read " + path_text(loop.folder / "sound.wav") +
                           ": no format chunk; the look's own sound plays";
  EXPECT_TRUE(loop.platform.logged(line)) << (loop.platform.logs.empty() ? "" : loop.platform.logs.back());
  EXPECT_EQ(bytes_of(s.sound), bytes_of(synthesise_sound(ThemeId::xbox, 80)));
  ASSERT_TRUE(apply_settings_change(s, loop.platform, SettingsRow::Volume, -1));
  // The volume step from 80 to 70 makes the sound anew, and that must not log the line a second
  // time.
  EXPECT_EQ(std::count(loop.platform.logs.begin(), loop.platform.logs.end(), line), 1);
  EXPECT_EQ(bytes_of(s.sound), bytes_of(synthesise_sound(ThemeId::xbox, 70)));
}

}  // namespace
}  // namespace ach::test
