// Switches the calling thread, and no other, to the "C" locale for the length of one call.
#include "platform/c_locale.h"

#include <clocale>
#include <cstdio>

namespace qlmin {

int formatInCLocale(std::span<char> buffer, const char* format, va_list arguments) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const locale_t hostLocale = uselocale(cLocale);
    const int length = std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    uselocale(hostLocale);
    return length;
}

}  // namespace qlmin
