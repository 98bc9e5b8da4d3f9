// Scenes of the preview tool: a name, a line saying what it shows, and a function that draws it.
// A file in this folder adds one with ACH_PREVIEW_SCENE; the tool finds it by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/image.h"
#include "pack/icon.h"

namespace ach::preview {

struct SceneContext {
  float scale = 1.0f;        // screen scale; scenes size themselves from it
  IconCache* icons;          // built-in and own pictures (nothing decodes in the workbench build)
  bool system_text = false;  // true when the text comes from the system's rasteriser
  // The icon for an id, or a synthetic stand-in when nothing could be decoded.
  const Image& icon(uint32_t id) const;
};

// A stand-in for a souvenir, the picture of the game kept at an unlock: a dusk sky over a skyline.
const Image& scene_souvenir();

using SceneFn = Canvas (*)(const SceneContext&);

struct Scene {
  std::string name;
  std::string about;
  SceneFn draw;
};

std::vector<Scene>& scenes();

// The picture over opaque black, as the game would show it.
Canvas flatten(const Canvas& c);

struct SceneRegistration {
  SceneRegistration(const char* name, const char* about, SceneFn draw) { scenes().push_back({name, about, draw}); }
};

#define ACH_PREVIEW_CONCAT2(a, b) a##b
#define ACH_PREVIEW_CONCAT(a, b) ACH_PREVIEW_CONCAT2(a, b)
#define ACH_PREVIEW_SCENE(fn, name, about)                                                      \
  static ::ach::Canvas fn(const ::ach::preview::SceneContext&);                                 \
  static const ::ach::preview::SceneRegistration ACH_PREVIEW_CONCAT(fn, _registration){name, about, fn}; \
  static ::ach::Canvas fn(const ::ach::preview::SceneContext& ctx)

}  // namespace ach::preview
