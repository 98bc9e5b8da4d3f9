#pragma once
// Readers of PE images (a loaded module's memory or a module file's bytes): the data directories,
// the import slots a module uses for named functions of one library, and named exports. Used by
// the import-slot hook and by the game input hold; nothing here touches the platform.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ach {

// One loaded module of the process; `base` is its load address (also its module handle).
struct ModuleInfo {
  std::string name;  // base file name, UTF-8
  std::string path;  // full file path, UTF-8
  uint64_t base = 0;
  bool operator==(const ModuleInfo&) const = default;
};

// Reads bytes of a module image at a relative virtual address: exactly the bytes asked for, or
// nothing. Implementations must never fault on any rva/length.
class ImageReader {
 public:
  virtual ~ImageReader() = default;
  // Fills `out` wholly and returns true, or returns false (`out` is then unspecified).
  virtual bool read_into(uint32_t rva, std::span<uint8_t> out) const = 0;

  std::optional<std::vector<uint8_t>> read(uint32_t rva, std::size_t length) const;
  std::optional<uint16_t> read_u16(uint32_t rva) const;
  std::optional<uint32_t> read_u32(uint32_t rva) const;
  std::optional<uint64_t> read_u64(uint32_t rva) const;
};

struct DataDirectory {
  uint32_t rva = 0;
  uint32_t size = 0;
  bool operator==(const DataDirectory&) const = default;
};

struct PeDirectories {
  DataDirectory exports;
  DataDirectory imports;
  bool pe32_plus = false;
};

struct ImportSlot {
  bool found = false;
  uint32_t slot_rva = 0;
  bool operator==(const ImportSlot&) const = default;
};

std::optional<PeDirectories> read_pe_directories(const ImageReader& reader);

struct ImportDescriptor {
  uint32_t original_first_thunk = 0;
  uint32_t name_rva = 0;
  uint32_t first_thunk = 0;
};

// The descriptors of the import table `imports` up to its all-zero end (no more than 4096 are
// read): none for an empty directory, nothing when one of them cannot be read.
std::optional<std::vector<ImportDescriptor>> read_import_descriptors(const ImageReader& reader,
                                                                     const DataDirectory& imports);

// One slot per wanted name, in the order given; nothing when the image cannot be read or does not
// import `library_name` (compared ignoring ASCII case) at all. Function names compare exactly.
std::optional<std::vector<ImportSlot>> find_import_slots(const ImageReader& reader, std::string_view library_name,
                                                         std::span<const std::string_view> wanted_names);

// RVA of the function exported under `name`; nothing for a missing name, an RVA of 0 or a forwarder.
std::optional<uint32_t> find_export(const ImageReader& reader, std::string_view name);

// A NUL-terminated name at `rva`: one 64-byte read first, then byte by byte up to 256 bytes.
// Nothing when unreadable, unterminated within 256 bytes, or not valid UTF-8.
std::optional<std::string> read_image_name(const ImageReader& reader, uint32_t rva);

struct SectionEntry {
  uint32_t virtual_size = 0;
  uint32_t virtual_address = 0;
  uint32_t raw_size = 0;
  uint32_t raw_pointer = 0;
};

// A module file's bytes read as its loaded image would be laid out: headers up to the header
// limit map one to one, the rest through the file's section table.
class FileImageReader : public ImageReader {
 public:
  static constexpr std::size_t max_sections = 96;

  explicit FileImageReader(std::shared_ptr<const std::vector<uint8_t>> file);
  explicit FileImageReader(std::vector<uint8_t> file)
      : FileImageReader(std::make_shared<const std::vector<uint8_t>>(std::move(file))) {}

  bool read_into(uint32_t rva, std::span<uint8_t> out) const override;

  const std::vector<SectionEntry>& sections() const { return sections_; }
  uint32_t header_limit() const { return header_limit_; }

 private:
  std::shared_ptr<const std::vector<uint8_t>> file_;
  std::vector<SectionEntry> sections_;
  uint32_t header_limit_ = 1024;
};

}  // namespace ach
