// Where the sections of the MMFF94 parameter file lie, and the reader that walks the rows of one of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/files.h"
#include "support/state.h"
#include "support/text.h"
#include "typing/file_rules.h"

namespace qlmin {

enum class Section { Symb, Hdef, Arom, Def, Prop, Bond, Bndk, Ang, Stbn, Dfsb, Oop, Tor, Vdw, Chg, Pbci, Solvent };

/// As messages name them; in the file a solvent section is named after its model.
inline constexpr std::array sectionNames{"SYMB", "HDEF", "AROM", "DEF", "PROP", "BOND", "BNDK", "ANG",
                                         "STBN", "DFSB", "OOP",  "TOR", "VDW",  "CHG",  "PBCI", "SOLVENT"};

/// The positions in the file after a $BEGIN line and after the last line that belongs to it.
struct SectionBody {
    std::size_t begin, end;
};

struct SectionIndex {
    std::vector<SectionBody> bodies;
    int nLines = 0;
};

struct ParamFileIndex {
    std::array<SectionIndex, sectionNames.size()> sections;

    SectionIndex& operator[](Section section) { return sections[static_cast<std::size_t>(section)]; }
    const SectionIndex& operator[](Section section) const { return sections[static_cast<std::size_t>(section)]; }
};

enum class LineKind { Comment, Blank, Directive, Data };

LineKind kindOfLine(const char* line);

class SectionReader {
public:
    SectionReader(TextFile& file, const ParamFileIndex& index, Section section);

    /// No more rows than this can be parsed.
    int nLines() const { return index_.nLines; }
    /// Moves to the next row, from body to body; false after the last.
    bool nextRow();
    const char* line() const { return line_; }
    /// Takes the row's first fields, and returns how many there were.
    template <class... Fields>
    int read(Fields&... fields) const {
        return Scanner(line_).read(fields...);
    }

    enum class Order { Descends, Repeats, Ascends };
    /// How the row's sort key compares with that of the row before it in the same body.
    Order follow(int64_t sortKey);

    State malformed() const;
    State refuse(const char* complaint) const { return refuseLine(complaint, line_); }

private:
    TextFile& file_;
    const SectionIndex& index_;
    Section section_;
    std::size_t nextBody_ = 0;
    std::size_t bodyEnd_ = 0;
    const char* line_ = nullptr;
    std::optional<int64_t> previousKey_;
};

}  // namespace qlmin
