/*
 * Tests fill the images, lookup maps and inline_ok, run the code under test against the fake, then
 * look at the recorded vectors and counters. Addresses are plain numbers that containing turns
 * into an image and an offset in its bytes; reads, slot swaps and memory facts all depend on it. A
 * slot swap really changes the image bytes, while an inline jump is only recorded. Lookups that
 * find nothing answer with 0, false or an empty optional.
 */
#pragma once
// A process for the input hold to work on: module images laid out by the PE builder at chosen
// bases, each one allocation whose code part is executable, plus the lookups of the start-up step.
// Every slot write and inline jump is recorded.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../hook/pe_builder.h"
#include "base/ascii.h"
#include "block/input_hold.h"

namespace ach::test {

inline constexpr uint32_t kCodeRva = 0x3000;
// The code part runs from kCodeRva up to this size, and add brings every image to exactly this
// length.
inline constexpr uint32_t kImageSize = 0x4000;

struct FakeImage {
  ModuleInfo info;
  std::vector<uint8_t> mem;
  BuiltPe pe;
  // When false, modules() leaves the image out, but lookups by name or address still find it.
  bool enumerated = true;
  bool gone = false;  // unloaded between the enumeration and the work on it
};

class FakeHoldPlatform : public HoldPlatform {
 public:
  std::vector<FakeImage> images;
  std::map<std::string, uint64_t> libraries;  // load_library: name or path -> base
  std::map<std::pair<uint64_t, std::string>, uint64_t> functions;
  std::map<std::pair<uint64_t, uint16_t>, uint64_t> ordinals;
  std::map<std::string, std::string> environment;
  std::set<uint64_t> inline_ok;  // targets whose prologue would take the jump
  uint64_t own = 0;

  struct SlotWrite {
    uint64_t slot, value;
  };
  std::vector<SlotWrite> slot_writes;
  std::vector<std::pair<uint64_t, uint64_t>> inline_writes;  // target, detour
  std::vector<uint32_t> sleeps;
  std::vector<std::string> loads;
  int holds = 0, releases = 0;

  // Adds an image at `base`; exports are placed in its code part.
  FakeImage& add(const std::string& name, const std::string& path, uint64_t base, const PeLayout& layout) {
    FakeImage img;
    img.info = {name, path, base};
    img.pe = build_pe(layout);
    img.mem = img.pe.memory;
    img.mem.resize(kImageSize, 0xCC);
    images.push_back(std::move(img));
    // The reference points into the vector, so a later add may invalidate it; image() finds the
    // entry again by name.
    return images.back();
  }
  // Finds unloaded images too, so a caller that cares has to check gone itself.
  FakeImage* image(const std::string& name) {
    for (auto& i : images)
      if (equal_ascii_nocase(i.info.name, name)) return &i;
    return nullptr;
  }
  // The end is exclusive: an image at 0x180000000 covers 0x180003FFF but not 0x180004000. An
  // unloaded image contains nothing, which makes reads and swaps in it fail.
  FakeImage* containing(uint64_t address) {
    for (auto& i : images)
      if (!i.gone && address >= i.info.base && address < i.info.base + i.mem.size()) return &i;
    return nullptr;
  }
  void put_pointer(uint64_t address, uint64_t value) {
    FakeImage* i = containing(address);
    ASSERT_NE(i, nullptr);
    std::memcpy(&i->mem[address - i->info.base], &value, 8);
  }
  // An unmapped address gives 0, the same as a stored null; read_pointer tells the two apart.
  uint64_t pointer_at(uint64_t address) {
    FakeImage* i = containing(address);
    uint64_t v = 0;
    if (i) std::memcpy(&v, &i->mem[address - i->info.base], 8);
    return v;
  }
  void put_bytes(uint64_t address, std::vector<uint8_t> bytes) {
    FakeImage* i = containing(address);
    ASSERT_NE(i, nullptr);
    std::copy(bytes.begin(), bytes.end(), i->mem.begin() + static_cast<std::ptrdiff_t>(address - i->info.base));
  }

  // ProcessMemory
  std::vector<ModuleInfo> modules() override {
    std::vector<ModuleInfo> out;
    for (auto& i : images)
      if (i.enumerated) out.push_back(i.info);
    return out;
  }
  // The reader goes back to the platform on every read, so it sees later changes to the bytes and
  // must not outlive the fake. An unknown base still gets a reader, whose reads fail.
  std::unique_ptr<ImageReader> memory_image(uint64_t base) override {
    struct Reader : ImageReader {
      FakeHoldPlatform* p;
      uint64_t base;
      bool read_into(uint32_t rva, std::span<uint8_t> out) const override {
        return p->read(base + rva, out);
      }
    };
    auto r = std::make_unique<Reader>();
    r->p = this;
    r->base = base;
    return r;
  }
  std::optional<uint64_t> read_pointer(uint64_t address) override {
    uint64_t v = 0;
    if (!read(address, std::span<uint8_t>(reinterpret_cast<uint8_t*>(&v), 8))) return std::nullopt;
    return v;
  }
  MemoryFacts query_memory(uint64_t address) override {
    FakeImage* i = containing(address);
    if (!i) return {};
    // The second value marks the code part: offset 0x2FFF gives false and 0x3000 gives true.
    return MemoryFacts{true, address - i->info.base >= kCodeRva, false, i->info.base};
  }
  std::optional<uint64_t> swap_slot(uint64_t slot, uint64_t value) override {
    // The last byte is checked as well: a slot at offset 0x3FFC would run to 0x4003, beyond the
    // image. A refused swap leaves no record.
    if (!containing(slot) || !containing(slot + 7)) return std::nullopt;
    uint64_t old = pointer_at(slot);
    put_pointer(slot, value);
    slot_writes.push_back({slot, value});
    return old;
  }
  // Bytes of the images, without faulting.
  bool read(uint64_t address, std::span<uint8_t> out) {
    FakeImage* i = containing(address);
    // A read that crosses the end of the image fails as a whole and leaves the output untouched;
    // an empty read fails too.
    if (!i || out.empty() || address + out.size() > i->info.base + i->mem.size()) return false;
    std::memcpy(out.data(), &i->mem[address - i->info.base], out.size());
    return true;
  }
  // HoldPlatform
  uint64_t own_module() override { return own; }
  uint64_t load_library(const std::string& name) override {
    // Recorded before the lookup, so failed attempts show up in loads as well.
    loads.push_back(name);
    auto it = libraries.find(name);
    return it == libraries.end() ? 0 : it->second;
  }
  uint64_t function(uint64_t module, const char* name) override {
    auto it = functions.find({module, name});
    return it == functions.end() ? 0 : it->second;
  }
  uint64_t function_by_ordinal(uint64_t module, uint16_t ordinal) override {
    auto it = ordinals.find({module, ordinal});
    return it == ordinals.end() ? 0 : it->second;
  }
  std::optional<std::string> env(const char* name) override {
    auto it = environment.find(name);
    if (it == environment.end()) return std::nullopt;
    return it->second;
  }
  bool write_inline_jump(uint64_t target, uint64_t detour) override {
    // A refused target leaves no record, so inline_writes holds only the jumps that were accepted.
    if (!inline_ok.count(target)) return false;
    inline_writes.emplace_back(target, detour);
    return true;
  }
  uint64_t hold_loaded_module(const char* name) override {
    FakeImage* i = image(name);
    if (!i || i->gone) return 0;
    ++holds;
    return i->info.base;
  }
  // Looks through the images by exact base, so an address further inside a module is not accepted.
  bool hold_module(uint64_t base) override {
    for (auto& i : images)
      if (i.info.base == base && !i.gone) {
        ++holds;
        return true;
      }
    return false;
  }
  // Counts without looking at the base, so a test can compare total holds with total releases but
  // not match them by module.
  void release_module(uint64_t) override { ++releases; }
  // Returns at once and keeps the requested time, so waits can be checked without slowing the
  // test.
  void sleep_ms(uint32_t ms) override { sleeps.push_back(ms); }
};

}  // namespace ach::test
