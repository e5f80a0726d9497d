// The host's output and exit callbacks.
#include "support/messages.h"

#include <array>
#include <cstdarg>

#include "platform/c_locale.h"

namespace qlmin {
namespace {

// The buffer holds one character more than this, for the terminator.
constexpr int longestMessage = 2046;

constinit MmOutputCallback outputCallback = nullptr;
constinit MmExitCallback exitCallback = nullptr;

}  // namespace

// Cut text still reaches the host, but a formatted length of 2047 or more comes back as -1. The
// first character is cleared beforehand, so the buffer starts as an empty string.
int mmPrintf(const char* format, ...) {
    std::array<char, longestMessage + 1> buffer;
    buffer.front() = '\0';
    va_list arguments;
    va_start(arguments, format);
    const int length = formatInCLocale(buffer, format, arguments);
    va_end(arguments);
    mmPutText(buffer.data());
    return length > longestMessage ? -1 : length;
}

void mmPutText(const char* text) {
    if (outputCallback != nullptr) outputCallback(text);
}

// Control returns to the caller whether or not a callback is set, so the caller must still unwind
// by itself. With no callback the answer is 0.
int32_t mmFatalExit(State state) { return exitCallback != nullptr ? exitCallback(code(state)) : 0; }

}  // namespace qlmin

// Hands back the callback just stored, not the one it replaces; null turns output off.
MmOutputCallback MMSetOutputCB(MmOutputCallback callback) { return qlmin::outputCallback = callback; }

int32_t isMMOutputSet() { return qlmin::outputCallback != nullptr ? 1 : 0; }

MmExitCallback MMSetExitCB(MmExitCallback callback) { return qlmin::exitCallback = callback; }
