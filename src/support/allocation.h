// Counted allocation, and the one way in which running out of memory becomes a message and a state.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "support/messages.h"
#include "support/state.h"

namespace qlmin {

/// malloc that adds the request to the process-wide total. Release with free.
void* mallocR(std::size_t bytes);

/// An array for a field of `MmMolecule`, where a vector cannot stand. Release with `freeAndClear`.
template <class T>
T* countedArray(std::size_t count) {
    void* block = mallocR(count * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
}

/// Like `countedArray`, but zeroed and left out of the total.
template <class T>
T* uncountedArray(std::size_t count) {
    void* block = std::calloc(count > 0 ? count : 1, sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
}

template <class T>
void freeAndClear(T*& array) {
    std::free(array);
    array = nullptr;
}

template <class T>
struct CountingAllocator {
    using value_type = T;

    CountingAllocator() = default;
    template <class U>
    constexpr CountingAllocator(const CountingAllocator<U>& /*other*/) {}

    T* allocate(std::size_t count) { return countedArray<T>(count); }
    void deallocate(T* array, std::size_t /*count*/) { std::free(array); }
    bool operator==(const CountingAllocator&) const = default;
};

template <class T>
using CountedVector = std::vector<T, CountingAllocator<T>>;

/// Runs `work`, which returns a State or nothing. If memory runs out, prints `message` and returns `failure`.
template <class Work>
State guardAllocation(const char* message, Work&& work, State failure = State::OutOfMemory) {
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
            work();
            return State::Success;
        } else {
            return work();
        }
    } catch (const std::bad_alloc&) {
        mmPutText(message);
    } catch (const std::length_error&) {
        mmPutText(message);
    }
    return failure;
}

/// For a step that has a message of its own, inside an operation whose guard is further out.
template <class Work>
void explainAllocation(const char* message, Work&& work) {
    if (failed(guardAllocation(message, work))) throw std::bad_alloc();
}

}  // namespace qlmin
