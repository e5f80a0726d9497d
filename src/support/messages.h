// The one road by which text and fatal conditions reach the host.
#pragma once

#include <cstdint>

#include "support/state.h"

namespace qlmin {

/// Formats at most 2046 characters, without allocating, and hands them to the host. Returns their number, or a
/// negative value when the text was cut.
[[gnu::format(printf, 1, 2)]] int mmPrintf(const char* format, ...);

void mmPutText(const char* text);

/// Tells the host's exit callback, if there is one, and returns its answer.
int32_t mmFatalExit(State state);

}  // namespace qlmin
