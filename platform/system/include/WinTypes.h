#pragma once

// The handful of Windows scalar types and constants the program is written against.

#include <cstdint>

// The ODBC headers, where they come first, define BOOL as a macro for the same type.
#ifndef BOOL
using BOOL = int;
#endif
using UINT = unsigned int;
using DWORD = std::uint32_t;
// The type that the ODBC headers give ULONG as well, so that both may be included together.
using ULONG = unsigned long;
using LONG = std::int32_t;
using HRESULT = std::int32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LPCSTR = const char*;
using LPSTR = char*;

struct HINSTANCE__;
using HMODULE = HINSTANCE__*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

constexpr DWORD MAX_PATH = 260;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);

constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}

constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
