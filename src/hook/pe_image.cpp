#include "hook/pe_image.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/utf.h"

namespace ach {

namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t le64(const uint8_t* p) { return le32(p) | (static_cast<uint64_t>(le32(p + 4)) << 32); }

// RVA arithmetic in 64 bits: a table entry whose address passes 4 GiB cannot be read.
std::optional<uint32_t> rva_at(uint64_t base, uint64_t offset) {
  uint64_t v = base + offset;
  if (v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<uint32_t>(v);
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

constexpr uint32_t max_descriptors = 4096;
constexpr uint32_t max_thunks = 65536;
constexpr uint32_t max_export_names = 65536;

}  // namespace

std::optional<std::vector<uint8_t>> ImageReader::read(uint32_t rva, std::size_t length) const {
  if (length == 0) return std::nullopt;
  std::vector<uint8_t> out(length);
  if (!read_into(rva, out)) return std::nullopt;
  return out;
}

std::optional<uint16_t> ImageReader::read_u16(uint32_t rva) const {
  uint8_t b[2];
  if (!read_into(rva, b)) return std::nullopt;
  return le16(b);
}

std::optional<uint32_t> ImageReader::read_u32(uint32_t rva) const {
  uint8_t b[4];
  if (!read_into(rva, b)) return std::nullopt;
  return le32(b);
}

std::optional<uint64_t> ImageReader::read_u64(uint32_t rva) const {
  uint8_t b[8];
  if (!read_into(rva, b)) return std::nullopt;
  return le64(b);
}

std::optional<PeDirectories> read_pe_directories(const ImageReader& reader) {
  std::array<uint8_t, 64> dos;
  if (!reader.read_into(0, dos) || dos[0] != 'M' || dos[1] != 'Z') return std::nullopt;
  uint32_t e_lfanew = le32(&dos[60]);
  std::array<uint8_t, 264> nt;
  if (!reader.read_into(e_lfanew, nt)) return std::nullopt;
  if (nt[0] != 'P' || nt[1] != 'E' || nt[2] != 0 || nt[3] != 0) return std::nullopt;
  uint16_t magic = le16(&nt[24]);
  std::size_t dirs;
  PeDirectories out;
  if (magic == 0x10B) {
    dirs = 120;
  } else if (magic == 0x20B) {
    dirs = 136;
    out.pe32_plus = true;
  } else {
    return std::nullopt;
  }
  uint32_t count = le32(&nt[dirs - 4]);
  if (count > 0) out.exports = {le32(&nt[dirs]), le32(&nt[dirs + 4])};
  if (count > 1) out.imports = {le32(&nt[dirs + 8]), le32(&nt[dirs + 12])};
  return out;
}

std::optional<std::string> read_image_name(const ImageReader& reader, uint32_t rva) {
  std::array<uint8_t, 64> first;
  std::string name;
  if (reader.read_into(rva, first)) {
    auto nul = std::find(first.begin(), first.end(), uint8_t{0});
    if (nul != first.end()) {
      name.assign(first.begin(), nul);
      if (!utf8_valid(name)) return std::nullopt;
      return name;
    }
  }
  // Near the end of the image a 64-byte read can fail where the name itself is readable.
  name.clear();
  for (uint32_t i = 0; i < 256; ++i) {
    auto at = rva_at(rva, i);
    if (!at) return std::nullopt;
    uint8_t b;
    if (!reader.read_into(*at, std::span<uint8_t>(&b, 1))) return std::nullopt;
    if (b == 0) {
      if (!utf8_valid(name)) return std::nullopt;
      return name;
    }
    name.push_back(static_cast<char>(b));
  }
  return std::nullopt;
}

std::optional<std::vector<ImportDescriptor>> read_import_descriptors(const ImageReader& reader,
                                                                     const DataDirectory& imports) {
  std::vector<ImportDescriptor> out;
  if (imports.rva == 0 || imports.size == 0) return out;
  for (uint32_t d = 0; d < max_descriptors; ++d) {
    auto at = rva_at(imports.rva, uint64_t{d} * 20);
    if (!at) return std::nullopt;
    std::array<uint8_t, 20> desc;
    if (!reader.read_into(*at, desc)) return std::nullopt;
    const ImportDescriptor one{le32(&desc[0]), le32(&desc[12]), le32(&desc[16])};
    if (one.name_rva == 0 && one.first_thunk == 0) break;
    out.push_back(one);
  }
  return out;
}

std::optional<std::vector<ImportSlot>> find_import_slots(const ImageReader& reader, std::string_view library_name,
                                                         std::span<const std::string_view> wanted_names) {
  auto dirs = read_pe_directories(reader);
  if (!dirs || dirs->imports.rva == 0 || dirs->imports.size == 0) return std::nullopt;
  auto descriptors = read_import_descriptors(reader, dirs->imports);
  if (!descriptors) return std::nullopt;
  const uint32_t entry_size = dirs->pe32_plus ? 8 : 4;
  std::vector<ImportSlot> slots(wanted_names.size());
  bool library_seen = false;

  for (const ImportDescriptor& desc : *descriptors) {
    auto lib = read_image_name(reader, desc.name_rva);
    if (!lib || !ascii_iequal(*lib, library_name)) continue;
    library_seen = true;

    uint32_t table = desc.original_first_thunk != 0 ? desc.original_first_thunk : desc.first_thunk;
    for (uint32_t i = 0; i < max_thunks; ++i) {
      auto entry_at = rva_at(table, uint64_t{i} * entry_size);
      if (!entry_at) return std::nullopt;
      uint32_t name_entry;
      if (dirs->pe32_plus) {
        auto e = reader.read_u64(*entry_at);
        if (!e) return std::nullopt;
        if (*e == 0) break;
        if (*e >> 63) continue;
        name_entry = static_cast<uint32_t>(*e);
        // The name sits 2 bytes past this RVA: such an entry cannot come from a sound image.
        if (name_entry >= 0xFFFFFFFEu) return std::nullopt;
      } else {
        auto e = reader.read_u32(*entry_at);
        if (!e) return std::nullopt;
        if (*e == 0) break;
        if (*e >> 31) continue;
        name_entry = *e;
      }
      auto fn = read_image_name(reader, name_entry + 2);
      if (!fn) continue;
      for (std::size_t w = 0; w < wanted_names.size(); ++w) {
        if (*fn != wanted_names[w]) continue;
        auto slot = rva_at(desc.first_thunk, uint64_t{i} * entry_size);
        if (!slot) return std::nullopt;
        slots[w] = ImportSlot{true, *slot};
      }
    }
  }
  if (!library_seen) return std::nullopt;
  return slots;
}

std::optional<uint32_t> find_export(const ImageReader& reader, std::string_view name) {
  auto dirs = read_pe_directories(reader);
  if (!dirs || dirs->exports.rva == 0) return std::nullopt;
  std::array<uint8_t, 40> dir;
  if (!reader.read_into(dirs->exports.rva, dir)) return std::nullopt;
  uint32_t names = std::min(le32(&dir[24]), max_export_names);
  uint32_t functions = le32(&dir[28]);
  uint32_t name_table = le32(&dir[32]);
  uint32_t ordinals = le32(&dir[36]);
  for (uint32_t i = 0; i < names; ++i) {
    auto entry_at = rva_at(name_table, uint64_t{i} * 4);
    if (!entry_at) return std::nullopt;
    auto name_rva = reader.read_u32(*entry_at);
    if (!name_rva) return std::nullopt;
    auto got = read_image_name(reader, *name_rva);
    if (!got || *got != name) continue;
    auto ordinal_at = rva_at(ordinals, uint64_t{i} * 2);
    if (!ordinal_at) return std::nullopt;
    auto ordinal = reader.read_u16(*ordinal_at);
    if (!ordinal) return std::nullopt;
    auto function_at = rva_at(functions, uint64_t{*ordinal} * 4);
    if (!function_at) return std::nullopt;
    auto rva = reader.read_u32(*function_at);
    if (!rva || *rva == 0) return std::nullopt;
    uint64_t dir_end = uint64_t{dirs->exports.rva} + dirs->exports.size;
    if (*rva >= dirs->exports.rva && *rva < dir_end) return std::nullopt;  // a forwarder
    return *rva;
  }
  return std::nullopt;
}

FileImageReader::FileImageReader(std::shared_ptr<const std::vector<uint8_t>> file) : file_(std::move(file)) {
  if (!file_) file_ = std::make_shared<const std::vector<uint8_t>>();
  const std::vector<uint8_t>& f = *file_;
  const uint64_t size = f.size();
  if (size >= 64) {
    uint64_t e_lfanew = le32(&f[60]);
    if (size >= e_lfanew + 22) {
      uint32_t count = std::min<uint32_t>(le16(&f[e_lfanew + 6]), max_sections);
      uint64_t table = e_lfanew + 24 + le16(&f[e_lfanew + 20]);
      for (uint32_t i = 0; i < count; ++i) {
        uint64_t h = table + uint64_t{i} * 40;
        if (h + 24 > size) continue;
        sections_.push_back(SectionEntry{le32(&f[h + 8]), le32(&f[h + 12]), le32(&f[h + 16]), le32(&f[h + 20])});
      }
    }
  }
  uint32_t limit = 0;
  for (const auto& s : sections_)
    if (s.raw_pointer != 0 && (limit == 0 || s.raw_pointer < limit)) limit = s.raw_pointer;
  header_limit_ = limit != 0 ? limit : 1024;
}

bool FileImageReader::read_into(uint32_t rva, std::span<uint8_t> out) const {
  const std::vector<uint8_t>& f = *file_;
  const uint64_t length = out.size();
  if (length == 0) return false;
  const uint64_t end = uint64_t{rva} + length;
  if (end <= header_limit_) {
    if (end > f.size()) return false;
    std::memcpy(out.data(), f.data() + rva, length);
    return true;
  }
  for (const auto& s : sections_) {
    uint64_t span_end = uint64_t{s.virtual_address} + std::max(s.virtual_size, s.raw_size);
    if (s.virtual_address > rva || end > span_end) continue;
    uint64_t into = rva - s.virtual_address;
    uint64_t raw_left = s.raw_size > into ? s.raw_size - into : 0;
    uint64_t copied = std::min(length, raw_left);
    if (copied > 0) {
      uint64_t offset = uint64_t{s.raw_pointer} + into;
      if (offset + copied > f.size()) return false;
      std::memcpy(out.data(), f.data() + offset, copied);
    }
    std::memset(out.data() + copied, 0, length - copied);
    return true;
  }
  return false;
}

}  // namespace ach
