// Formatting that the host's locale cannot change.
#pragma once

#include <cstdarg>
#include <span>

namespace qlmin {

/// vsnprintf with a decimal point, whatever the locale of the process or of the thread. Allocates nothing.
[[gnu::format(printf, 2, 0)]] int formatInCLocale(std::span<char> buffer, const char* format, va_list arguments);

}  // namespace qlmin
