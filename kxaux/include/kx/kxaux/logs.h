// Error and trace logs. Every module reports through these calls, naming
// itself by a short tag; the lines land in "logerros" under the state folder,
// one file per kind and day of the month ("erro.001".."erro.031",
// "trace.001".."trace.031"), each line one compact, scrambled record.
//
// Logging never fails its caller: the results carry no meaning.
#pragma once
#include "kx/kxaux/api.h"

// The four printf-style calls keep the C calling convention (the caller pops
// the variable arguments) and plain names.

// One error line ("%s" arguments as printf); a text holding line feeds gives
// one line per piece.
KXAUX_API int KX_CDECL KXAUX_PRINTFERRO(const char* tag, const char* format, ...)
    KX_PRINTF_CHECK(2);
// The same into the trace file.
KXAUX_API int KX_CDECL KXAUX_PRINTFTRACE(const char* tag, const char* format, ...)
    KX_PRINTF_CHECK(2);
// KXAUX_PRINTFERRO(tag, "%s", text).
KXAUX_API int KX_CDECL KXAUX_PrintErro(const char* tag, const char* text);
// KXAUX_PRINTFTRACE(tag, "%s", text).
KXAUX_API int KX_CDECL KXAUX_PrintTrace(const char* tag, const char* text);

// A hex dump of `count` bytes into the trace file: a header line with the
// count and the title, then one line per 16 bytes (offset, hex, characters).
KXAUX_API int KXAUX_CALL KXAUX_Dump(const char* tag, const void* bytes, int count,
                                    const char* title);
