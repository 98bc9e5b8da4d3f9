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
                    bool area_usable, const SouvenirCapture& capture, const SouvenirLog& log) {
  if (book.waiting.empty() || !book.worker || !area_usable) return false;
  if (overlays_shown && !book.exclusion) return false;  // wait until the screen shows only the game
  std::shared_ptr<const ScreenPicture> picture;
  if (book.last_capture && now - book.last_capture_at < kSouvenirCaptureGap) {
    picture = book.last_capture;
  } else {
    std::optional<ScreenPicture> taken = capture ? capture() : std::nullopt;
    if (!taken) {
      if (!book.capture_failure_logged) log("could not read the screen for a souvenir");
      book.capture_failure_logged = true;
      book.waiting.clear();
      return false;
    }
    picture = std::make_shared<const ScreenPicture>(std::move(*taken));
    book.last_capture = picture;
    book.last_capture_at = now;
  }
  for (const SouvenirRequest& r : book.waiting) {
    book.worker->post(SouvenirSave{picture, book.folder / path_from_utf8(souvenir_file_name(r.unix_seconds, r.id, r.name)),
                                   r.id});
  }
  book.waiting.clear();
  return true;
}

bool take_souvenir_results(SouvenirBook& book, const SouvenirLog& log) {
  if (!book.worker) return false;
  bool changed = false;
  while (std::optional<SouvenirResult> r = book.worker->take()) {
    if (auto* saved = std::get_if<SouvenirSaved>(&*r)) {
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
      book.loading.erase(loaded->id);
      auto it = book.newest.find(loaded->id);
      if (it == book.newest.end() || it->second != loaded->path) continue;  // a newer file came meanwhile
      book.pictures[loaded->id] = std::move(loaded->image);
      changed = true;
    }
  }
  if (changed) ++book.version;
  return changed;
}

const Image* souvenir_picture(SouvenirBook& book, uint32_t id) {
  if (auto it = book.pictures.find(id); it != book.pictures.end()) return it->second ? &*it->second : nullptr;
  auto file = book.newest.find(id);
  if (file == book.newest.end() || !book.worker || book.loading.count(id)) return nullptr;
  book.loading.insert(id);
  book.worker->post(SouvenirLoad{id, file->second, kSouvenirViewWidth, kSouvenirViewHeight});
  return nullptr;
}

}  // namespace ach
