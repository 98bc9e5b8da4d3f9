// The runtime thread's side of souvenirs: the unlocks waiting for their picture, when the screen is
// read for them, the results of the souvenir thread, and the pictures the list shows.
//
// A picture is taken on the pass of the unlock when the system leaves the overlay's windows out of
// captures; otherwise on the first pass on which none of them is showing, before the toast of that
// unlock appears. Unlocks within a second of a capture take the same picture, so a burst of
// unlocks reads the screen at most once a second; each still gets its own file.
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

struct SouvenirRequest {
  uint32_t id = 0;
  std::string name;  // in the language of the moment, never masked
  uint64_t unix_seconds = 0;
};

// The largest souvenir the list keeps per id, in pixels: twice the panel at scale 1.
inline constexpr uint32_t kSouvenirViewWidth = 640;
inline constexpr uint32_t kSouvenirViewHeight = 360;
inline constexpr auto kSouvenirCaptureGap = std::chrono::seconds(1);

struct SouvenirBook {
  std::filesystem::path folder;            // <data folder>\screenshots
  std::shared_ptr<SouvenirWorker> worker;  // none: souvenirs are off for this start
  bool exclusion = false;                  // the system leaves the overlay's windows out of captures
  std::deque<SouvenirRequest> waiting;
  std::shared_ptr<const ScreenPicture> last_capture;
  std::chrono::steady_clock::time_point last_capture_at{};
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

using SouvenirCapture = std::function<std::optional<ScreenPicture>()>;
using SouvenirLog = std::function<void(std::string_view)>;

// Starts the book: the folder, the worker (already running on its thread, or run by the caller)
// and its first job, the folder's index.
void open_souvenirs(SouvenirBook& book, std::filesystem::path data_folder, std::shared_ptr<SouvenirWorker> worker,
                    bool exclusion);

void request_souvenir(SouvenirBook& book, SouvenirRequest request);

// Takes the picture for the waiting unlocks when the moment allows (see above) and hands them to
// the worker. `overlays_shown`: one of the overlay's windows is on the screen; `area_usable`: the
// game's client area can be read. True when a capture was handed over.
bool take_souvenirs(SouvenirBook& book, std::chrono::steady_clock::time_point now, bool overlays_shown,
                    bool area_usable, const SouvenirCapture& capture, const SouvenirLog& log);

// Takes the worker's results: logs the first failed write of this start, records saved files and
// arrived pictures. True when something the list may show changed.
bool take_souvenir_results(SouvenirBook& book, const SouvenirLog& log);

// The id's souvenir for the list, when it is decoded; asks the worker for it the first time.
const Image* souvenir_picture(SouvenirBook& book, uint32_t id);

}  // namespace ach
