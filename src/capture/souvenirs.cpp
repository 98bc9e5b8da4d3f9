/*
 * Moves each unlock from waiting to a saved file and a picture in memory, without blocking on the
 * worker. take_souvenirs turns all the waiting unlocks into one unsent shot, send_souvenir_shot
 * posts it, and take_souvenir_results later folds the outcome back into the book. The book has no
 * lock, so all these functions belong on one thread; only the worker and the watch are shared with
 * the other. Without a worker, requests are dropped and nothing else happens.
 */
#include "capture/souvenirs.h"

#include "base/fmt.h"
#include "base/utf.h"
#include "capture/souvenir_name.h"
#include "progress/file_ops.h"

namespace ach {

void open_souvenirs(SouvenirBook& book, std::filesystem::path data_folder, std::shared_ptr<SouvenirWorker> worker,
                    bool exclusion) {
  book.folder = std::move(data_folder) / std::string(kSouvenirFolder);
  book.worker = std::move(worker);
  book.exclusion = exclusion;
  if (book.worker) book.worker->post(SouvenirScan{book.folder});
}

void request_souvenir(SouvenirBook& book, SouvenirRequest request) {
  if (!book.worker) return;
  book.waiting.push_back(std::move(request));
}

bool take_souvenirs(SouvenirBook& book, std::chrono::steady_clock::time_point now, bool overlays_shown,
                    std::optional<ScreenRect> area, ScreenRect toast_place, const SouvenirCapture& capture,
                    const SouvenirLog& log) {
  // The unlocks stay in waiting here, so a later pass tries again.
  if (book.waiting.empty() || !book.worker || !area || area->empty()) return false;
  if (overlays_shown && !book.exclusion) return false;  // wait until the screen shows only the game
  // With a read at 10.0 s, unlocks taken at 10.6 s reuse its picture. Reuse does not move
  // last_capture_at, so at 11.0 s the screen is read afresh.
  const bool again = book.captured && now - book.last_capture_at < kSouvenirCaptureGap;
  // A shot that reuses the picture need not wait for the read: the worker keeps the order of jobs,
  // so the read is finished first.
  if (book.unsent || (!again && book.reading && !book.reading->over())) return false;  // one read at a time
  SouvenirShot shot{book.folder, {book.waiting.begin(), book.waiting.end()}, !again, *area, std::nullopt, nullptr};
  if (!again && !book.exclusion) {
    const ScreenRect place = intersect(toast_place, *area);
    if (!place.empty()) {
      // Must happen before the toast shows, or the patch would contain the toast itself.
      std::optional<ScreenPicture> under = capture ? capture(place) : std::nullopt;
      // A picture of the wrong size counts as a failure, since the worker would not apply it and
      // the toast would stay visible.
      if (!under || under->width != static_cast<uint32_t>(place.width) ||
          under->height != static_cast<uint32_t>(place.height)) {
        if (!book.capture_failure_logged) log("could not read the screen for a souvenir");
        book.capture_failure_logged = true;
        book.waiting.clear();
        return false;
      }
      shot.patch = ScreenPatch{place, std::move(*under)};
    }
    shot.watch = std::make_shared<ScreenReadWatch>();
    book.reading = shot.watch;
    book.reading_since = now;
    book.reading_area = *area;
    book.reading_patch = place;
  }
  if (!again) {
    book.captured = true;
    book.last_capture_at = now;
  }
  book.waiting.clear();
  book.unsent = std::move(shot);
  return true;
}

void send_souvenir_shot(SouvenirBook& book) {
  if (!book.unsent) return;
  book.worker->post(std::move(*book.unsent));
  // A moved-from optional still holds a value, and would block every later shot.
  book.unsent.reset();
}

bool souvenir_holds_windows(SouvenirBook& book, std::chrono::steady_clock::time_point now) {
  if (!book.reading) return false;
  // Past the limit the watch is given up and let go, so neither windows nor the next shot wait for
  // a slow read. The worker's shot keeps its own reference to the watch.
  if (!book.reading->over() && now - book.reading_since < kSouvenirHoldLimit) return true;
  book.reading->give_up();  // nothing when it is over already
  book.reading.reset();
  return false;
}

void souvenir_toast_moves(SouvenirBook& book, const ScreenRect& place) {
  if (!book.reading) return;
  const ScreenRect seen = intersect(place, book.reading_area);
  // Only the part inside the area being read matters; while the patch covers that, the toast will
  // be painted over.
  if (seen.empty() || book.reading_patch.contains(seen)) return;
  book.reading->give_up();
  book.reading.reset();
}

bool take_souvenir_results(SouvenirBook& book, const SouvenirLog& log) {
  if (!book.worker) return false;
  bool changed = false;
  while (std::optional<SouvenirResult> r = book.worker->take()) {
    if (auto* unread = std::get_if<SouvenirUnread>(&*r)) {
      // Put in front, so that older unlocks stay ahead of those that came since.
      if (unread->given_up) {
        // Their picture would have shown a window of ours: they wait for the next moment.
        book.waiting.insert(book.waiting.begin(), std::make_move_iterator(unread->requests.begin()),
                            std::make_move_iterator(unread->requests.end()));
        // There is no picture to share, so the next shot must read the screen even within the
        // second.
        book.captured = false;
      } else {
        if (!book.capture_failure_logged) log("could not read the screen for a souvenir");
        book.capture_failure_logged = true;
      }
    } else if (auto* saved = std::get_if<SouvenirSaved>(&*r)) {
      if (saved->error) {
        if (!book.write_failure_logged)
          log(format("could not save souvenir {}: {}", path_text(saved->path), error_text(saved->error)));
        book.write_failure_logged = true;
        continue;
      }
      book.newest[saved->id] = saved->path;
      book.pictures.erase(saved->id);  // the next look loads the new picture
      changed = true;
    } else if (auto* index = std::get_if<SouvenirIndex>(&*r)) {
      for (auto& [id, path] : index->newest) book.newest.emplace(id, path);  // a save of this start wins
      changed = changed || !index->newest.empty();
    } else if (auto* loaded = std::get_if<SouvenirLoaded>(&*r)) {
      // Cleared before the path is compared, so that when this picture is out of date the newer
      // file can be asked for.
      book.loading.erase(loaded->id);
      auto it = book.newest.find(loaded->id);
      if (it == book.newest.end() || it->second != loaded->path) continue;  // a newer file came meanwhile
      // A failed decode is stored too, as an empty value, so the file is not loaded again on every
      // look.
      book.pictures[loaded->id] = std::move(loaded->image);
      changed = true;
    }
  }
  if (changed) ++book.version;
  return changed;
}

// The pointer leads into the book's map, so use it before the next take_souvenir_results, which
// may replace or erase the picture.
const Image* souvenir_picture(SouvenirBook& book, uint32_t id) {
  if (auto it = book.pictures.find(id); it != book.pictures.end()) return it->second ? &*it->second : nullptr;
  auto file = book.newest.find(id);
  if (file == book.newest.end() || !book.worker || book.loading.count(id)) return nullptr;
  // Keeps repeated looks from posting the same load again until its result is taken.
  book.loading.insert(id);
  book.worker->post(SouvenirLoad{id, file->second, kSouvenirViewWidth, kSouvenirViewHeight});
  return nullptr;
}

}  // namespace ach
