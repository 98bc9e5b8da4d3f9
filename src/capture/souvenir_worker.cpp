/*
 * Runs souvenir jobs one at a time, in the order they were posted, and queues their results for
 * the posting side to collect. run sleeps until a job is there, run_one takes it off the queue,
 * work picks the branch for its kind, and take hands the results out, oldest first. One mutex
 * guards both queues but is not held during the work. The last PNG is kept between jobs without a
 * lock, so only one thread at a time may run jobs, and a shot that does not read relies on the
 * shot before it.
 */
#include "capture/souvenir_worker.h"

#include <algorithm>

#include "base/utf.h"
#include "capture/souvenir_name.h"
#include "progress/file_ops.h"

namespace ach {

ScreenRect intersect(const ScreenRect& a, const ScreenRect& b) {
  // Edges are worked out in 64 bits because left + width can exceed int32_t. Rectangles that only
  // touch, such as 10 to 30 and 30 to 50, give an empty one.
  const int64_t l = std::max(a.left, b.left), t = std::max(a.top, b.top);
  const int64_t r = std::min<int64_t>(int64_t(a.left) + a.width, int64_t(b.left) + b.width);
  const int64_t d = std::min<int64_t>(int64_t(a.top) + a.height, int64_t(b.top) + b.height);
  if (r <= l || d <= t) return {};
  return {static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r - l), static_cast<int32_t>(d - t)};
}

ScreenRect bounding(const ScreenRect& a, const ScreenRect& b) {
  // An empty rectangle must not count, or its left and top would stretch the result.
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int32_t l = std::min(a.left, b.left), t = std::min(a.top, b.top);
  const int32_t r = std::max(a.left + a.width, b.left + b.width), d = std::max(a.top + a.height, b.top + b.height);
  return {l, t, r - l, d - t};
}

bool ScreenReadWatch::over() {
  std::lock_guard<std::mutex> lock(mutex_);
  return over_;
}

// This and finish settle under one lock which came first: either the read is thrown away and
// finish returns false, or it is kept and this returns false.
bool ScreenReadWatch::give_up() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (over_) return false;
  given_up_ = true;
  return true;
}

bool ScreenReadWatch::finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Set even for a read given up, and harmless to repeat, as run_one does when a job throws after
  // its read.
  over_ = true;
  return !given_up_;
}

SouvenirWorker::SouvenirWorker(SouvenirFileWrite write, SouvenirDecode decode, SouvenirScreenRead read)
    : write_(std::move(write)), decode_(std::move(decode)), read_(std::move(read)) {}

void SouvenirWorker::post(SouvenirJob job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

std::optional<SouvenirResult> SouvenirWorker::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (done_.empty()) return std::nullopt;
  SouvenirResult r = std::move(done_.front());
  done_.pop_front();
  return r;
}

// Counts the queue only: a job that run_one has already taken off is not included.
size_t SouvenirWorker::pending() {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_.size();
}

bool SouvenirWorker::run_one() {
  SouvenirJob job;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (jobs_.empty()) return false;
    // Moved out so that the lock can be dropped before the work; otherwise post and take would
    // wait for a whole encode.
    job = std::move(jobs_.front());
    jobs_.pop_front();
  }
  // Lives outside the try, so files saved before an exception are still reported.
  std::vector<SouvenirResult> results;
  try {
    work(job, results);
  } catch (...) {
    // Out of memory for a 4K picture, most likely: that souvenir is lost, the next one is tried.
    // A read still watched is over all the same, so that no window waits for it.
    if (auto* shot = std::get_if<SouvenirShot>(&job); shot && shot->watch) shot->watch->finish();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  for (SouvenirResult& r : results) done_.push_back(std::move(r));
  return true;
}

void SouvenirWorker::run() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // The condition is tested before sleeping, so a job posted earlier is not missed. The lock
      // ends with this block because run_one takes the same mutex.
      wake_.wait(lock, [this] { return !jobs_.empty(); });
    }
    try {
      run_one();
    } catch (...) {
      // Out of memory even for the results: the job is lost, the next one is tried.
    }
  }
}

void SouvenirWorker::shoot(SouvenirShot& shot, std::vector<SouvenirResult>& out) {
  if (shot.read) {
    std::optional<ScreenPicture> picture = read_ ? read_(shot.area) : std::nullopt;
    // Reported before mending and encoding, so that waiting windows are held only for the read
    // itself.
    const bool kept = shot.watch ? shot.watch->finish() : true;
    // These two outlive the job: a following shot with read false writes the same PNG, or fails in
    // the same way as this one.
    last_png_.clear();
    last_given_up_ = !kept;
    if (picture && kept) {
      if (shot.patch) {
        // The toast's place as it was before the toast showed.
        const ScreenPatch& p = *shot.patch;
        // Clipped to the size the picture really has, not the size asked for, so that the row
        // copies stay inside its pixels.
        const ScreenRect on = intersect(p.at, ScreenRect{shot.area.left, shot.area.top,
                                                         static_cast<int32_t>(picture->width),
                                                         static_cast<int32_t>(picture->height)});
        // The source offsets below use the patch's own width as row length, so a picture of
        // another size is not used.
        if (!on.empty() && p.picture.width == static_cast<uint32_t>(p.at.width) &&
            p.picture.height == static_cast<uint32_t>(p.at.height)) {
          for (int32_t y = on.top; y < on.top + on.height; ++y) {
            const uint32_t* from = p.picture.pixels.data() + size_t(y - p.at.top) * p.picture.width + (on.left - p.at.left);
            uint32_t* to = picture->pixels.data() + size_t(y - shot.area.top) * picture->width + (on.left - shot.area.left);
            std::copy_n(from, on.width, to);
          }
        }
      }
      // Frees the patch's pixels before the encoder needs memory.
      shot.patch.reset();
      last_png_ = encode_png_rgb(*picture);  // empty for a picture without pixels: none was read
    }
  }
  if (last_png_.empty()) {
    // Only a given-up read returns its unlocks; after a failed one the list is empty and they are
    // dropped.
    out.push_back(SouvenirUnread{last_given_up_, last_given_up_ ? std::move(shot.requests) : std::vector<SouvenirRequest>()});
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(shot.folder, ec);
  for (const SouvenirRequest& r : shot.requests) {
    SouvenirSaved saved{r.id, shot.folder / path_from_utf8(souvenir_file_name(r.unix_seconds, r.id, r.name)), {}};
    // Every request gets its own file with the same bytes, and a failed write does not stop the
    // others.
    saved.error = write_(saved.path, std::string_view(reinterpret_cast<const char*>(last_png_.data()), last_png_.size()));
    out.push_back(std::move(saved));
  }
}

void SouvenirWorker::work(SouvenirJob& job, std::vector<SouvenirResult>& results) {
  if (auto* shot = std::get_if<SouvenirShot>(&job)) {
    shoot(*shot, results);
    return;
  }
  if (auto* scan = std::get_if<SouvenirScan>(&job)) {
    SouvenirIndex out;
    std::vector<std::pair<SouvenirKey, std::filesystem::path>> found;
    std::error_code ec;
    // A folder that is missing or cannot be read ends the loop through ec, and the index goes out
    // with what was found so far.
    for (std::filesystem::directory_iterator it(scan->folder, ec), end; !ec && it != end; it.increment(ec)) {
      auto name = file_name_utf8(it->path());
      if (!name) continue;
      auto key = parse_souvenir_file_name(*name);
      if (!key) continue;
      // Kept apart from ec, so that one entry whose type cannot be read is skipped without ending
      // the scan.
      std::error_code fec;
      if (!it->is_regular_file(fec)) continue;
      found.emplace_back(*key, it->path());
    }
    // Newest per id; on equal times the name that sorts last.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      if (a.first.id != b.first.id) return a.first.id < b.first.id;
      if (a.first.unix_seconds != b.first.unix_seconds) return a.first.unix_seconds < b.first.unix_seconds;
      return a.second < b.second;
    });
    // After the sort, the last entry of each run of equal ids is the newest: for id 12 at times
    // 100 and 200, the second is kept.
    for (size_t i = 0; i < found.size(); ++i)
      if (i + 1 == found.size() || found[i + 1].first.id != found[i].first.id)
        out.newest.emplace_back(found[i].first.id, found[i].second);
    results.push_back(std::move(out));
    return;
  }
  auto& load = std::get<SouvenirLoad>(job);
  // A result goes out even when decoding fails, with no image, so that the asker can stop waiting
  // for this id.
  SouvenirLoaded out{load.id, load.path, std::nullopt};
  if (decode_) {
    if (auto img = decode_(load.path)) out.image = scale_to_fit(*img, load.max_width, load.max_height);
  }
  results.push_back(std::move(out));
}

Image scale_to_fit(const Image& img, uint32_t max_w, uint32_t max_h) {
  if (img.width == 0 || img.height == 0 || img.pixels.size() < size_t(img.width) * img.height) return {};
  if (max_w == 0 || max_h == 0 || (img.width <= max_w && img.height <= max_h)) return img;
  // The smaller ratio makes both sides fit: 2560 × 1080 into 640 × 360 takes 0.25, not 0.33, and
  // gives 640 × 270.
  const double k = std::min(double(max_w) / img.width, double(max_h) / img.height);
  const uint32_t w = std::max<uint32_t>(1, static_cast<uint32_t>(img.width * k));
  // A very flat picture would round down to nothing: 10000 × 10 into 640 × 360 gives a height of
  // 0.64, raised to 1.
  const uint32_t h = std::max<uint32_t>(1, static_cast<uint32_t>(img.height * k));
  Image out;
  out.width = w;
  out.height = h;
  out.pixels.resize(size_t(w) * h);
  for (uint32_t y = 0; y < h; ++y) {
    // Each box starts where the one before ended, so no source row is skipped or counted twice: 5
    // rows into 2 give rows 0-1 and 2-4.
    const uint32_t y0 = static_cast<uint32_t>(uint64_t(y) * img.height / h);
    const uint32_t y1 = std::max(y0 + 1, static_cast<uint32_t>(uint64_t(y + 1) * img.height / h));
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t x0 = static_cast<uint32_t>(uint64_t(x) * img.width / w);
      const uint32_t x1 = std::max(x0 + 1, static_cast<uint32_t>(uint64_t(x + 1) * img.width / w));
      uint64_t sum[4] = {0, 0, 0, 0};
      for (uint32_t sy = y0; sy < y1; ++sy) {
        const uint32_t* row = img.pixels.data() + size_t(sy) * img.width;
        for (uint32_t sx = x0; sx < x1; ++sx) {
          const uint32_t u = row[sx];
          sum[0] += u & 0xFF;
          sum[1] += (u >> 8) & 0xFF;
          sum[2] += (u >> 16) & 0xFF;
          sum[3] += u >> 24;
        }
      }
      const uint64_t n = uint64_t(y1 - y0) * (x1 - x0);
      // Adding n / 2 rounds to the nearest value: a sum of 10 over 4 pixels gives 12 / 4 = 3.
      out.pixels[size_t(y) * w + x] = rgba_unit(static_cast<uint8_t>((sum[0] + n / 2) / n),
                                                static_cast<uint8_t>((sum[1] + n / 2) / n),
                                                static_cast<uint8_t>((sum[2] + n / 2) / n),
                                                static_cast<uint8_t>((sum[3] + n / 2) / n));
    }
  }
  return out;
}

std::error_code write_souvenir_file(const std::filesystem::path& path, std::string_view bytes) {
  return write_file_atomic(path, bytes);
}

}  // namespace ach
