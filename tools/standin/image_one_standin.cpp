// Stand-in for a game module that imports only the bytes-body function: not a module to hook.
#include <windows.h>

#include <cstdint>

extern "C" __declspec(dllimport) HRESULT HCHttpCallRequestSetRequestBodyBytes(void* call, const uint8_t* bytes,
                                                                               uint32_t size);

extern "C" __declspec(dllexport) HRESULT OneMarker(void* call, const uint8_t* bytes, uint32_t size) {
  return HCHttpCallRequestSetRequestBodyBytes(call, bytes, size);
}
