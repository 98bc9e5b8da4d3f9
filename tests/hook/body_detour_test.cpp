#include "hook/body_detour.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace ach {
namespace {

// Two pages, the second inaccessible: a string that ends right before it must be measured
// without touching it.
struct GuardedPage {
  char* page = nullptr;
  std::size_t size = 4096;
  GuardedPage() {
#ifdef _WIN32
    page = static_cast<char*>(VirtualAlloc(nullptr, 2 * size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    DWORD old;
    VirtualProtect(page + size, size, PAGE_NOACCESS, &old);
#else
    void* p = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    page = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
    if (page) mprotect(page + size, size, PROT_NONE);
#endif
  }
  ~GuardedPage() {
#ifdef _WIN32
    VirtualFree(page, 0, MEM_RELEASE);
#else
    if (page) munmap(page, 2 * size);
#endif
  }
};

TEST(BodyLength, StopsAtTheFirstNulAndNeverPastIt) {
  GuardedPage g;
  ASSERT_NE(g.page, nullptr);
  std::memset(g.page, 'x', g.size);
  for (std::size_t len : {0, 1, 7, 31, 100}) {
    g.page[g.size - 1] = 0;
    char* text = g.page + g.size - 1 - len;
    EXPECT_EQ(bounded_body_length(text), len);
  }

  std::string exact(65536, 'a');
  EXPECT_EQ(bounded_body_length(exact.c_str()), 65536u);  // NUL at offset 65536: still looked at
  std::string longer(65537, 'a');
  EXPECT_FALSE(bounded_body_length(longer.c_str()));      // NUL at 65537: past the 65537 bytes
}

}  // namespace
}  // namespace ach
