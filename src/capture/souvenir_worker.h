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
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "capture/png_encode.h"
#include "gfx/image.h"

namespace ach {

class ImageDecoder;

// An unlock waiting for its souvenir.
struct SouvenirRequest {
  uint32_t id = 0;
  std::string name;  // in the language of the moment, never masked
  uint64_t unix_seconds = 0;
};

// A rectangle of the screen, in screen pixels.
struct ScreenRect {
  int32_t left = 0, top = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  bool contains(const ScreenRect& r) const {
    return r.left >= left && r.top >= top && r.left + r.width <= left + width && r.top + r.height <= top + height;
  }
};
ScreenRect intersect(const ScreenRect& a, const ScreenRect& b);
ScreenRect bounding(const ScreenRect& a, const ScreenRect& b);

// Writes a whole file so that a reader sees the old file or the new one, never a part.
using SouvenirFileWrite = std::function<std::error_code(const std::filesystem::path&, std::string_view)>;
// Decodes a picture file; nothing when it cannot.
using SouvenirDecode = std::function<std::optional<Image>(const std::filesystem::path&)>;
// Reads what the screen shows over the rectangle; nothing when it cannot. Called on the souvenir
// thread.
using SouvenirScreenRead = std::function<std::optional<ScreenPicture>(const ScreenRect&)>;

// One read of the screen on the souvenir thread, watched by the runtime thread: where the system
// cannot leave the overlay's windows out of a capture, they must not show anywhere but where the
// picture is mended while the read runs. The runtime thread holds them back until it is over, or
// gives the read up when it cannot wait longer.
class ScreenReadWatch {
 public:
  // Runtime thread: whether the screen has been read (nothing shown from now on is in the picture).
  bool over();
  // Runtime thread, before a window shows where the read may see it: the picture, when the read
  // is not over yet, is thrown away. True when it was.
  bool give_up();
  // Souvenir thread, as soon as the read returns: false when the picture was given up meanwhile.
  bool finish();

 private:
  std::mutex mutex_;
  bool over_ = false;
  bool given_up_ = false;
};

// Pixels of the screen read on the runtime thread just before the toast's window first showed,
// over the place it takes; they replace what the later read of the whole area saw there.
struct ScreenPatch {
  ScreenRect at;
  ScreenPicture picture;
};

// Reads the client area, mends it with the patch, and writes one file per unlock; `read` false
// takes the picture of the shot before (unlocks within a second of it).
struct SouvenirShot {
  std::filesystem::path folder;
  std::vector<SouvenirRequest> requests;
  bool read = true;
  ScreenRect area;
  std::optional<ScreenPatch> patch;
  std::shared_ptr<ScreenReadWatch> watch;  // none: nothing needs to wait for the read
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
using SouvenirJob = std::variant<SouvenirShot, SouvenirScan, SouvenirLoad>;

struct SouvenirSaved {
  uint32_t id = 0;
  std::filesystem::path path;
  std::error_code error;  // set when the picture could not be written
};
// A shot that made no picture: the screen could not be read, or the read was given up (its
// unlocks are handed back to wait for another moment).
struct SouvenirUnread {
  bool given_up = false;
  std::vector<SouvenirRequest> requests;
};
struct SouvenirIndex {
  std::vector<std::pair<uint32_t, std::filesystem::path>> newest;  // id and its newest file
};
struct SouvenirLoaded {
  uint32_t id = 0;
  std::filesystem::path path;
  std::optional<Image> image;
};
using SouvenirResult = std::variant<SouvenirSaved, SouvenirUnread, SouvenirIndex, SouvenirLoaded>;

class SouvenirWorker {
 public:
  SouvenirWorker(SouvenirFileWrite write, SouvenirDecode decode, SouvenirScreenRead read);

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
  void work(SouvenirJob& job, std::vector<SouvenirResult>& out);
  void shoot(SouvenirShot& shot, std::vector<SouvenirResult>& out);

  SouvenirFileWrite write_;
  SouvenirDecode decode_;
  SouvenirScreenRead read_;
  // The last shot's file, for the unlocks that share its picture; empty when it made none.
  std::vector<uint8_t> last_png_;
  bool last_given_up_ = false;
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
