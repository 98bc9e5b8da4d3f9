// Souvenirs in the runtime loop: which unlocks get one, when the screen is read (the place of the
// starting toast on the runtime thread before it shows, the whole client area on the souvenir
// thread, unless the system leaves the overlay out of captures), what waits for that read, one
// capture a second for a burst, and a write failure logged once per start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capture/souvenir_name.h"
#include "input/chord.h"
#include "runtime_test_loop.h"

#ifdef _WIN32
#include "pack/decode.h"
#else
#include <png.h>
#endif

namespace ach::test {
namespace {

namespace fs = std::filesystem;

// Drives the runtime loop pass by pass on a fake clock and screen, and plays the souvenir thread
// by hand, so that a test decides when the slow read happens. A report and a pass let the runtime
// thread show the toast, read its place where needed and queue a job; Souvenirs::work then runs
// the job, and a further pass lets the runtime take up the result. Both sides read through the
// same fake screen, which records each read. The order is start, open, then the first report.
// Finished files are decoded and compared with the game's paint, so a trace of the overlay shows
// as differing pixels.
constexpr char kOneUnlocked[] = "# id percent unlocked_unix\n2 100 1700000000\n";

// The souvenir thread run on the test's own thread, reading the fake platform's screen, with a
// writer the test may make fail.
struct Souvenirs {
  // Borrowed from the loop and set by open, so open comes before work and runtime_reads.
  FakePlatform* platform = nullptr;
  std::shared_ptr<SouvenirWorker> worker;
  int writes = 0;
  bool fail = false;
  // These reads are also recorded in the platform's captures, which is why runtime_reads can
  // subtract them from the total.
  size_t worker_reads = 0;
  // Needs the state that start creates. The worker's callbacks keep a pointer to this object, so
  // it must stay in place while jobs can still run.
  void open(Loop& loop, bool exclusion) {
    platform = &loop.platform;
    platform->exclusion = exclusion;
    worker = std::make_shared<SouvenirWorker>(
        [this](const fs::path& p, std::string_view bytes) {
          // Counted before the outcome is known, so writes tells the tries and not the files made.
          ++writes;
          return fail ? std::make_error_code(std::errc::read_only_file_system) : write_souvenir_file(p, bytes);
        },
        nullptr,
        [this](const ScreenRect& r) {
          ++worker_reads;
          return platform->capture_screen(r);
        });
    RuntimeState& s = *loop.state;
    // A fresh book, so that nothing is carried over from the opening that failed during start.
    s.souvenirs = SouvenirBook{};
    open_souvenirs(s.souvenirs, s.data_folder, worker, exclusion);
  }
  // Runs jobs until none is left, all at the present moment of the fake clock.
  void work() {
    while (worker->run_one()) {
    }
  }
  // Reads of the screen on the runtime thread.
  size_t runtime_reads() const { return platform->captures.size() - worker_reads; }
};

// A folder that does not exist gives an empty list, not an error, so tests can expect zero files
// before the first write. Sorted because a directory is listed in no fixed order.
std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    out.push_back(it->path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The file's pixels as 0x00RRGGBB, read by a decoder that is not ours.
std::optional<ScreenPicture> decode(const fs::path& file) {
  const std::string bytes = read_all(file);
  ScreenPicture out;
#ifdef _WIN32
  std::optional<Image> img = decode_image_bytes(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  if (!img) return std::nullopt;
  out.width = img->width, out.height = img->height;
  for (uint32_t u : img->pixels) {
    uint8_t b[4];
    std::memcpy(b, &u, 4);  // R, G, B, A
    // Bytes 12, 34, 56 (hex) become 0x123456; alpha is dropped.
    out.pixels.push_back(uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2]);
  }
#else
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return std::nullopt;
  // Asks libpng for three bytes a pixel whatever the file holds, which the step of 3 below relies
  // on.
  img.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
  const bool ok = png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr) != 0;
  png_image_free(&img);
  if (!ok) return std::nullopt;
  out.width = img.width, out.height = img.height;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) out.pixels.push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
#endif
  return out;
}

// How many pixels of the souvenir differ from the game's paint over the client area.
size_t not_the_game(const fs::path& file, const ClientArea& area) {
  // A file that is missing, unreadable or of the wrong size counts as SIZE_MAX, so a check for 0
  // cannot pass by accident. Pixel (0, 0) of the file is compared with the screen point at the
  // area's left and top, (100, 50) for kArea.
  std::optional<ScreenPicture> pic = decode(file);
  if (!pic || pic->width != static_cast<uint32_t>(area.width) || pic->height != static_cast<uint32_t>(area.height))
    return SIZE_MAX;
  size_t off = 0;
  for (int32_t y = 0; y < area.height; ++y)
    for (int32_t x = 0; x < area.width; ++x)
      off += pic->pixels[size_t(y) * pic->width + x] != FakePlatform::game_paint(area.left + x, area.top + y);
  return off;
}

// A small client area away from the screen's corner, so that the files stay quick to write.
constexpr ClientArea kArea{100, 50, 800, 450, true};

TEST(RuntimeSouvenirs, TheToastStartsAtOnceAndItsPictureIsTheGameAsItWasUnderIt) {
  // Where the system cannot leave our windows out: the own and playstation toasts slide in, the
  // xbox one does not.
  for (const char* theme : {"own", "playstation", "xbox"}) {
    SCOPED_TRACE(theme);
    // The progress file already has an unlock in it; with an empty one this would be a first run,
    // whose unlocks are imported quietly and get no souvenir.
    Loop loop(std::string("souvenir_one_") + theme, kOneUnlocked, std::string("theme = ") + theme + "\n");
    loop.platform.area = kArea;
    RuntimeState& s = loop.start();
    // Start leaves souvenirs off here, so each test has to open them with its own worker.
    EXPECT_TRUE(loop.platform.logged("souvenirs off: their thread could not be started"));
    Souvenirs w;
    w.open(loop, false);
    loop.pass();
    loop.report(5, 100);
    loop.pass();
    ASSERT_EQ(loop.platform.captures.size(), 1u) << "only the toast's place, on the runtime thread";
    // A copy, because later reads add to captures.
    const FakePlatform::Capture place = loop.platform.captures[0];
    EXPECT_EQ(place.toast_pushes, 0u) << "read before the toast's first picture";
    EXPECT_EQ(loop.platform.toast_pushes(), 1u) << "the toast starts on the same pass";
    // For kArea the limit is 800 × 450 / 4 = 90,000 pixels. The products are taken in 64 bits.
    EXPECT_LT(int64_t(place.rect.width) * place.rect.height, int64_t(kArea.width) * kArea.height / 4);
    // Its whole entrance, and a while after, stays inside the place that was read.
    for (int i = 0; i < 100; ++i) {
      // A hundred steps of 16 ms follow the toast for 1.6 s.
      loop.platform.advance_ms(16);
      loop.pass();
    }
    for (const FakePlatform::Pushed& p : loop.platform.pictures)
      if (p.window == OverlayKind::Toast) {
        // Only the part of a picture inside the client area matters: a toast sliding in from
        // beyond the edge cannot mark the souvenir there.
        EXPECT_TRUE(place.rect.contains(
            intersect(ScreenRect{p.x, p.y, int32_t(p.width), int32_t(p.height)},
                      ScreenRect{kArea.left, kArea.top, kArea.width, kArea.height})))
            << p.x << "," << p.y;
      }
    ASSERT_TRUE(loop.platform.on_screen[0]) << "the toast is up while the souvenir thread reads";
    // The whole area is read with the toast up, so the place read before it appeared has to supply
    // the pixels under it.
    w.work();
    ASSERT_EQ(w.worker_reads, 1u);
    EXPECT_EQ(loop.platform.captures[1].rect.width, kArea.width);
    // The file is on disk once work returns; this pass comes before newest is checked, since that
    // belongs to the runtime's state.
    loop.pass();
    const std::string name = souvenir_file_name(loop.platform.unix, 5, s.catalogue.names.at(5).name);
    ASSERT_EQ(files_in(s.data_folder / "screenshots"), std::vector<std::string>{name});
    EXPECT_EQ(not_the_game(s.data_folder / "screenshots" / name, kArea), 0u) << "no pixel of the toast";
    EXPECT_EQ(s.souvenirs.newest.at(5), s.data_folder / "screenshots" / name);
  }
}

TEST(RuntimeSouvenirs, TheListWaitsForTheScreenReadAtMostHalfASecond) {
  struct Case {
    const char* what;
    bool exclusion;
    int read_after_ms;  // when the souvenir thread reads the screen, after the toast started
  };
  // 200 ms falls within the half second the list may wait, and 800 ms falls after it. The third
  // case reads just as late, but there the list has no reason to wait.
  const Case cases[] = {
      {"read in time", false, 200},
      {"read too late: given up, taken again later", false, 800},
      {"the system leaves our windows out", true, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Loop loop("souvenir_list", kOneUnlocked);
    loop.platform.area = kArea;
    RuntimeState& s = loop.start();
    Souvenirs w;
    w.open(loop, c.exclusion);
    loop.report(5, 100);
    loop.pass();
    ASSERT_TRUE(s.toast);
    EXPECT_EQ(w.runtime_reads(), c.exclusion ? 0u : 1u) << "the toast's place, or nothing";
    // Taken after the pass that started the toast, so the times below count from about its start.
    const Instant t0 = loop.platform.clock;
    auto elapsed = [&] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(loop.platform.clock - t0).count();
    };
    loop.platform.keys.set(vk::F11);  // the player opens the list at once
    int64_t shown_at = -1, read_at = -1;
    // No explicit advance is needed: each pass moves the fake clock on, which is what ends this
    // loop.
    while (elapsed() < 1000) {
      // Minus one means not yet, so the thread runs once, on the first turn at or after the chosen
      // time.
      if (read_at < 0 && elapsed() >= c.read_after_ms) {
        read_at = elapsed();
        w.work();
      }
      loop.pass();
      // The key is down for the first pass only, which makes one press; the later resets change
      // nothing.
      loop.platform.keys.reset(vk::F11);
      if (shown_at < 0 && loop.platform.list_pushes() > 0) shown_at = elapsed();
    }
    ASSERT_TRUE(s.list.open);
    if (c.exclusion) {
      EXPECT_LE(shown_at, 100) << "nothing to wait for";
    } else if (c.read_after_ms < 500) {
      EXPECT_GT(shown_at, read_at) << "not before the read";
      // The 50 ms leave room for the length of a pass.
      EXPECT_LE(shown_at, read_at + 50) << "on the pass after it";
    } else {
      // The bounds lie around 500 ms because the list can only appear on a pass, not at the exact
      // moment.
      EXPECT_GE(shown_at, 450);
      EXPECT_LE(shown_at, 560) << "half a second at most";
    }
    loop.pass();
    // When the list stops waiting, it covers the game before the thread gets to read, so that late
    // run must leave no file.
    const bool given_up = !c.exclusion && c.read_after_ms >= 500;
    EXPECT_EQ(files_in(s.data_folder / "screenshots").size(), given_up ? 0u : 1u);
    if (given_up) {
      // Taken again once nothing of ours is up: the list closed and the toast over.
      loop.platform.keys.set(vk::F11);
      loop.pass();
      loop.platform.keys.reset(vk::F11);
      // At most 40 steps of 250 ms, 10 s in all, for the toast (0) and the list (1) to go; the
      // assertion after the loop catches one that stays.
      for (int i = 0; i < 40 && (loop.platform.on_screen[0] || loop.platform.on_screen[1]); ++i) {
        loop.platform.advance_ms(250);
        loop.pass();
      }
      ASSERT_FALSE(loop.platform.on_screen[0] || loop.platform.on_screen[1]);
      loop.pass();
      // Counted afresh because work has already run once in this case; only the new read matters.
      const size_t reads = w.worker_reads;
      w.work();
      loop.pass();
      EXPECT_EQ(w.worker_reads, reads + 1);
      EXPECT_EQ(loop.platform.captures.back().rect.width, kArea.width) << "the whole area, nothing to mend";
    }
    const std::vector<std::string> files = files_in(s.data_folder / "screenshots");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(not_the_game(s.data_folder / "screenshots" / files[0], kArea), 0u) << "neither the toast nor the list";
  }
}

TEST(RuntimeSouvenirs, OnlyUnlocksThatShowAToastGetOne) {
  struct Case {
    const char* what;
    std::string progress, config;
    bool preview;
  };
  const Case cases[] = {
      {"first run: a quiet import", "", "", false},
      {"screenshots = off", kOneUnlocked, "screenshots = off\n", false},
      {"Test notification", kOneUnlocked, "", true},
  };
  for (const Case& c : cases) {
    Loop loop("souvenir_none", c.progress, c.config);
    RuntimeState& s = loop.start();
    Souvenirs w;
    w.open(loop, false);
    loop.pass();
    // A preview puts a toast in the queue without any unlock behind it.
    if (c.preview) {
      queue_preview_toast(s);
    } else {
      loop.report(5, 100);
    }
    for (int i = 0; i < 10; ++i) loop.pass();
    // Run although no job is expected: one queued by mistake would show up as a read and a write.
    w.work();
    EXPECT_TRUE(loop.platform.captures.empty()) << c.what;
    EXPECT_EQ(w.writes, 0) << c.what;
  }
}

TEST(RuntimeSouvenirs, AnUnlockDuringAToastWaitsForTheScreenUnlessTheSystemLeavesTheOverlayOut) {
  for (bool exclusion : {false, true}) {
    SCOPED_TRACE(exclusion ? "exclusion" : "no exclusion");
    Loop loop("souvenir_wait", kOneUnlocked);
    loop.platform.area = kArea;
    RuntimeState& s = loop.start();
    Souvenirs w;
    w.open(loop, exclusion);
    loop.report(5, 100);
    loop.pass();
    w.work();
    // Two seconds in, the first toast is still up, so the next unlock arrives while it covers part
    // of the game.
    loop.platform.advance_ms(2000);
    loop.pass();
    ASSERT_TRUE(s.toast);
    loop.report(6, 100);
    loop.pass();
    if (exclusion) {
      EXPECT_EQ(w.worker->pending(), 1u) << "taken at once, the toast on the screen";
      continue;
    }
    EXPECT_EQ(w.worker->pending(), 0u) << "not while the first toast shows";
    // Ends when the first toast is gone, whether or not the second has already taken its place.
    while (s.toast && s.toast->id == 5) {
      loop.platform.advance_ms(500);
      loop.pass();
    }
    EXPECT_EQ(w.worker->pending(), 0u) << "not on the pass that hides the first toast";
    loop.pass();
    ASSERT_TRUE(s.toast && s.toast->id == 6);
    // One read for each toast's place; the whole-area reads are the worker's and are not counted
    // here.
    ASSERT_EQ(w.runtime_reads(), 2u);
    // If the first toast took 30 pictures, the total is now 31 and this read must carry 30.
    EXPECT_EQ(loop.platform.captures.back().toast_pushes, loop.platform.toast_pushes() - 1)
        << "the second toast's place read after the first toast went and before its own first picture";
    w.work();
    loop.pass();
    const std::vector<std::string> files = files_in(s.data_folder / "screenshots");
    ASSERT_EQ(files.size(), 2u);
    for (const std::string& f : files) EXPECT_EQ(not_the_game(s.data_folder / "screenshots" / f, kArea), 0u) << f;
  }
}

// Unlocks 5, 6 and 7 come together and 8 comes about 400 ms later, so one read serves all four; 9
// comes about 1.4 s after the first and needs a second. The worker runs only at the end, so
// sharing depends on when the unlocks came, not on when the jobs ran.
TEST(RuntimeSouvenirs, ABurstReadsTheScreenOnceAndEachUnlockGetsItsFile) {
  Loop loop("souvenir_burst", kOneUnlocked);
  loop.platform.area = kArea;
  RuntimeState& s = loop.start();
  Souvenirs w;
  w.open(loop, true);
  for (uint32_t id : {5u, 6u, 7u}) loop.report(id, 100);
  loop.pass();
  loop.platform.advance_ms(400);
  loop.report(8, 100);
  loop.pass();
  loop.platform.advance_ms(1000);
  loop.report(9, 100);
  loop.pass();
  w.work();
  EXPECT_EQ(loop.platform.captures.size(), 2u) << "the second unlock within a second of the first read shares it";
  const std::vector<std::string> files = files_in(s.data_folder / "screenshots");
  ASSERT_EQ(files.size(), 5u);
  // The ids are read back from the file names, so an unlock with no file, or with two, fails here.
  for (uint32_t id : {5u, 6u, 7u, 8u, 9u})
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [&](const std::string& f) { return parse_souvenir_file_name(f)->id == id; }),
              1)
        << id;
}

TEST(RuntimeSouvenirs, AFailedWriteIsLoggedOncePerStartAndNothingElseChanges) {
  Loop loop("souvenir_fail", kOneUnlocked);
  loop.platform.area = kArea;
  RuntimeState& s = loop.start();
  Souvenirs w;
  w.open(loop, true);
  w.fail = true;
  for (uint32_t id : {5u, 6u}) {
    loop.report(id, 100);
    loop.pass();
    w.work();
    // Longer than the second in which unlocks share a read, so the next one is tried with a read
    // of its own.
    loop.platform.advance_ms(1500);
    loop.pass();
  }
  EXPECT_EQ(w.writes, 2);
  size_t failures = 0;
  // Only the start of the line is compared, since the rest varies; each match adds 1.
  for (const std::string& l : loop.platform.logs) failures += l.rfind("could not save souvenir ", 0) == 0;
  EXPECT_EQ(failures, 1u);
  // Newest names only souvenirs that were really written.
  EXPECT_TRUE(s.souvenirs.newest.empty());
  EXPECT_EQ(loop.unlock_lines(), (std::vector<std::string>{"unlocked 5", "unlocked 6"}));
  // The leading newline ties the match to the start of a line, so an entry such as 16 would not
  // pass for 6.
  EXPECT_NE(read_all(s.data_folder / "progress.txt").find("\n6 100 "), std::string::npos) << "progress is saved";
}

TEST(RuntimeSouvenirs, AScreenThatCannotBeReadIsLoggedOnce) {
  // Read on the souvenir thread, or first the toast's place on the runtime thread.
  for (bool exclusion : {true, false}) {
    SCOPED_TRACE(exclusion ? "exclusion" : "no exclusion");
    Loop loop("souvenir_noscreen", kOneUnlocked);
    loop.platform.area = kArea;
    RuntimeState& s = loop.start();
    Souvenirs w;
    w.open(loop, exclusion);
    loop.platform.screen_readable = false;
    for (uint32_t id : {5u, 6u}) {
      loop.report(id, 100);
      loop.pass();
      w.work();
      loop.pass();
      // Without exclusion an unlock waits for the toast before it, so the first must be over
      // before the second is reported.
      while (s.toast) {
        loop.platform.advance_ms(500);
        loop.pass();
      }
      loop.pass();
    }
    // One read for each unlock in both modes: when the toast's place cannot be read, the worker
    // does not go on to try the whole area.
    EXPECT_EQ(loop.platform.captures.size(), 2u) << "both unlocks tried";
    EXPECT_EQ(w.writes, 0);
    EXPECT_EQ(std::count(loop.platform.logs.begin(), loop.platform.logs.end(),
                         std::string("could not read the screen for a souvenir")),
              1);
    EXPECT_EQ(loop.platform.toast_pushes() > 0, true) << "the toasts show all the same";
    // A read that never ended could hold the list back, since the list waits for it.
    EXPECT_FALSE(s.souvenirs.reading && !s.souvenirs.reading->over()) << "nothing left waiting";
  }
}

}  // namespace
}  // namespace ach::test
