// Counts this thread's allocations to show that an ordinary request body costs the game's thread
// no allocation at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "progress/report.h"

namespace {
// Per thread, so allocations made by other threads do not disturb the count and no atomic is
// needed.
thread_local long t_allocations = 0;

// A size of 0 asks for one byte, because malloc(0) may return null and that would be taken for a
// failure.
void* counted_alloc(std::size_t n) {
  ++t_allocations;
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

// These replace the operators for the whole program. Memory comes from malloc, so each delete
// below must use free.
void* operator new(std::size_t n) { return counted_alloc(n); }
void* operator new[](std::size_t n) { return counted_alloc(n); }
// Must return null on failure, so it cannot go through counted_alloc, which throws.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++t_allocations;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  ++t_allocations;
  return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace ach {
namespace {

TEST(ReportGate, OrdinaryBodiesAllocateNothing) {
  ReportGate gate;
  auto [tx, rx] = ReportChannel::make();
  gate.set_sender(tx);
  std::string body(65536, 'p');
  // Near misses keep the marker scan busy; each replacement is ten bytes for ten, so the size
  // stays 65536.
  for (std::size_t i = 0; i < body.size(); i += 50) body.replace(i, 10, "\"progress\"");
  const std::string report = R"({"progressUpdate":1,"achievements":[{"id":1,"percentComplete":5}]})";

  const long before = t_allocations;
  gate.accept(body.data(), body.size());
  gate.accept(body.data(), 13);
  const long after = t_allocations;
  EXPECT_EQ(after - before, 0);

  gate.accept(report.data(), report.size());  // a real report may allocate its result
  // Also proves that the counter works, without which the zero above would mean nothing.
  EXPECT_GT(t_allocations, after);
  EXPECT_EQ(rx.try_receive(), (ProgressReport{1, 5}));
}

}  // namespace
}  // namespace ach
