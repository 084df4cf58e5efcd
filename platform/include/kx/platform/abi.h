// Calling convention and export markers for the system's binary interfaces.
#pragma once

#if defined(_WIN32) && !defined(_WIN64)
#define KX_STDCALL __attribute__((stdcall))
#else
#define KX_STDCALL
#endif

// The C convention (the caller pops the arguments), which a call with
// variable arguments keeps on the 32-bit product.
#if defined(_WIN32) && !defined(_WIN64)
#define KX_CDECL __attribute__((cdecl))
#else
#define KX_CDECL
#endif

// Marks a printf-style function: the compiler checks callers' formats from
// argument `format_index` on against the printf the runtime really uses (on
// MinGW the one its stdio header chooses, so that header is read first).
#if defined(__MINGW32__)
#include <cstdio>
#endif
#if defined(__MINGW_PRINTF_FORMAT)
#define KX_PRINTF_CHECK(format_index) \
  __attribute__((format(__MINGW_PRINTF_FORMAT, format_index, format_index + 1)))
#else
#define KX_PRINTF_CHECK(format_index) \
  __attribute__((format(printf, format_index, format_index + 1)))
#endif

// KX_EXPORT marks a shared library's export. On Windows a DLL's exports are
// named by its .def file alone: the contract wants exact names ("_Name@8",
// a plain "DriverProc" for a stdcall function) that dllexport cannot give, and
// a dllexport beside the .def would add a second, wrongly named export.
// KX_PROGRAM_EXPORT marks what an executable offers the DLLs it loads (the
// test programs' platform seam).
#if defined(_WIN32)
#define KX_EXPORT
#define KX_PROGRAM_EXPORT __declspec(dllexport)
#else
#define KX_EXPORT __attribute__((visibility("default")))
#define KX_PROGRAM_EXPORT __attribute__((visibility("default")))
#endif

#define KX_EXTERN_C extern "C"

// The calling convention of a C++ member call on the 32-bit product (this in
// ECX). Objects shared with the front-end are called through explicit tables
// of such functions, so the table does not depend on a compiler's C++ ABI.
#if defined(_WIN32) && !defined(_WIN64)
#define KX_THISCALL __attribute__((thiscall))
#else
#define KX_THISCALL
#endif
