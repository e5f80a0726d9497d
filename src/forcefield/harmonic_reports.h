// The term tables of SYBYL and X. The caller decides on the print level.
#pragma once

#include <span>

#include "context/ff_context.h"

namespace qlmin {

/// Where a SYBYL term came from; the value is the mark in its table.
enum class Source : char {
    FileRow = 0,
    OneWildcard = '1',
    TwoWildcards = '2',
    XRule = 'x',
    CurrentGeometry = 'f',
    Zero = '0',
    Default = 'd',
};

/// One per term, or none at all under X, which marks nothing.
using Sources = std::span<const Source>;

void printHarmonicStretches(const FFContext& ctx, Sources sources = {});
void printLennardJonesPairs(const FFContext& ctx, std::span<const int> keyOfClass, Sources sources = {});
void printHarmonicAngles(const FFContext& ctx, Sources sources = {});
void printOopDistances(const FFContext& ctx, Sources sources = {});
void printSybylTorsions(const FFContext& ctx, Sources sources);
void printXTorsions(const FFContext& ctx);

}  // namespace qlmin
