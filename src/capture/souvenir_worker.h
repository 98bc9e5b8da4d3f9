// The souvenir thread: encodes and writes the pictures taken at unlocks, indexes the screenshots
// folder, and decodes and scales a souvenir for the list, so that none of it costs the runtime
// thread (or a game thread) anything but handing the work over and taking the results.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "capture/png_encode.h"
#include "gfx/image.h"

namespace ach {

class ImageDecoder;

// Writes a whole file so that a reader sees the old file or the new one, never a part.
using SouvenirFileWrite = std::function<std::error_code(const std::filesystem::path&, std::string_view)>;
// Decodes a picture file; nothing when it cannot.
using SouvenirDecode = std::function<std::optional<Image>(const std::filesystem::path&)>;

struct SouvenirSave {
  std::shared_ptr<const ScreenPicture> picture;  // one capture may serve several unlocks
  std::filesystem::path path;
  uint32_t id = 0;
};
// Finds the newest souvenir of every id in the folder.
struct SouvenirScan {
  std::filesystem::path folder;
};
// Decodes a souvenir and scales it down to fit max_width × max_height.
struct SouvenirLoad {
  uint32_t id = 0;
  std::filesystem::path path;
  uint32_t max_width = 0, max_height = 0;
};
using SouvenirJob = std::variant<SouvenirSave, SouvenirScan, SouvenirLoad>;

struct SouvenirSaved {
  uint32_t id = 0;
  std::filesystem::path path;
  std::error_code error;  // set when the picture could not be written
};
struct SouvenirIndex {
  std::vector<std::pair<uint32_t, std::filesystem::path>> newest;  // id and its newest file
};
struct SouvenirLoaded {
  uint32_t id = 0;
  std::filesystem::path path;
  std::optional<Image> image;
};
using SouvenirResult = std::variant<SouvenirSaved, SouvenirIndex, SouvenirLoaded>;

class SouvenirWorker {
 public:
  SouvenirWorker(SouvenirFileWrite write, SouvenirDecode decode);

  // From the runtime thread: never waits for the work.
  void post(SouvenirJob job);
  std::optional<SouvenirResult> take();

  // The thread's body: works for ever, waiting while there is nothing to do.
  [[noreturn]] void run();
  // Does one waiting job on the calling thread; false when there was none (tests).
  bool run_one();
  // Jobs posted and not yet done.
  size_t pending();

 private:
  SouvenirResult work(SouvenirJob& job);

  SouvenirFileWrite write_;
  SouvenirDecode decode_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<SouvenirJob> jobs_;
  std::deque<SouvenirResult> done_;
};

// The picture made smaller by whole box averages so that it fits max_w × max_h (never larger).
Image scale_to_fit(const Image& image, uint32_t max_w, uint32_t max_h);

// Writes the souvenir's file through the data folder's one atomic write.
std::error_code write_souvenir_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace ach
