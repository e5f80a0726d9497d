// The table of hint texts, and the codes that tie an atom to a type or to a text.
#include "support/hints.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "support/messages.h"
#include "support/text.h"

namespace qlmin {
namespace {

constexpr std::size_t entrySize = 32;

/// The code for a text that is a type number. A number too large for such a code is a name like any other.
std::optional<int> typeCode(std::string_view hint) {
    int type = 0;
    if (hint.starts_with('+') || !Scanner(hint).next(type)) return std::nullopt;
    return type > 0 && type < typeHintBase - textHintBase ? std::optional(typeHintBase - type) : std::nullopt;
}

int entryCode(int entry) { return textHintBase - (entry + 1); }

std::string_view unquoted(char* text) {
    if (*text == '"') ++text;
    std::size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '"') text[--length] = '\0';
    return {text, length};
}

/// The text may lie in the entry itself.
void writeEntry(char* entry, std::string_view text) {
    const std::size_t length = std::min(text.size(), entrySize - 1);
    std::memmove(entry, text.data(), length);
    std::fill(entry + length, entry + entrySize, '\0');
}

State appendEntry(std::string_view text, char*& table, int32_t& count, int32_t& capacity) {
    char entry[entrySize];  // copied first, since the text may lie in the table that is about to move
    writeEntry(entry, text);
    if (table == nullptr || count >= capacity) {
        const int32_t grownCapacity = 2 * std::max(count, capacity) + 10;
        void* grown = std::realloc(table, grownCapacity * entrySize);
        if (grown == nullptr) {
            mmPrintf("Unable to allocate memory (hints)\n");
            return State::OutOfMemory;
        }
        table = static_cast<char*>(grown);
        capacity = grownCapacity;
    }
    std::ranges::copy(entry, getHintStr(count++, table));
    return State::Success;
}

/// Without regard to case, since the keyword text that brings most hints is upper-cased and labels such as "Fe1"
/// are not.
std::optional<int> findLabel(std::string_view label, const char* labels, int labelWidth, int nAtoms) {
    const auto width = static_cast<std::size_t>(std::max(labelWidth, 0));
    for (int atom = 0; atom < nAtoms; ++atom) {
        const std::string_view row(labels + std::ptrdiff_t{atom} * labelWidth, width);
        if (strNCaseCmp(row.substr(0, row.find('\0')), label, width) == 0) return atom;
    }
    return std::nullopt;
}

}  // namespace
}  // namespace qlmin

using namespace qlmin;

int32_t addHint(int32_t atom, char* text, char** table, int32_t* count, int32_t* capacity, int32_t* atomHints) {
    if (text == nullptr) return code(State::BadInput);
    const std::string_view hint = unquoted(text);
    const bool attached = atom >= 0 && atomHints != nullptr;
    if (const std::optional<int> type = typeCode(hint); type && attached) {
        atomHints[atom] = *type;
        return code(State::Success);
    }
    if (table == nullptr || count == nullptr || capacity == nullptr || *count < 0) return code(State::BadInput);
    const State state = appendEntry(hint, *table, *count, *capacity);
    if (attached && !failed(state)) atomHints[atom] = entryCode(*count - 1);
    return code(state);
}

char* getHintStr(int32_t k, char* table) { return k < 0 || table == nullptr ? nullptr : table + k * entrySize; }

void cleanHints(int32_t nAtoms, int32_t* atomHints, const char* labels, int32_t labelWidth, char* table,
                int32_t count) {
    if (atomHints == nullptr || labels == nullptr || table == nullptr) return;
    for (int k = 0; k < count; ++k) {
        char* entry = getHintStr(k, table);
        char* separator = std::strchr(entry, '~');
        if (separator == nullptr || separator[1] != '~') continue;
        *separator = '\0';
        if (const std::optional<int> atom = findLabel(entry, labels, labelWidth, nAtoms)) {
            writeEntry(entry, separator + 2);
            atomHints[*atom] = typeCode(entry).value_or(entryCode(k));
        }
    }
}
