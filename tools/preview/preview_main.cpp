// preview: renders scenes to PNG so a screen state can be looked at.
//
//   preview --list
//   preview <scene> <out.png> [--scale S] [--alpha] [--fixed-text]
//   preview all <out-folder> [options]      every scene, as <out-folder>/<scene>.png
//   preview pack <pack-folder> <out-folder> [--theme T] [--language L] [--scale S]
//                                           a user pack's list pages, Settings tab and toast
//
// Pictures are flattened over opaque black, as the game would show them, unless --alpha keeps the
// canvas's own transparency. --fixed-text uses the workbench's fixed-advance glyphs in any build.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "gfx/frame.h"
#include "gfx/png_write.h"
#include "scene.h"
#include "text/text.h"

namespace ach::preview {

int run_pack_preview(int argc, char** argv);

std::vector<Scene>& scenes() {
  static std::vector<Scene> all;
  return all;
}

namespace {

// A checker of two greys: visible against any backdrop, unmistakably a stand-in.
Image synthetic_icon(uint32_t id) {
  Image img;
  img.width = img.height = 128;
  img.pixels.resize(128 * 128);
  const uint8_t hue = static_cast<uint8_t>(id * 47);
  for (uint32_t y = 0; y < 128; ++y) {
    for (uint32_t x = 0; x < 128; ++x) {
      const bool cell = ((x / 16) + (y / 16)) % 2 == 0;
      const uint8_t r = static_cast<uint8_t>(cell ? 230 : hue), g = static_cast<uint8_t>(cell ? 120 : 200 - hue / 2);
      img.pixels[x + y * 128] = rgba_unit(r, g, static_cast<uint8_t>(x * 2), 255);
    }
  }
  return img;
}

int usage() {
  std::fprintf(stderr,
               "usage: preview --list\n"
               "       preview <scene> <out.png> [--scale S] [--alpha] [--fixed-text]\n"
               "       preview all <out-folder> [--scale S] [--alpha] [--fixed-text]\n"
               "       preview pack <pack-folder> <out-folder> [--theme T] [--language L] [--scale S]\n");
  return 2;
}

}  // namespace

Canvas flatten(const Canvas& c) {
  std::vector<Pixel> shown;
  compose_pixels(c, shown);
  Canvas out(c.width, c.height, Pixel{0, 0, 0, 1});
  Pixel* px = out.write();
  for (size_t i = 0; i < shown.size() && i < out.pixel_count(); ++i) {
    const Pixel& s = shown[i];
    px[i] = Pixel{s.r, s.g, s.b, 1.0f};  // over opaque black the premultiplied colour is what shows
  }
  return out;
}

const Image& SceneContext::icon(uint32_t id) const {
  if (icons) {
    if (const Image* img = icon_for(*icons, std::nullopt, id)) return *img;
  }
  static std::unordered_map<uint32_t, Image> stand_ins;
  auto it = stand_ins.find(id);
  if (it == stand_ins.end()) it = stand_ins.emplace(id, synthetic_icon(id)).first;
  return it->second;
}

}  // namespace ach::preview

int main(int argc, char** argv) {
  using namespace ach;
  using namespace ach::preview;
  if (argc < 2) return usage();
  std::sort(scenes().begin(), scenes().end(), [](const Scene& a, const Scene& b) { return a.name < b.name; });
  const std::string what = argv[1];
  if (what == "--list") {
    for (const Scene& s : scenes()) std::printf("%-16s %s\n", s.name.c_str(), s.about.c_str());
    return 0;
  }
  if (what == "pack") {
#ifdef _WIN32
    return run_pack_preview(argc, argv);
#else
    std::fprintf(stderr, "preview pack: needs the Windows build, whose text and picture decoding are the game's\n");
    return 2;
#endif
  }
  if (argc < 3) return usage();
  const std::string out = argv[2];
  SceneContext ctx;
  bool keep_alpha = false, fixed_text = false;
  for (int i = 3; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--scale") && i + 1 < argc) {
      ctx.scale = std::strtof(argv[++i], nullptr);
      if (!(ctx.scale > 0.05f && ctx.scale < 8.0f)) return usage();
    } else if (!std::strcmp(argv[i], "--alpha")) {
      keep_alpha = true;
    } else if (!std::strcmp(argv[i], "--fixed-text")) {
      fixed_text = true;
    } else {
      return usage();
    }
  }
#ifdef _WIN32
  ctx.system_text = !fixed_text;
#endif
  if (fixed_text) set_glyph_source(&fixed_glyph_source());
  IconCache icons{std::filesystem::path()};
  ctx.icons = &icons;

  std::vector<std::pair<const Scene*, std::filesystem::path>> jobs;
  if (what == "all") {
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    for (const Scene& s : scenes()) jobs.emplace_back(&s, std::filesystem::path(out) / (s.name + ".png"));
  } else {
    for (const Scene& s : scenes()) {
      if (s.name == what) jobs.emplace_back(&s, std::filesystem::path(out));
    }
    if (jobs.empty()) {
      std::fprintf(stderr, "preview: no scene named \"%s\" (see --list)\n", what.c_str());
      return 2;
    }
  }
  int failures = 0;
  for (const auto& [scene, path] : jobs) {
    const Canvas c = scene->draw(ctx);
    const bool ok = write_canvas_png(path, keep_alpha ? c : flatten(c));
    std::printf("%s %s (%ux%u)\n", ok ? "wrote" : "FAILED", path.string().c_str(), c.width, c.height);
    failures += !ok;
  }
  return failures ? 1 : 0;
}
