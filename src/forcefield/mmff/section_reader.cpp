/*
 * Walks the data rows of one section through the bodies that the index lists. nextRow() leaves the
 * current row in line_, where the parsing and complaint methods find it, so it has to return true
 * before they are called. follow() then tells how the row's key compares with the previous one.
 */
#include "forcefield/mmff/section_reader.h"

#include <utility>

#include "support/messages.h"

namespace qlmin {

// Only the first character counts, so an indented '#' or a line of spaces is Data.
LineKind kindOfLine(const char* line) {
    switch (line[0]) {
    case '#':
    case '*': return LineKind::Comment;
    case '\0':
    case '\n': return LineKind::Blank;
    case '$': return LineKind::Directive;
    default: return LineKind::Data;
    }
}

SectionReader::SectionReader(TextFile& file, const ParamFileIndex& index, Section section)
    : file_(file), index_(index[section]), section_(section) {}

bool SectionReader::nextRow() {
    // In the other sections a blank line is a row, and fails to parse.
    const bool skipsBlanks = section_ == Section::Bond || section_ == Section::Tor;
    while (true) {
        // bodyEnd_ starts at 0, so the first call always seeks to a body; a body of no length is
        // passed over by the same test.
        while (file_.fileTell() >= bodyEnd_) {
            if (nextBody_ == index_.bodies.size()) return false;
            const SectionBody body = index_.bodies[nextBody_++];
            file_.seek(body.begin);
            bodyEnd_ = body.end;
            // Each body ascends by itself, so its first row may have a lower key than the last row
            // before it.
            previousKey_.reset();
        }
        line_ = file_.getFileLine(parameterLineLength);
        if (line_ == nullptr) return false;
        const LineKind kind = kindOfLine(line_);
        if (kind == LineKind::Data || (kind == LineKind::Blank && !skipsBlanks)) return true;
    }
}

SectionReader::Order SectionReader::follow(int64_t sortKey) {
    const std::optional<int64_t> previous = std::exchange(previousKey_, sortKey);
    if (!previous || sortKey > *previous) return Order::Ascends;
    return sortKey == *previous ? Order::Repeats : Order::Descends;
}

State SectionReader::malformed() const {
    mmPrintf("Couldn't parse line in %s section.\n>> %s\n", sectionNames[static_cast<std::size_t>(section_)], line_);
    return State::SetupFailed;
}

}  // namespace qlmin
