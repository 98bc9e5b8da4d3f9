// Stand-in for the game's HTTP client library: records every body it is given and returns a
// result that depends on the arguments, so a caller can tell it came back unchanged.
#include <windows.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "http_standin.h"

namespace {
std::mutex g_mutex;
// Room for long runs, written up front, so that the record's own growth never shows in the
// memory of the game that long runs measure.
std::vector<StandinCall> g_calls(1u << 15);
std::size_t g_count = 0;

int32_t record(uint32_t kind, void* call, const void* data, uint32_t size) {
  StandinCall c{kind, call, data, size, standin_hash(data, size), 0};
  c.result = static_cast<int32_t>(0x00100000u | ((static_cast<uint32_t>(c.hash) ^ size) & 0xFFFFu));
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_count == g_calls.size()) g_calls.resize(g_calls.size() * 2);
  g_calls[g_count++] = c;
  return c.result;
}
}  // namespace

extern "C" __declspec(dllexport) HRESULT HCHttpCallRequestSetRequestBodyBytes(void* call, const uint8_t* bytes,
                                                                               uint32_t size) {
  return record(0, call, bytes, size);
}

extern "C" __declspec(dllexport) HRESULT HCHttpCallRequestSetRequestBodyString(void* call, const char* text) {
  return record(1, call, text, text ? static_cast<uint32_t>(std::strlen(text)) : 0);
}

extern "C" __declspec(dllexport) uint32_t StandinCallCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return static_cast<uint32_t>(g_count);
}

extern "C" __declspec(dllexport) int StandinGetCall(uint32_t index, StandinCall* out) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (index >= g_count || !out) return 0;
  *out = g_calls[index];
  return 1;
}
