// The location classes of this module and the settings they share. Internal
// to the store-access library.
#pragma once
#include <cstdint>

#include "kx/storeaccess/store.h"

// A new local location (for local and UNC paths) or store-server location,
// its table set and its parameter 0; null when memory is short.
CKXRF_BASE* NewLocalLocation();
CKXRF_BASE* NewServerLocation();

// True when the text (after blanks) starts with "kxts://".
bool IsServerPathText(const char* text);
// Splits a store-server path; false for any other text. host: 128 bytes,
// remote: 128 bytes; a host or remote part that does not fit is refused
// (cutting it would name another server or file).
bool SplitServerPath(const char* text, char* host, std::int32_t* port, char* remote);

// Case-blind comparison of two host texts.
bool SameHost(const char* a, const char* b);

// Copies a file between two locations (or within one) through a temporary
// name beside the target, replacing the target only once the copy is whole.
std::int32_t StreamCopy(CKXRF_BASE* from, const char* source, CKXRF_BASE* to, const char* target);

// Pipelined copies through a store-server location of this module: the rest
// of `in` into the server file `out`, or the server file `in` into `out`.
// 1 done, 0 failed, -1 when the location is not one of this module's server
// locations (the caller copies block by block).
std::int32_t ServerCopyIn(CKXRF_BASE* to, RFHANDLE out, CKXRF_BASE* from, RFHANDLE in, void* buffer,
                          std::int32_t size);
std::int32_t ServerCopyOut(CKXRF_BASE* from, RFHANDLE in, CKXRF_BASE* to, RFHANDLE out,
                           void* buffer, std::int32_t size);

// Puts the whole temporary file `temp` of a server location in place of
// `target`, the old target kept until the new one is there. 1 when the new
// file is known to be in place; 0 otherwise, the target then being the old
// file (or, when only the answer to the last step was lost, the new one).
std::int32_t ReplaceServerFile(CKXRF_BASE* to, const char* temp, const char* target);

// Files of a copy onto a server location that a lost connection kept it
// from settling: the old target moved to `aside` (or nothing: empty), the
// temporary file `temp`. The location's next connect puts the old target
// back if the new one is not in place, and removes what is left over.
// Nothing for a location that is not one of this module's server locations.
void ServerNoteUnsettled(CKXRF_BASE* location, const char* target, const char* aside,
                         const char* temp);
void ServerForgetUnsettled(CKXRF_BASE* location, const char* target);
