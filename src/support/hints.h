// What the codes in `atomHints` mean. The table of hint texts is kept by the exported `addHint` and `cleanHints`.
//
// Besides the two kinds below, 1 to 32 are SYBYL type numbers and -1 to -50 are geometry classes, negated.
#pragma once

#include <optional>

namespace qlmin {

inline constexpr int untypedHint = 0;
inline constexpr int noHint = 1;
inline constexpr int typeHintBase = -1000;  ///< less the type number
inline constexpr int textHintBase = -2000;  ///< less the number of the entry, counted from 1

/// The force-field type that the code asks for.
constexpr std::optional<int> hintedType(int hint) {
    return hint < typeHintBase && hint > textHintBase ? std::optional(typeHintBase - hint) : std::nullopt;
}

/// The entry of the hint table, counted from 0, that the code refers to. It need not exist.
constexpr std::optional<int> hintedEntry(int hint) {
    return hint <= textHintBase ? std::optional(textHintBase - 1 - hint) : std::nullopt;
}

}  // namespace qlmin
