// The runtime thread's side of souvenirs: the unlocks waiting for their picture, when the screen is
// read for them, the results of the souvenir thread, and the pictures the list shows.
//
// A picture is taken on the pass of the unlock when the system leaves the overlay's windows out of
// captures; otherwise on the first pass on which none of them is showing, as the toast of that
// unlock starts. The whole client area is read on the souvenir thread, so the runtime thread never
// waits for it. Where the system cannot leave our windows out, the runtime thread first reads only
// the place the starting toast takes over its life (a small rectangle), the toast shows at once,
// and the souvenir thread puts those pixels in place of whatever its later read found there; until
// that read is over no other window of ours shows (for at most kSouvenirHoldLimit, after which the
// read is given up and its unlocks wait for the next moment with nothing of ours on the screen).
// Unlocks within a second of a capture take the same picture, so a burst of unlocks reads the
// screen at most once a second; each still gets its own file.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "capture/souvenir_worker.h"

namespace ach {

// The largest souvenir the list keeps per id, in pixels: twice the panel at scale 1.
inline constexpr uint32_t kSouvenirViewWidth = 640;
inline constexpr uint32_t kSouvenirViewHeight = 360;
inline constexpr auto kSouvenirCaptureGap = std::chrono::seconds(1);
// The longest the list (or a next toast) waits for the souvenir thread's read of the screen.
inline constexpr auto kSouvenirHoldLimit = std::chrono::milliseconds(500);

struct SouvenirBook {
  std::filesystem::path folder;            // <data folder>\screenshots
  std::shared_ptr<SouvenirWorker> worker;  // none: souvenirs are off for this start
  bool exclusion = false;                  // the system leaves the overlay's windows out of captures
  std::deque<SouvenirRequest> waiting;
  bool captured = false;  // a shot was taken at last_capture_at, and its picture may serve again
  std::chrono::steady_clock::time_point last_capture_at{};
  // The read of the screen that the overlay's windows wait for, since when, and the part of the
  // client area it was mended for (where the toast may show meanwhile).
  std::shared_ptr<ScreenReadWatch> reading;
  std::chrono::steady_clock::time_point reading_since{};
  ScreenRect reading_area, reading_patch;
  // A shot taken on this pass, handed to the worker once the toast's first picture is out, so that
  // the souvenir thread's read of the screen does not stand in that picture's way.
  std::optional<SouvenirShot> unsent;
  bool write_failure_logged = false;
  bool capture_failure_logged = false;
  // The newest file of each id, from the folder's index at start and from this start's saves.
  std::unordered_map<uint32_t, std::filesystem::path> newest;
  // Pictures for the list, decoded once; an empty value records that the file could not be read.
  std::unordered_map<uint32_t, std::optional<Image>> pictures;
  std::unordered_set<uint32_t> loading;
  // Changes whenever a picture the list may show arrives, so a kept page is drawn again.
  uint32_t version = 0;
};

// Reads the screen over a rectangle on the calling thread.
using SouvenirCapture = std::function<std::optional<ScreenPicture>(const ScreenRect&)>;
using SouvenirLog = std::function<void(std::string_view)>;

// Starts the book: the folder, the worker (already running on its thread, or run by the caller)
// and its first job, the folder's index.
void open_souvenirs(SouvenirBook& book, std::filesystem::path data_folder, std::shared_ptr<SouvenirWorker> worker,
                    bool exclusion);

void request_souvenir(SouvenirBook& book, SouvenirRequest request);

// Takes the picture for the waiting unlocks when the moment allows (see above) and hands them to
// the worker. `overlays_shown`: one of the overlay's windows is on the screen; `area`: the game's
// client area, nothing when it cannot be read; `toast_place`: where the toast that starts on this
// pass lies over its whole life (empty when none starts); `capture` reads the screen under it on
// this thread. True when a shot was taken; send_souvenir_shot hands it over.
bool take_souvenirs(SouvenirBook& book, std::chrono::steady_clock::time_point now, bool overlays_shown,
                    std::optional<ScreenRect> area, ScreenRect toast_place, const SouvenirCapture& capture,
                    const SouvenirLog& log);

void send_souvenir_shot(SouvenirBook& book);

// Whether a window of ours that is not yet showing must wait before it shows: true while the
// souvenir thread reads a screen on which our windows cannot be left out, for at most
// kSouvenirHoldLimit; past that the read is given up and the window may show.
bool souvenir_holds_windows(SouvenirBook& book, std::chrono::steady_clock::time_point now);

// The toast's window is about to show at `place` (screen pixels): where that leaves the part the
// read in progress is mended for (the game window moved meanwhile), the read is given up.
void souvenir_toast_moves(SouvenirBook& book, const ScreenRect& place);

// Takes the worker's results: logs the first failed write or read of this start, records saved
// files and arrived pictures, and puts the unlocks of a given-up read back to wait. True when
// something the list may show changed.
bool take_souvenir_results(SouvenirBook& book, const SouvenirLog& log);

// The id's souvenir for the list, when it is decoded; asks the worker for it the first time.
const Image* souvenir_picture(SouvenirBook& book, uint32_t id);

}  // namespace ach
