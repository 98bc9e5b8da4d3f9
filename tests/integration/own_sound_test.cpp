// The player's own sound in the stand-in game, which keeps a copy of every sound the mod hands the
// system's player (played-<n>.wav beside game.exe): a sound.wav in the data folder, else in the
// pack's folder, plays at the volume setting; one that cannot be read is logged once and the look's
// own sound plays. The files and the expected samples are made here, not by the overlay's code.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "integration/harness.h"
#include "skin/theme_id.h"
#include "sound/sound.h"

namespace ach::it {
namespace {

const char kOneUnlocked[] = "# id percent unlocked_unix\n2 100 1700000000\n";
const char kUnlock5[] = "string-text {\"progressUpdate\":{\"achievements\":[{\"id\":\"5\",\"percentComplete\":100}]}}\n";

void put(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

// A PCM WAV file: its samples as the file stores them (8-bit unsigned, 16-bit signed).
std::string wav_file(uint32_t rate, uint16_t channels, uint16_t bits, const std::vector<int>& samples) {
  const uint32_t data = static_cast<uint32_t>(samples.size() * bits / 8);
  std::string f = "RIFF";
  put(f, 36 + data, 4);
  f += "WAVEfmt ";
  put(f, 16, 4);
  put(f, 1, 2);
  put(f, channels, 2);
  put(f, rate, 4);
  put(f, rate * channels * bits / 8, 4);
  put(f, channels * bits / 8, 2);
  put(f, bits, 2);
  f += "data";
  put(f, data, 4);
  for (int s : samples) put(f, static_cast<uint32_t>(s), bits / 8);
  return f;
}

struct Tone {
  uint32_t rate;
  uint16_t channels, bits;
  std::vector<int> samples;  // as stored
  // Sample i from -1 to 1.
  double level(size_t i) const { return bits == 8 ? (samples[i] - 128) / 128.0 : samples[i] / 32768.0; }
  std::string file() const { return wav_file(rate, channels, bits, samples); }
};

Tone tone(uint32_t rate, uint16_t channels, uint16_t bits, double pitch) {
  Tone t{rate, channels, bits, {}};
  const size_t frames = rate / 5;  // a fifth of a second
  for (size_t i = 0; i < frames; ++i)
    for (uint16_t c = 0; c < channels; ++c) {
      const double v = std::sin(static_cast<double>(i) * pitch + c * 1.3) * (c ? 0.4 : 0.9);
      t.samples.push_back(bits == 8 ? 128 + static_cast<int>(std::lround(v * 127)) : static_cast<int>(std::lround(v * 32767)));
    }
  return t;
}

// What the player was handed: a 16-bit PCM WAV (its rate, channels and samples), read here.
struct Played {
  uint32_t rate = 0;
  uint16_t channels = 0, bits = 0;
  std::vector<int16_t> samples;
};
uint32_t get(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t(static_cast<uint8_t>(b[at + i])) << (8 * i);
  return v;
}
std::optional<Played> read_played(const fs::path& file) {
  std::optional<std::string> b = read_file(file);
  if (!b || b->size() < 12 || b->compare(0, 4, "RIFF") != 0 || b->compare(8, 4, "WAVE") != 0) return std::nullopt;
  Played p;
  for (size_t at = 12; at + 8 <= b->size();) {
    const std::string id = b->substr(at, 4);
    const uint32_t size = get(*b, at + 4, 4);
    if (at + 8 + size > b->size()) return std::nullopt;
    if (id == "fmt " && size >= 16) {
      if (get(*b, at + 8, 2) != 1) return std::nullopt;
      p.channels = static_cast<uint16_t>(get(*b, at + 10, 2));
      p.rate = get(*b, at + 12, 4);
      p.bits = static_cast<uint16_t>(get(*b, at + 22, 2));
    } else if (id == "data") {
      for (size_t i = 0; i + 1 < size; i += 2) p.samples.push_back(static_cast<int16_t>(get(*b, at + 8 + i, 2)));
    }
    at += 8 + size + (size & 1);
  }
  return p;
}

bool logged_once(const GameFolder& game, const std::string& prefix, const std::string& suffix) {
  int n = 0;
  for (const std::string& m : log_messages(game.log()))
    n += m.rfind(prefix, 0) == 0 && m.size() >= suffix.size() && m.compare(m.size() - suffix.size(), suffix.size(), suffix) == 0;
  return n == 1;
}

TEST(OwnSoundInGame, AnUnlockPlaysThePlayersSoundAtTheVolumeSetting) {
  const Tone mono8 = tone(11025, 1, 8, 0.07), stereo16 = tone(22050, 2, 16, 0.05), pack16 = tone(44100, 1, 16, 0.03);
  struct Case {
    const char* what;
    const Tone* data;  // sound.wav in the data folder
    const Tone* pack;  // sound.wav in the pack's folder
    const char* data_bytes;  // or a file of these bytes in the data folder
    uint32_t volume;
    const Tone* expect;  // nothing: the look's own sound
    const char* log_prefix;
    const char* log_suffix;
  };
  const Case cases[] = {
      {"8-bit mono, the data folder's before the pack's", &mono8, &pack16, nullptr, 60, &mono8, "sound from ",
       "\\data\\sound.wav"},
      {"16-bit stereo at full volume", &stereo16, nullptr, nullptr, 100, &stereo16, "sound from ", "\\data\\sound.wav"},
      {"none in the data folder: the pack's", nullptr, &pack16, nullptr, 35, &pack16, "sound from ",
       "\\pack\\sound.wav"},
      {"one that cannot be read", nullptr, &pack16, "RIFF\x04\0\0\0WAVE", 80, nullptr, "could not read ",
       "; the look's own sound plays"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder game(std::string("OwnSoundInGame.") + std::to_string(&c - cases));
    write_file(game.data() / "progress.txt", kOneUnlocked);
    write_file(game.data() / "config.ini", "theme = xbox\nscreenshots = off\nvolume = " + std::to_string(c.volume) + "\n");
    fs::create_directories(game.data() / "pack");
    write_file(game.data() / "pack" / "list.tsv", "1\n2\n5\n");
    if (c.pack) write_file(game.data() / "pack" / "sound.wav", c.pack->file());
    if (c.data) write_file(game.data() / "sound.wav", c.data->file());
    if (c.data_bytes) write_file(game.data() / "sound.wav", std::string(c.data_bytes, 12));
    game.write_script(std::string("wait 1500\n") + kUnlock5 + "await-overlay shown 3000\nwait 1500\nquit\n");
    ASSERT_TRUE(game.run(game.default_env()).finished());
    EXPECT_TRUE(logged_once(game, c.log_prefix, c.log_suffix)) << game.log();

    std::optional<Played> played = read_played(game.dir() / "played-1.wav");
    ASSERT_TRUE(played) << "one sound handed to the player\n" << game.log();
    EXPECT_FALSE(fs::exists(game.dir() / "played-2.wav")) << "and only one";
    ASSERT_EQ(played->bits, 16);
    if (!c.expect) {
      const NotificationSound look = synthesise_sound(ThemeId::xbox, c.volume);
      const std::string want(reinterpret_cast<const char*>(look.data()), look.bytes);
      EXPECT_EQ(read_file(game.dir() / "played-1.wav").value_or(""), want) << "the look's own sound";
      continue;
    }
    const Tone& t = *c.expect;
    EXPECT_EQ(played->rate, t.rate);
    EXPECT_EQ(played->channels, t.channels);
    ASSERT_EQ(played->samples.size(), t.samples.size());
    size_t off = 0, first = SIZE_MAX;
    for (size_t i = 0; i < t.samples.size(); ++i) {
      const double want = t.level(i) * c.volume / 100.0 * 32768.0;
      if (std::abs(played->samples[i] - want) > 1.0) {
        ++off;
        if (first == SIZE_MAX) first = i;
      }
    }
    EXPECT_EQ(off, 0u) << "first at sample " << first;
  }
}

}  // namespace
}  // namespace ach::it
