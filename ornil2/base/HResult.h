#pragma once
// Result codes of the host's COM-style interfaces (shell functions, automation values): negative is a
// failure.
#include <cstdint>

namespace ornil2 {

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
inline constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
inline constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
inline constexpr HRESULT E_HANDLE = HRESULT(0x80070006u);
inline constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
inline constexpr HRESULT E_FILE_NOT_FOUND = HRESULT(0x80070002u);
inline constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }

} // namespace ornil2
