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
