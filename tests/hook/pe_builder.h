/*
 * Turns a list of imports and exports into the bytes of a PE image, once as the loader would map
 * it and once as it lies on disk, both from the same headers and the same section. The section is
 * filled first, because the headers need its final size and the RVAs of its tables. The RVAs of
 * slots, lookup tables and descriptors are returned beside the bytes, so a test can check a
 * reader's answer against them or damage one exact field. Integers are written little-endian
 * through helpers that lengthen the buffer when needed.
 */
#pragma once
// Small PE images made by the tests: headers, one section holding import descriptors, lookup
// tables, import slots, names and an export directory. Both the loaded (memory) layout and the
// file layout come out, so the two readers can be held against each other.
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hook/pe_image.h"

namespace ach::test {

// A loaded image: RVA = offset into the buffer.
class BufferImageReader : public ImageReader {
 public:
  explicit BufferImageReader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  // The sum is taken in 64 bits, so an RVA of 0xFFFFFFFF plus a length cannot wrap to a small
  // offset. An empty request is refused, and a failed read leaves the output untouched.
  bool read_into(uint32_t rva, std::span<uint8_t> out) const override {
    if (out.empty() || uint64_t{rva} + out.size() > bytes_.size()) return false;
    std::memcpy(out.data(), bytes_.data() + rva, out.size());
    return true;
  }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

struct PeImport {
  std::string library;
  std::vector<std::string> functions;  // "#<n>" imports ordinal n
  bool lookup_table = true;            // OriginalFirstThunk set (else only FirstThunk)
};

struct PeExport {
  std::string name;
  uint32_t rva = 0;           // 0: a forwarder into the export directory
};

struct PeLayout {
  bool pe32_plus = true;
  // Only the number in the header changes with this; room for 16 directory entries is kept
  // whatever it says.
  uint32_t rva_count = 16;
  std::vector<PeImport> imports;
  std::vector<PeExport> exports;
};

struct BuiltPe {
  std::vector<uint8_t> memory;
  std::vector<uint8_t> file;
  uint32_t e_lfanew = 0x40;
  uint32_t import_dir = 0;
  uint32_t export_dir = 0;
  // Ordinal imports take a slot as well, so the inner index is the position in
  // PeImport::functions.
  std::vector<std::vector<uint32_t>> slots;  // per import, per function: slot RVA
  // Holds the slot table's RVA when the import has no lookup table of its own.
  std::vector<uint32_t> lookup_tables;       // per import
  std::vector<uint32_t> descriptors;         // per import: descriptor RVA
};

// Keeps the low 16 bits of the value. A write past the end grows the buffer instead of failing.
inline void put16(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}
inline void put64(std::vector<uint8_t>& b, std::size_t at, uint64_t v) {
  put32(b, at, static_cast<uint32_t>(v));
  put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

constexpr uint32_t section_rva = 0x1000;
constexpr uint32_t section_raw = 0x400;

inline BuiltPe build_pe(const PeLayout& layout) {
  BuiltPe out;
  // Width of one lookup entry and of one import slot.
  const uint32_t entry = layout.pe32_plus ? 8 : 4;
  // Section contents, addressed by RVA - section_rva.
  std::vector<uint8_t> s;
  auto here = [&] { return static_cast<uint32_t>(section_rva + s.size()); };
  // Rounds the size up to a multiple: 61 bytes aligned to 8 become (61 + 7) / 8 * 8 = 64. The
  // section starts at a multiple of 0x1000, so an aligned offset is an aligned RVA too.
  auto align = [&](std::size_t a) { s.resize((s.size() + a - 1) / a * a); };
  auto add_string = [&](const std::string& text) {
    uint32_t at = here();
    s.insert(s.end(), text.begin(), text.end());
    s.push_back(0);
    return at;
  };

  out.import_dir = here();
  // One descriptor more than there are imports: the last stays zero and ends the list. They are
  // reserved before any string or table, so descriptor i stays at section offset i * 20 while the
  // section grows.
  s.resize((layout.imports.size() + 1) * 20);
  for (std::size_t i = 0; i < layout.imports.size(); ++i) {
    const PeImport& imp = layout.imports[i];
    out.descriptors.push_back(out.import_dir + static_cast<uint32_t>(i * 20));
    std::vector<uint64_t> entries;
    for (const std::string& fn : imp.functions) {
      if (fn.size() > 1 && fn[0] == '#') {
        uint64_t ordinal = std::stoul(fn.substr(1));
        // The top bit of an entry marks an ordinal: "#7" becomes 0x8000000000000007 in PE32+ and
        // 0x80000007 in PE32.
        entries.push_back(layout.pe32_plus ? (1ull << 63) | ordinal : (1ull << 31) | ordinal);
      } else {
        // The entry points at the two hint bytes, not at the text, so a reader has to add 2 to
        // reach the name.
        align(2);
        uint32_t at = here();
        s.push_back(0);
        s.push_back(0);  // hint
        add_string(fn);
        entries.push_back(at);
      }
    }
    auto add_table = [&] {
      align(8);
      uint32_t at = here();
      for (uint64_t e : entries) {
        std::size_t off = s.size();
        s.resize(off + entry);
        if (layout.pe32_plus) put64(s, off, e); else put32(s, off, static_cast<uint32_t>(e));
      }
      s.resize(s.size() + entry);  // terminator
      return at;
    };
    // The two tables are separate copies with equal contents, as in an image whose imports are not
    // bound yet. Without a lookup table the descriptor field stays 0.
    uint32_t lookup = imp.lookup_table ? add_table() : 0;
    uint32_t slots = add_table();
    uint32_t name = add_string(imp.library);
    std::size_t d = i * 20;
    put32(s, d + 0, lookup);
    put32(s, d + 12, name);
    put32(s, d + 16, slots);
    out.lookup_tables.push_back(lookup ? lookup : slots);
    std::vector<uint32_t> slot_rvas;
    for (std::size_t k = 0; k < imp.functions.size(); ++k) slot_rvas.push_back(slots + static_cast<uint32_t>(k * entry));
    out.slots.push_back(slot_rvas);
  }

  uint32_t export_size = 0;
  if (!layout.exports.empty()) {
    align(8);
    out.export_dir = here();
    std::size_t dir = s.size();
    // The directory and its three tables are reserved before any string is added, so their RVAs
    // are settled and the entries can be filled in by index.
    s.resize(dir + 40);
    uint32_t functions = here();
    s.resize(s.size() + 4 * layout.exports.size());
    uint32_t names = here();
    s.resize(s.size() + 4 * layout.exports.size());
    uint32_t ordinals = here();
    s.resize(s.size() + 2 * layout.exports.size());
    std::vector<uint32_t> forwarders;
    for (std::size_t i = 0; i < layout.exports.size(); ++i) {
      put32(s, names - section_rva + 4 * i, add_string(layout.exports[i].name));
      // With four exports, name 0 gets ordinal 3. A reader that indexed the function table by name
      // position, skipping the ordinal table, would return the wrong address.
      put16(s, ordinals - section_rva + 2 * i, static_cast<uint32_t>(layout.exports.size() - 1 - i));
    }
    for (std::size_t i = 0; i < layout.exports.size(); ++i) {
      uint32_t rva = layout.exports[i].rva;
      if (rva == 0) rva = add_string("OTHER." + layout.exports[i].name);
      // Ordinals are stored reversed, so name i uses function slot n-1-i.
      put32(s, functions - section_rva + 4 * (layout.exports.size() - 1 - i), rva);
    }
    // Measured after the last string, so the forwarder texts lie inside the directory's range. A
    // function RVA within that range is what marks a forwarder.
    export_size = here() - out.export_dir;
    put32(s, dir + 20, static_cast<uint32_t>(layout.exports.size()));
    put32(s, dir + 24, static_cast<uint32_t>(layout.exports.size()));
    put32(s, dir + 28, functions);
    put32(s, dir + 32, names);
    put32(s, dir + 36, ordinals);
  }
  align(16);
  const uint32_t virtual_size = static_cast<uint32_t>(s.size());
  // File sections come in units of 0x200: a virtual size of 0x160 gives a raw size of 0x200.
  const uint32_t raw_size = (virtual_size + 0x1FF) / 0x200 * 0x200;

  // Headers.
  std::vector<uint8_t> h(section_raw, 0);
  h[0] = 'M';
  h[1] = 'Z';
  put32(h, 60, out.e_lfanew);
  const uint32_t pe = out.e_lfanew;
  h[pe] = 'P';
  h[pe + 1] = 'E';
  put16(h, pe + 4, 0x8664);
  put16(h, pe + 6, 1);                             // NumberOfSections
  // The fixed fields take 112 or 96 bytes, followed by 16 directories of 8 bytes: 112 + 128 = 240,
  // 96 + 128 = 224.
  const uint32_t optional_size = layout.pe32_plus ? 240 : 224;
  put16(h, pe + 20, optional_size);
  put16(h, pe + 24, layout.pe32_plus ? 0x20B : 0x10B);
  // The directories follow the 24 bytes of signature and file header plus the fixed fields: 24 +
  // 112 = 136 or 24 + 96 = 120. Their count is in the four bytes just before them.
  const uint32_t dirs = pe + (layout.pe32_plus ? 136 : 120);
  put32(h, dirs - 4, layout.rva_count);
  put32(h, dirs + 0, out.export_dir);
  put32(h, dirs + 4, export_size);
  // With no imports the entry is zero, although the section still begins with the blank
  // descriptor.
  put32(h, dirs + 8, layout.imports.empty() ? 0 : out.import_dir);
  put32(h, dirs + 12, layout.imports.empty() ? 0 : static_cast<uint32_t>((layout.imports.size() + 1) * 20));
  const uint32_t sec = pe + 24 + optional_size;
  std::memcpy(&h[sec], ".idata\0\0", 8);
  put32(h, sec + 8, virtual_size);
  put32(h, sec + 12, section_rva);
  put32(h, sec + 16, raw_size);
  put32(h, sec + 20, section_raw);

  out.memory = h;
  // Mapped sections fill whole pages, so the tail after the contents reads as zeros.
  out.memory.resize(section_rva + ((virtual_size + 0xFFF) & ~0xFFFu), 0);
  std::memcpy(&out.memory[section_rva], s.data(), s.size());
  out.file = h;
  out.file.resize(section_raw + raw_size, 0);
  std::memcpy(&out.file[section_raw], s.data(), s.size());
  return out;
}

}  // namespace ach::test
