// Compiles the fiscal record headers so their layout asserts are checked
// on every target, before any driver includes them.
#include "kx/fiscal/records.h"
#include "kx/fiscal/events.h"
#include "kx/fiscal/messages.h"
