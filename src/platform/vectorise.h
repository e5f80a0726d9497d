// One binary for every processor: hot loops are compiled for several vector widths, and the loader picks one.
#pragma once

/// Marks a function whose loops, with all that they call, are worth compiling several times. It must not throw.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define QLMIN_VECTORISED [[gnu::flatten, gnu::target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")]]
/// Within such a function: whether a register holds eight doubles.
#define QLMIN_HAS_WIDE_VECTORS __builtin_cpu_supports("x86-64-v4")
#else
#define QLMIN_VECTORISED
#define QLMIN_HAS_WIDE_VECTORS false
#endif

namespace qlmin {

/// The doubles in the widest of those vectors.
inline constexpr int vectorLanes = 8;

/// Rounds a count up, so that a loop over it has no remainder to deal with.
constexpr int wholeVectors(int count) { return (count + vectorLanes - 1) & -vectorLanes; }

}  // namespace qlmin
