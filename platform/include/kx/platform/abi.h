// Calling convention and export markers for the system's binary interfaces.
#pragma once

#if defined(_WIN32) && !defined(_WIN64)
#define KX_STDCALL __attribute__((stdcall))
#else
#define KX_STDCALL
#endif

#if defined(_WIN32)
#define KX_EXPORT __declspec(dllexport)
#else
#define KX_EXPORT __attribute__((visibility("default")))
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
