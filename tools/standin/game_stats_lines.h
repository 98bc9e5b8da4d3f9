// The stand-in game's statistics: a private read-write region of its own memory laid out as the
// game keeps its statistics tables (stats_tables.h), for the overlay's stats pass to find.
//
// Script lines:
//   stats <file>   lay the tables the file describes out in the region (made on first use; laid out
//                  anew in place when its size stays, so the overlay's remembered region still
//                  holds them); writes "stats at <address> size <bytes> lines <n>" to the record
//   stats-free     free the region; writes "stats freed"
// The file, one item a line (# starts a comment):
//   key <key> <percent>     a stat key with its percentage; key 0 is the game's completion share
//   other <key>             a key of the key block without a value
//   time <total|jason|lucia|together> <ms>
//   region <MiB>            the region's size, 1 to 128 (default 8)
//   at <KiB>                where the tables begin in it (default: 256 KiB before its end)
// Keys are decimal or 0x.. hexadecimal.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "stats_tables.h"

namespace standin {

struct StatsRegion {
  uint8_t* base = nullptr;
  size_t size = 0;
};

inline StatsRegion& stats_region() {
  static StatsRegion r;
  return r;
}

inline void stats_free_line(FILE* record) {
  StatsRegion& r = stats_region();
  if (r.base) VirtualFree(r.base, 0, MEM_RELEASE);
  r = StatsRegion{};
  if (record) {
    fprintf(record, "stats freed\n");
    fflush(record);
  }
}

inline void stats_line(const std::wstring& file, FILE* record) {
  std::ifstream in(std::filesystem::path(file), std::ios::binary);
  ach::standin::StatsTables t;
  size_t mib = 8;
  long long at_kib = -1;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string item, a, b;
    f >> item >> a >> b;
    if (item == "key") {
      t.values.push_back({static_cast<uint32_t>(strtoul(a.c_str(), nullptr, 0)), strtof(b.c_str(), nullptr)});
    } else if (item == "other") {
      t.other_keys.push_back(static_cast<uint32_t>(strtoul(a.c_str(), nullptr, 0)));
    } else if (item == "time") {
      const int64_t ms = strtoll(b.c_str(), nullptr, 0);
      if (a == "total") t.total = ms;
      if (a == "jason") t.jason = ms;
      if (a == "lucia") t.lucia = ms;
      if (a == "together") t.together = ms;
    } else if (item == "region") {
      mib = strtoul(a.c_str(), nullptr, 0);
    } else if (item == "at") {
      at_kib = strtoll(a.c_str(), nullptr, 0);
    }
  }
  if (mib < 1) mib = 1;
  if (mib > 128) mib = 128;
  const size_t size = mib << 20;
  StatsRegion& r = stats_region();
  if (r.base && r.size != size) stats_free_line(nullptr);
  if (!r.base) {
    r.base = static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    r.size = r.base ? size : 0;
  }
  if (!r.base) {
    if (record) fprintf(record, "stats no memory\n");
    return;
  }
  std::memset(r.base, 0, r.size);
  const uint64_t offset = at_kib >= 0 ? static_cast<uint64_t>(at_kib) << 10 : r.size - (256u << 10);
  const uint64_t end = ach::standin::lay_out_stats_tables(std::span<uint8_t>(r.base, r.size),
                                                          reinterpret_cast<uintptr_t>(r.base), offset, t);
  if (record) {
    fprintf(record, "stats at %#llx size %llu lines %llu%s\n",
            static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(r.base)),
            static_cast<unsigned long long>(r.size), static_cast<unsigned long long>(t.values.size()),
            end ? "" : " (did not fit)");
    fflush(record);
  }
}

}  // namespace standin
