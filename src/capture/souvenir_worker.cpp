#include "capture/souvenir_worker.h"

#include <algorithm>

#include "base/utf.h"
#include "capture/souvenir_name.h"
#include "progress/file_ops.h"

namespace ach {

SouvenirWorker::SouvenirWorker(SouvenirFileWrite write, SouvenirDecode decode)
    : write_(std::move(write)), decode_(std::move(decode)) {}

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

size_t SouvenirWorker::pending() {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_.size();
}

bool SouvenirWorker::run_one() {
  SouvenirJob job;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (jobs_.empty()) return false;
    job = std::move(jobs_.front());
    jobs_.pop_front();
  }
  SouvenirResult r = work(job);
  std::lock_guard<std::mutex> lock(mutex_);
  done_.push_back(std::move(r));
  return true;
}

void SouvenirWorker::run() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return !jobs_.empty(); });
    }
    try {
      run_one();
    } catch (...) {
      // Out of memory for a 4K picture, most likely: that souvenir is lost, the next one is tried.
    }
  }
}

SouvenirResult SouvenirWorker::work(SouvenirJob& job) {
  if (auto* save = std::get_if<SouvenirSave>(&job)) {
    SouvenirSaved out{save->id, save->path, {}};
    std::vector<uint8_t> png = save->picture ? encode_png_rgb(*save->picture) : std::vector<uint8_t>();
    save->picture.reset();  // the pixels go as soon as they are encoded
    if (png.empty()) {
      out.error = std::make_error_code(std::errc::invalid_argument);
      return out;
    }
    std::error_code ec;
    std::filesystem::create_directories(save->path.parent_path(), ec);
    out.error = write_(save->path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    return out;
  }
  if (auto* scan = std::get_if<SouvenirScan>(&job)) {
    SouvenirIndex out;
    std::vector<std::pair<SouvenirKey, std::filesystem::path>> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(scan->folder, ec), end; !ec && it != end; it.increment(ec)) {
      auto name = file_name_utf8(it->path());
      if (!name) continue;
      auto key = parse_souvenir_file_name(*name);
      if (!key) continue;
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
    for (size_t i = 0; i < found.size(); ++i)
      if (i + 1 == found.size() || found[i + 1].first.id != found[i].first.id)
        out.newest.emplace_back(found[i].first.id, found[i].second);
    return out;
  }
  auto& load = std::get<SouvenirLoad>(job);
  SouvenirLoaded out{load.id, load.path, std::nullopt};
  if (decode_) {
    if (auto img = decode_(load.path)) out.image = scale_to_fit(*img, load.max_width, load.max_height);
  }
  return out;
}

Image scale_to_fit(const Image& img, uint32_t max_w, uint32_t max_h) {
  if (img.width == 0 || img.height == 0 || img.pixels.size() < size_t(img.width) * img.height) return {};
  if (max_w == 0 || max_h == 0 || (img.width <= max_w && img.height <= max_h)) return img;
  const double k = std::min(double(max_w) / img.width, double(max_h) / img.height);
  const uint32_t w = std::max<uint32_t>(1, static_cast<uint32_t>(img.width * k));
  const uint32_t h = std::max<uint32_t>(1, static_cast<uint32_t>(img.height * k));
  Image out;
  out.width = w;
  out.height = h;
  out.pixels.resize(size_t(w) * h);
  for (uint32_t y = 0; y < h; ++y) {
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
