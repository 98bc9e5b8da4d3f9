#include "hook/pe_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>

#include "hook/hook_search.h"
#include "pe_builder.h"

namespace ach {
namespace {

using test::BufferImageReader;
using test::build_pe;
using test::BuiltPe;
using test::PeLayout;
using test::put16;
using test::put32;
using test::put64;

constexpr std::string_view lib = "libHttpClient.GDK.dll";
// Results come back in the order of this list: index 0 is the bytes function, index 1 the string
// function.
const std::string_view both[] = {body_bytes_name, body_string_name};

PeLayout game_spec(bool pe32_plus = true) {
  PeLayout layout;
  layout.pe32_plus = pe32_plus;
  // KERNEL32 imports a function of the same name, so a search that ignored the library would find
  // the wrong slot. The ordinal between the two wanted names puts the second one in slot 2, which
  // catches an index that counts only named imports.
  layout.imports = {{"KERNEL32.dll", {"Sleep", "HCHttpCallRequestSetRequestBodyBytes"}},
                  {"libHttpClient.GDK.dll",
                   {"HCHttpCallRequestSetRequestBodyBytes", "#7", "HCHttpCallRequestSetRequestBodyString"}}};
  return layout;
}

// Runs a check over the memory layout and the file layout of one image.
template <typename F>
void both_layouts(const BuiltPe& pe, F check) {
  {
    SCOPED_TRACE("memory image");
    check(BufferImageReader(pe.memory));
  }
  {
    SCOPED_TRACE("file image");
    check(FileImageReader(pe.file));
  }
}

TEST(PeDirectories, ReadsBothMagicsAndRejectsMalformedHeaders) {
  for (bool plus : {true, false}) {
    BuiltPe pe = build_pe(game_spec(plus));
    auto d = read_pe_directories(BufferImageReader(pe.memory));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->pe32_plus, plus);
    EXPECT_EQ(d->imports.rva, pe.import_dir);
    // Two descriptors and the blank one that ends the list.
    EXPECT_EQ(d->imports.size, 3u * 20);
  }

  BuiltPe pe = build_pe(game_spec());
  const uint32_t sig = pe.e_lfanew;
  struct Case {
    // Each entry damages a fresh copy of the same sound image; the second argument is the offset
    // of the PE signature. The shortened headers end at signature + 200, while the optional header
    // runs to 24 + 240 = 264. They must be refused even though the import entry, at 144 to 151, is
    // still there.
    const char* what;
    void (*spoil)(std::vector<uint8_t>&, uint32_t);
  } cases[] = {
      {"bad MZ", [](std::vector<uint8_t>& b, uint32_t) { b[1] = 'X'; }},
      {"bad PE signature", [](std::vector<uint8_t>& b, uint32_t s) { b[s + 2] = 1; }},
      {"ROM magic", [](std::vector<uint8_t>& b, uint32_t s) { put16(b, s + 24, 0x107); }},
      {"e_lfanew past the end", [](std::vector<uint8_t>& b, uint32_t) { put32(b, 60, 0xFFFFFFF0u); }},
      {"headers cut short", [](std::vector<uint8_t>& b, uint32_t s) { b.resize(s + 200); }},
      {"image of 63 bytes", [](std::vector<uint8_t>& b, uint32_t) { b.resize(63); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = pe.memory;
    c.spoil(bytes, sig);
    BufferImageReader r(bytes);
    EXPECT_FALSE(read_pe_directories(r));
    EXPECT_FALSE(find_import_slots(r, lib, both));
    EXPECT_FALSE(find_export(r, "x"));
  }

  // Directories at or past NumberOfRvaAndSizes count as empty.
  for (uint32_t count : {0u, 1u}) {
    // Imports are directory 1, so a count of 1 covers the export entry alone. The import entry's
    // bytes stay in place, and only the count at signature + 132 tells the reader to ignore them.
    std::vector<uint8_t> bytes = pe.memory;
    put32(bytes, sig + 132, count);
    auto d = read_pe_directories(BufferImageReader(bytes));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->imports, DataDirectory{});
    EXPECT_FALSE(find_import_slots(BufferImageReader(bytes), lib, both));
  }
}

TEST(ImportSlots, FindsBothSlotsInEitherLayoutAndWidth) {
  for (bool plus : {true, false}) {
    SCOPED_TRACE(plus ? "PE32+" : "PE32");
    BuiltPe pe = build_pe(game_spec(plus));
    // A failed ASSERT inside this lambda leaves the lambda only, so the other layout is still
    // checked.
    both_layouts(pe, [&](const ImageReader& r) {
      auto slots = find_import_slots(r, lib, both);
      ASSERT_TRUE(slots);
      ASSERT_EQ(slots->size(), 2u);
      EXPECT_EQ((*slots)[0], (ImportSlot{true, pe.slots[1][0]}));
      // Slot 2, because ordinal 7 holds slot 1. In PE32+ that is 16 bytes into the table, in PE32
      // it is 8.
      EXPECT_EQ((*slots)[1], (ImportSlot{true, pe.slots[1][2]}));
    });
  }
}

TEST(ImportSlots, NameRulesAndPartialImports) {
  struct Case {
    const char* what;
    std::vector<test::PeImport> imports;
    std::string_view library;
    // Tells whether the library was found at all. When it was, found0 and found1 say which of the
    // two functions it imports, and both may be false.
    bool expect_list;
    bool found0, found1;
  } cases[] = {
      {"library name in other case matches", {{"LIBHTTPCLIENT.gdk.DLL", {std::string(body_bytes_name), std::string(body_string_name)}}}, lib, true, true, true},
      {"function name in other case does not", {{"libHttpClient.GDK.dll", {"hchttpcallrequestsetrequestbodybytes", std::string(body_string_name)}}}, lib, true, false, true},
      {"only one function", {{"libHttpClient.GDK.dll", {std::string(body_bytes_name)}}}, lib, true, true, false},
      {"library imported for other functions", {{"libHttpClient.GDK.dll", {"HCInitialize"}}}, lib, true, false, false},
      {"library absent", {{"KERNEL32.dll", {std::string(body_bytes_name), std::string(body_string_name)}}}, lib, false, false, false},
      {"a longer library name is another library", {{"libHttpClient.GDK.dll.bak", {std::string(body_bytes_name)}}}, lib, false, false, false},
      {"two descriptors add up", {{"libHttpClient.GDK.dll", {std::string(body_bytes_name)}}, {"user32.dll", {"GetAsyncKeyState"}}, {"LibHttpClient.GDK.dll", {std::string(body_string_name)}}}, lib, true, true, true},
      {"slots only, no lookup table", {{"libHttpClient.GDK.dll", {std::string(body_bytes_name), std::string(body_string_name)}, false}}, lib, true, true, true},
      {"ordinals are passed over", {{"libHttpClient.GDK.dll", {"#1", "#2"}}}, lib, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PeLayout layout;
    layout.imports = c.imports;
    BuiltPe pe = build_pe(layout);
    both_layouts(pe, [&](const ImageReader& r) {
      auto slots = find_import_slots(r, c.library, both);
      ASSERT_EQ(slots.has_value(), c.expect_list);
      // With the library absent there is no list to index, and the ASSERT above has already
      // confirmed that this was expected.
      if (!slots) return;
      EXPECT_EQ((*slots)[0].found, c.found0);
      EXPECT_EQ((*slots)[1].found, c.found1);
    });
  }
}

TEST(ImportSlots, DamagedTablesGiveNothingAndNeverRunAway) {
  BuiltPe pe = build_pe(game_spec());
  // The descriptor of libHttpClient; KERNEL32 at index 0 stays intact, so the walk has to get past
  // a sound descriptor first.
  const uint32_t desc = pe.descriptors[1];
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
    // A table that can't be read makes the whole search fail, while a bad name costs just that
    // entry. The entry 0xFFFFFFFE belongs to the first kind: its text would start at 0xFFFFFFFE +
    // 2, which wraps to 0 in 32 bits. The entry 0x7FFFFFF0 is merely out of reach, so the next
    // names are still looked at.
    bool expect_list;
  } cases[] = {
      {"lookup table past the end", [&](auto& b) { put32(b, desc + 0, 0x7FFFFFF0u); }, false},
      {"lookup table at the 4 GiB edge", [&](auto& b) { put32(b, desc + 0, 0xFFFFFFFCu); }, false},
      {"import directory past the end", [&](auto& b) { put32(b, pe.e_lfanew + 144, 0x00F00000u); }, false},
      {"entry 0xFFFFFFFE", [&](auto& b) { put64(b, pe.lookup_tables[1], 0xFFFFFFFEull); }, false},
      {"library name unreadable: passed over", [&](auto& b) { put32(b, desc + 12, 0x7FFFFFF0u); }, false},
      {"function name unreadable: matches nothing", [&](auto& b) { put64(b, pe.lookup_tables[1], 0x7FFFFFF0ull); }, true},
      {"function name not UTF-8: matches nothing", [&](auto& b) {
         // The image is small enough for a name RVA to fit in the entry's low two bytes. Adding 2
         // skips the hint, and the byte 0xFF cannot occur in UTF-8.
         uint32_t name = static_cast<uint32_t>(b[pe.lookup_tables[1]] | (b[pe.lookup_tables[1] + 1] << 8));
         b[name + 2] = 0xFF;
       }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = pe.memory;
    c.spoil(bytes);
    auto slots = find_import_slots(BufferImageReader(bytes), lib, both);
    EXPECT_EQ(slots.has_value(), c.expect_list);
    if (slots) {
      // The damage hits the first entry of the table, so the bytes function is lost and the string
      // function two entries later must still turn up.
      EXPECT_FALSE((*slots)[0].found);
      EXPECT_TRUE((*slots)[1].found);
    }
  }

  // No terminating descriptor: the walk stops after 4096 of them, keeping what it found.
  std::vector<uint8_t> big(0x300000, 0);
  std::copy(pe.memory.begin(), pe.memory.begin() + 0x400, big.begin());
  put32(big, pe.e_lfanew + 144, 0x1000);
  // The directory's size covers one descriptor, but many more follow it.
  put32(big, pe.e_lfanew + 148, 20);
  // The copied lengths include the closing NUL. The function name sits 2 bytes into its entry,
  // after the hint.
  std::memcpy(&big[0x30000], "other.dll", 10);
  std::memcpy(&big[0x30040], "libHttpClient.GDK.dll", 22);
  std::memcpy(&big[0x30100 + 2], "HCHttpCallRequestSetRequestBodyString", 38);
  for (uint32_t i = 0; i < 5000; ++i) {
    // No descriptor sets a lookup table, so the reader has to take the names from the slot table
    // given at offset 16.
    put32(big, 0x1000 + i * 20 + 12, i == 0 ? 0x30040 : 0x30000);
    put32(big, 0x1000 + i * 20 + 16, i == 0 ? 0x40000 : 0x50000);
  }
  // The library's only descriptor has a lookup table with no terminating entry: 65536 are read.
  for (uint32_t i = 0; i < 70000; ++i) put64(big, 0x40000 + i * 8, 0x30100);
  auto slots = find_import_slots(BufferImageReader(big), lib, both);
  ASSERT_TRUE(slots);
  EXPECT_FALSE((*slots)[0].found);
  EXPECT_TRUE((*slots)[1].found);
  // Every entry carries the same name, so the result shows that a later match replaces an earlier
  // one: 0x40000 + 65535 * 8 = 0xBFFF8.
  EXPECT_EQ((*slots)[1].slot_rva, 0x40000u + 65535u * 8);  // the last entry looked at
}

TEST(ImageNames, ReadsShortLongAndEdgeNames) {
  // Filled with letters, so a name ends only where a zero is placed below.
  std::vector<uint8_t> bytes(0x400, 'a');
  bytes[0x10 + 5] = 0;                                // "aaaaa" at 0x10
  bytes[0x100 + 200] = 0;                             // 200 letters at 0x100
  bytes.back() = 0;                                   // a name ending the image: 64-byte read fails
  BufferImageReader r(bytes);
  EXPECT_EQ(read_image_name(r, 0x10), "aaaaa");
  EXPECT_EQ(read_image_name(r, 0x100)->size(), 200u);
  // From 0x3F0 there are 15 letters and the NUL at 0x3FF. A reader that fetches 64 bytes at a time
  // has to fall back to smaller reads here.
  EXPECT_EQ(read_image_name(r, 0x3F0)->size(), 15u);
  // The next NUL is at 0x3FF, 511 letters further on.
  EXPECT_FALSE(read_image_name(r, 0x200));  // no NUL within 256 bytes
  EXPECT_FALSE(read_image_name(r, 0x400));
  EXPECT_FALSE(read_image_name(r, 0xFFFFFFFFu));
}

TEST(Exports, FindsNamesAndRefusesForwardersAndDamage) {
  PeLayout layout;
  // "Alpha" comes twice with different addresses, to settle which one counts. Because the builder
  // reverses the ordinals, "Gamma", name 2, takes function slot 1.
  layout.exports = {{"Alpha", 0x1234}, {"Beta", 0}, {"Gamma", 0x2000}, {"Alpha", 0x9999}};
  BuiltPe pe = build_pe(layout);
  both_layouts(pe, [&](const ImageReader& r) {
    EXPECT_EQ(find_export(r, "Alpha"), 0x1234u);  // the first matching name decides
    // 0x2000 is just past the end of the mapped image, so the lookup returns the RVA without
    // reading what it points to.
    EXPECT_EQ(find_export(r, "Gamma"), 0x2000u);
    EXPECT_FALSE(find_export(r, "Beta"));   // forwarder
    EXPECT_FALSE(find_export(r, "alpha"));  // exact case
    EXPECT_FALSE(find_export(r, "Delta"));
  });

  // With four exports the function table starts at dir + 40, the name table at dir + 56 and the
  // ordinals at dir + 72.
  const uint32_t dir = pe.export_dir;
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
  } cases[] = {
      {"no export directory", [&](auto& b) { put32(b, pe.e_lfanew + 136, 0); }},
      {"name table past the end", [&](auto& b) { put32(b, dir + 32, 0x7FFFFFF0u); }},
      {"huge name count", [&](auto& b) {
         put32(b, dir + 24, 0xFFFFFFFFu);
         for (uint32_t i = 0; i < 4; ++i) put32(b, dir + 40 + 16 + 4 * i, 0);  // names unreadable
       }},
      {"ordinal past the end", [&](auto& b) { put32(b, dir + 36, 0x7FFFFFF0u); }},
      {"function table past the end", [&](auto& b) { put32(b, dir + 28, 0xFFFFFFF0u); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = pe.memory;
    c.spoil(bytes);
    EXPECT_FALSE(find_export(BufferImageReader(bytes), "Gamma"));
  }
  // A zero function RVA is nothing, not an address.
  std::vector<uint8_t> bytes = pe.memory;
  // Zeroes the whole function table, so the result doesn't depend on which slot "Gamma" uses.
  for (uint32_t i = 0; i < 4; ++i) put32(bytes, dir + 40 + 4 * i, 0);
  EXPECT_FALSE(find_export(BufferImageReader(bytes), "Gamma"));
}

TEST(FileImage, MapsHeadersAndSectionsAsTheLoaderWould) {
  BuiltPe pe = build_pe(game_spec());
  FileImageReader file(pe.file);
  ASSERT_EQ(file.sections().size(), 1u);
  // The headers end where the raw data of the first section begins.
  EXPECT_EQ(file.header_limit(), test::section_raw);
  // Every read inside the image agrees with the loaded layout, zero fill past the raw bytes included.
  BufferImageReader memory(pe.memory);
  // A step of 7 with 16-byte reads gives starts at odd offsets and reads that cross the edges of
  // headers and section.
  for (uint32_t rva = 0; rva + 16 <= pe.memory.size(); rva += 7) {
    std::vector<uint8_t> a(16), b(16);
    // A read that starts in the headers and runs past their end counts as in the gap too: one at
    // 0x3F8 would end at 0x408, beyond 0x400.
    bool in_gap = rva + 16 > test::section_raw && rva < test::section_rva;  // headers end, section not begun
    ASSERT_EQ(memory.read_into(rva, a), true);
    bool got = file.read_into(rva, b);
    if (in_gap) {
      EXPECT_FALSE(got) << rva;
      continue;
    }
    const auto& s = file.sections()[0];
    // The raw size is the virtual size rounded up to 0x200, so it is the larger here. The mapped
    // buffer goes on with zeros to the end of the page, but the file reader refuses those
    // addresses.
    bool in_section = rva + 16 <= s.virtual_address + std::max(s.virtual_size, s.raw_size);
    ASSERT_EQ(got, in_section) << rva;
    if (got) {
      EXPECT_EQ(a, b) << rva;
    }
  }
  std::vector<uint8_t> one(1);
  EXPECT_FALSE(file.read_into(0xFFFFFFFFu, one));
  EXPECT_FALSE(file.read(0, 0));
}

TEST(FileImage, SectionTableLimitsAndDamage) {
  BuiltPe pe = build_pe(game_spec());
  const uint32_t count_at = pe.e_lfanew + 6;
  {
    // A raw pointer past the end of the file: the mapped read fails, the headers still read.
    std::vector<uint8_t> f = pe.file;
    // Field 20 of the first section header, the raw data pointer. The header limit follows it, so
    // it rises to 0x100000 although the file is far shorter.
    put32(f, pe.e_lfanew + 24 + 240 + 20, 0x100000);
    FileImageReader r(f);
    EXPECT_EQ(r.header_limit(), 0x100000u);
    EXPECT_TRUE(r.read(0, 64));
    EXPECT_FALSE(r.read(0x1000, 4));
    EXPECT_FALSE(find_import_slots(r, lib, both));
  }
  {
    // No sections at all: headers up to 1024 bytes.
    std::vector<uint8_t> f = pe.file;
    put16(f, count_at, 0);
    FileImageReader r(f);
    EXPECT_TRUE(r.sections().empty());
    EXPECT_EQ(r.header_limit(), 1024u);
    EXPECT_TRUE(r.read(1000, 24));
    // The file is longer than 1024 bytes, so it is the limit and not the end of the file that
    // refuses 1000 + 25.
    EXPECT_FALSE(r.read(1000, 25));
  }
  {
    // A count of 65535 uses at most 96 headers, and headers past the end of the file are left out.
    std::vector<uint8_t> f = pe.file;
    put16(f, count_at, 0xFFFF);
    // Leaves room for 50 whole section headers and half of the next. Blank headers count as well,
    // since just the first was ever filled in.
    f.resize(pe.e_lfanew + 24 + 240 + 40 * 50 + 20);
    FileImageReader r(f);
    EXPECT_EQ(r.sections().size(), 50u);
    put16(f, count_at, 0xFFFF);
    f.resize(pe.e_lfanew + 24 + 240 + 40 * 200);
    EXPECT_EQ(FileImageReader(f).sections().size(), FileImageReader::max_sections);
  }
  // The sizes step past one structure at a time: 63 is a byte short of the DOS header, and 64 ends
  // before the signature. 0x40 + 21 cuts the optional header's size field in half, and 0x40 + 22
  // completes it but has no optional header after it.
  for (std::size_t size : {0, 10, 63, 64, 0x40 + 21, 0x40 + 22}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> f(pe.file.begin(), pe.file.begin() + size);
    FileImageReader r(f);
    EXPECT_TRUE(r.sections().empty());
    EXPECT_FALSE(find_import_slots(r, lib, both));
  }
}

// Real PE files: Wine's own DLLs and the stand-ins of a win64 build, when they are on this machine.
std::optional<std::vector<uint8_t>> slurp(const std::filesystem::path& p) {
  std::error_code ec;
  auto size = std::filesystem::file_size(p, ec);
  std::ifstream in(p, std::ios::binary);
  // On an error file_size returns the largest value of its type, so this test has to come before
  // the buffer is sized.
  if (ec || !in) return std::nullopt;
  std::vector<uint8_t> bytes(size);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  // A read that comes up short sets the fail state, so a file that shrank in between gives nothing
  // instead of a zero-padded tail.
  if (!in) return std::nullopt;
  return bytes;
}

const std::filesystem::path wine_dlls = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";

TEST(RealFiles, WineKernel32) {
  auto bytes = slurp(wine_dlls / "kernel32.dll");
  if (!bytes) GTEST_SKIP() << "no Wine DLLs here";
  FileImageReader r(std::move(*bytes));
  auto d = read_pe_directories(r);
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->pe32_plus);
  // The second name differs from the first only in case and must not match, while the library is
  // asked for in capitals and must.
  const std::string_view wanted[] = {"ActivateActCtx", "activateactctx", "AddDllDirectory"};
  auto slots = find_import_slots(r, "KERNELBASE.DLL", wanted);
  ASSERT_TRUE(slots);
  EXPECT_TRUE((*slots)[0].found);
  EXPECT_FALSE((*slots)[1].found);
  EXPECT_TRUE((*slots)[2].found);
  EXPECT_NE((*slots)[0].slot_rva, (*slots)[2].slot_rva);
  EXPECT_FALSE(find_import_slots(r, lib, both));
  // A function kernel32 hands on to ntdll is a forwarder; one it has itself is not.
  EXPECT_FALSE(find_export(r, "AcquireSRWLockExclusive"));
  auto own = find_export(r, "AddAtomA");
  ASSERT_TRUE(own);
  // The returned RVA must lie in a part of the file that the reader can map.
  EXPECT_TRUE(r.read(*own, 16));
}

TEST(RealFiles, EveryWineDllReadsWithoutFault) {
  std::error_code ec;
  if (!std::filesystem::is_directory(wine_dlls, ec)) GTEST_SKIP() << "no Wine DLLs here";
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(wine_dlls, ec))
    if (e.path().extension() == ".dll") files.push_back(e.path());
  // Directory order is unspecified; sorting before the cut to 120 gives the same files on every
  // run over the same directory.
  std::sort(files.begin(), files.end());
  if (files.size() > 120) files.resize(120);
  int with_imports = 0;
  for (const auto& f : files) {
    auto bytes = slurp(f);
    if (!bytes) continue;
    FileImageReader r(std::move(*bytes));
    ASSERT_TRUE(read_pe_directories(r)) << f;
    const std::string_view wanted[] = {"NtClose", "RtlAllocateHeap"};
    // A DLL that doesn't import ntdll is no failure here. The count at the end guards against a
    // reader that finds nothing anywhere.
    if (find_import_slots(r, "ntdll.dll", wanted)) ++with_imports;
    // The result is dropped: many DLLs have no such export, and the call just has to return.
    find_export(r, "DllGetClassObject");
  }
  EXPECT_GT(with_imports, 0);
}

TEST(RealFiles, StandinGameOfAWin64Build) {
  // The win64 preset's folder; scripts/test.sh builds it before it runs the native tests.
  auto bytes = slurp(std::filesystem::path(ACH_SOURCE_DIR) / "build/win64/tools/standin/game.exe");
  if (!bytes) GTEST_SKIP() << "no win64 build of the stand-in game in build/win64";
  FileImageReader r(std::move(*bytes));
  auto slots = find_import_slots(r, lib, both);
  ASSERT_TRUE(slots);
  EXPECT_TRUE((*slots)[0].found);
  EXPECT_TRUE((*slots)[1].found);
  EXPECT_EQ((*slots)[0].slot_rva % 8, 0u);
}

}  // namespace
}  // namespace ach
