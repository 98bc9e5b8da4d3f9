/*
 * Carries out the script's pad and game-view lines. A pad line overwrites the shared pad state,
 * and a game-view line reads input back through functions exported by padview.dll and writes what
 * they report to the record. standin_pad_start has to run first, since without the module it
 * loads, game-view can only note that there is no padview.
 */
#include "game_pad_lines.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "pad_state_standin.h"

namespace {

HMODULE g_padview = nullptr;

// Takes either a hex mask or names joined by "+", in any letter case: "0x1100" and "lb+a" both
// give 0x1100. Unknown names add nothing, and so does a decimal number, which is looked up as a
// name.
uint16_t parse_buttons(const std::string& text) {
  if (text == "none" || text.empty()) return 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return static_cast<uint16_t>(strtoul(text.c_str(), nullptr, 16));
  static const struct {
    const char* name;
    uint16_t bit;
  } names[] = {{"Up", 0x0001},   {"Down", 0x0002}, {"Left", 0x0004}, {"Right", 0x0008}, {"Menu", 0x0010},
               {"View", 0x0020}, {"L3", 0x0040},   {"R3", 0x0080},   {"LB", 0x0100},    {"RB", 0x0200},
               {"Guide", 0x0400}, {"A", 0x1000},   {"B", 0x2000},    {"X", 0x4000},     {"Y", 0x8000}};
  uint16_t out = 0;
  std::stringstream parts(text);
  std::string part;
  while (std::getline(parts, part, '+')) {
    for (const auto& n : names)
      if (_stricmp(part.c_str(), n.name) == 0) out |= n.bit;
  }
  return out;
}

template <typename Fn>
Fn padview(const char* name) {
  // Null when the module or the export is absent. Nothing checks Fn against the real function, so
  // the caller's signature must match it exactly.
  return g_padview ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(g_padview, name))) : nullptr;
}

void game_view(const std::string& label, std::istringstream& args, FILE* record) {
  if (!record) return;
  auto key = padview<SHORT (*)(int)>("PadViewKey");
  auto xinput = padview<DWORD (*)(DWORD, void*)>("PadViewXInput");
  auto button = padview<bool (*)(int)>("PadViewSdlButton");
  auto axis = padview<int16_t (*)(int)>("PadViewSdlAxis");
  if (!key || !xinput || !button || !axis) {
    fprintf(record, "game-view %s no padview\n", label.c_str());
    fflush(record);
    return;
  }
  std::string vk;
  while (args >> vk) {
    int code = static_cast<int>(strtoul(vk.c_str(), nullptr, 0));
    // The top bit of the key state means down at this moment; the other bits are ignored.
    fprintf(record, "game-view %s key %d %d\n", label.c_str(), code, (key(code) & 0x8000) ? 1 : 0);
  }
  StandinXInputState s{};
  DWORD r = xinput(0, &s);
  fprintf(record, "game-view %s xinput result %lu packet %lu buttons %#x triggers %u %u sticks %d %d %d %d\n",
          label.c_str(), static_cast<unsigned long>(r), static_cast<unsigned long>(s.packet), s.buttons,
          s.left_trigger, s.right_trigger, s.left_x, s.left_y, s.right_x, s.right_y);
  unsigned sdl = 0;
  for (int b = 0; b < kStandinSdlButtonCount; ++b)
    if (button(b)) sdl |= kStandinSdlButtonBits[b];
  fprintf(record, "game-view %s sdl buttons %#x axes %d %d %d %d %d %d\n", label.c_str(), sdl, axis(0), axis(1),
          axis(2), axis(3), axis(4), axis(5));
  fflush(record);
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

void standin_pad_start(const std::wstring& game_dir) {
  // Without padview.dll the other two libraries are not loaded either.
  if (!exists(game_dir + L"padview.dll")) return;
  // A game that reads XInput has it loaded before any mod.
  if (exists(game_dir + L"xinput1_4.dll")) LoadLibraryW((game_dir + L"xinput1_4.dll").c_str());
  g_padview = LoadLibraryW((game_dir + L"padview.dll").c_str());
  if (exists(game_dir + L"padmod.dll")) LoadLibraryW((game_dir + L"padmod.dll").c_str());
}

bool standin_pad_line(const std::string& cmd, const std::string& rest, FILE* record) {
  std::istringstream args(rest);
  if (cmd == "pad") {
    StandinPadState* s = standin_pad_state();
    // The line still counts as handled, so the caller does not take it for an unknown command.
    if (!s) return true;
    std::string buttons;
    args >> buttons;
    if (buttons == "off") {
      // Buttons, triggers and sticks keep their last values; the next pad line that connects
      // rewrites them all.
      s->connected = 0;
    } else {
      // Numbers left out stay 0, so each line describes the whole pad and releases whatever it
      // does not mention: "A 255" holds A and the left trigger and centres both sticks. Triggers
      // take 0 to 255, sticks -32768 to 32767.
      int v[6] = {0, 0, 0, 0, 0, 0};
      for (int& x : v) args >> x;
      s->buttons = parse_buttons(buttons);
      s->left_trigger = static_cast<uint8_t>(v[0]);
      s->right_trigger = static_cast<uint8_t>(v[1]);
      s->left_x = static_cast<int16_t>(v[2]);
      s->left_y = static_cast<int16_t>(v[3]);
      s->right_x = static_cast<int16_t>(v[4]);
      s->right_y = static_cast<int16_t>(v[5]);
      s->connected = 1;
    }
    // Raised after the fields are written, for "off" and for a repeated state too, so every pad
    // line yields a new packet number.
    ++s->packet;
    return true;
  }
  if (cmd == "game-view") {
    std::string label;
    args >> label;
    game_view(label, args, record);
    return true;
  }
  return false;
}
