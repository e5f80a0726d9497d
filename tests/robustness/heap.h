// The heap of this test program: what is in use, and failures on demand.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qlmin::test {

struct HeapUse {
    int64_t blocks = 0;
    int64_t bytes = 0;
};

HeapUse heapInUse();

/// Whether memory comes back after the first allocation that fails.
enum class Shortage { Passing, Lasting };

/// Does the work while the allocation with the given number (from 0) fails, and says whether it came to that.
/// `text` receives what the library prints.
bool failsAt(int64_t number, Shortage shortage, std::string& text, const std::function<void()>& work);

}  // namespace qlmin::test
