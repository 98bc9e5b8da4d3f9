#pragma once
// The two detours that stand in the game's import slots for the HTTP library's body setters
// (Windows build only). They run on the game's threads: each hands the body to the report gate,
// then calls the library's own function with the same arguments and returns its result.
#include <windows.h>

#include <cstdint>

namespace ach {

using BodyBytesFn = HRESULT (*)(void* call, const uint8_t* bytes, uint32_t size);
using BodyStringFn = HRESULT (*)(void* call, const char* text);

HRESULT body_bytes_detour(void* call, const uint8_t* bytes, uint32_t size) noexcept;
HRESULT body_string_detour(void* call, const char* text) noexcept;

// The library functions the detours call; set before any slot leads to a detour.
void set_body_targets(BodyBytesFn bytes, BodyStringFn text) noexcept;
BodyBytesFn saved_bytes_target() noexcept;
BodyStringFn saved_string_target() noexcept;

}  // namespace ach
