// The linker sends this program's calls of malloc and its kin here, the engine's among them. Replacing operator new
// also reaches the symmetry library and the C++ library. Underneath lies the real heap, or a sanitizer's.
#include "robustness/heap.h"

#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

#include "qlmin.h"

namespace qlmin::test {
namespace {

struct Plan {
    int64_t number;
    Shortage shortage;
    std::string& text;
    int64_t requests = 0;
};

constinit HeapUse inUse;
constinit Plan* plan = nullptr;

bool isRefused() {
    if (plan == nullptr) return false;
    const int64_t request = plan->requests++;
    if (request < plan->number || (request > plan->number && plan->shortage == Shortage::Passing)) return false;
    errno = ENOMEM;
    return true;
}

void* tally(void* block, int sign) {
    if (block == nullptr) return nullptr;
    inUse.blocks += sign;
    inUse.bytes += sign * static_cast<int64_t>(malloc_usable_size(block));
    return block;
}

}  // namespace

HeapUse heapInUse() { return inUse; }

bool failsAt(int64_t number, Shortage shortage, std::string& text, const std::function<void()>& work) {
    text.clear();
    Plan current{number, shortage, text};
    MMSetOutputCB([](const char* line) {
        Plan* paused = std::exchange(plan, nullptr);  // the host's memory is not under test
        paused->text += line;
        plan = paused;
    });
    plan = &current;
    [&]() noexcept { work(); }();  // an exception that leaves the library ends a host, too
    plan = nullptr;
    MMSetOutputCB(nullptr);
    return current.requests > number;
}

}  // namespace qlmin::test

using qlmin::test::isRefused;
using qlmin::test::tally;

// NOLINTBEGIN(bugprone-reserved-identifier, readability-identifier-naming): the linker chooses these names.
extern "C" {

void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* block, std::size_t size);
void __real_free(void* block);
std::FILE* __real_fopen(const char* path, const char* mode);

void* __wrap_malloc(std::size_t size) { return isRefused() ? nullptr : tally(__real_malloc(size), +1); }
void* __wrap_calloc(std::size_t count, std::size_t size) {
    return isRefused() ? nullptr : tally(__real_calloc(count, size), +1);
}
void* __wrap_realloc(void* block, std::size_t size) {
    return isRefused() ? nullptr : tally(__real_realloc(tally(block, -1), size), +1);
}
void __wrap_free(void* block) { __real_free(tally(block, -1)); }
/// It allocates inside the C library, out of the linker's reach.
std::FILE* __wrap_fopen(const char* path, const char* mode) { return isRefused() ? nullptr : __real_fopen(path, mode); }

}  // extern "C"
// NOLINTEND(bugprone-reserved-identifier, readability-identifier-naming)

// Every form is spelt out, since a sanitizer has its own of each.
void* operator new(std::size_t size) {
    void* block = __wrap_malloc(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept { return __wrap_malloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept { return __wrap_malloc(size); }
void operator delete(void* block) noexcept { __wrap_free(block); }
void operator delete[](void* block) noexcept { __wrap_free(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { __wrap_free(block); }
void operator delete[](void* block, std::size_t /*size*/) noexcept { __wrap_free(block); }
