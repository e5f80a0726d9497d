// A record is first cut out of the stream and only then parsed, so that a bad one cannot spoil the next.
#include "app/mdl_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string_view>
#include <vector>

#include "app/mdl_codes.h"

namespace app {
namespace {

// Cuts the stream into records and turns each into a Structure. MdlReader::next collects the lines
// up to $$$$ and gives them to parse, which reads the header, one of the two forms of the table
// and then the data items. All of these draw lines from one Record, whose cursor only moves
// forward, so each part must use up exactly its own lines before the next begins. The cursor also
// gives the line number for every MdlError. The string views handed around point into the Record's
// lines and are good only while it lives.
constexpr std::string_view blanks = " \t\r";
constexpr std::string_view endOfTable = "M  END";

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

/// A fixed-width field; empty where the line stops short of it.
std::string_view column(std::string_view line, std::size_t start, std::size_t width) {
    return trimmed(line.substr(std::min(start, line.size()), width));
}

/// Takes the first word off the text.
std::string_view takeWord(std::string_view& text) {
    text = trimmed(text);
    const std::string_view word = text.substr(0, text.find_first_of(blanks));
    text.remove_prefix(word.size());
    return word;
}

/// The lines of one record, and the conversions that blame the current one when they fail.
class Record {
public:
    Record(std::vector<std::string> lines, long linesBefore) : lines_(std::move(lines)), linesBefore_(linesBefore) {}

    bool atEnd() const { return next_ == lines_.size(); }

    std::string_view line(const std::string& expected) {
        if (next_++ == lines_.size()) fail("the record ends before " + expected);
        return lines_[next_ - 1];
    }

    [[noreturn]] void fail(const std::string& reason) const {
        // next_ counts the lines handed out, which makes it the number, from 1, of the current
        // line in the record; the third line after 10 earlier ones is 13.
        throw MdlError(linesBefore_ + static_cast<long>(next_), reason);
    }

    [[noreturn]] void reject(const std::string& what, std::string_view text) const {
        fail(text.empty() ? "missing " + what : "bad " + what + " '" + std::string(text) + "'");
    }

    template <class Number>
    Number number(std::string_view text, const char* what) const {
        Number value{};
        const char* last = text.data() + text.size();
        // from_chars does not take a leading plus sign, so it is stepped over.
        const auto [end, error] = std::from_chars(text.data() + (text.starts_with('+') ? 1 : 0), last, value);
        // The whole text must be used, so 12x is refused, as is an empty field. from_chars reads
        // inf and nan as numbers, hence the test for finite values.
        if (error != std::errc() || end != last || !std::isfinite(value)) reject(what, text);
        return value;
    }

    int within(int lowest, int highest, std::string_view text, const char* what) const {
        const int value = number<int>(text, what);
        // Both bounds are allowed.
        if (value < lowest || value > highest) reject(what, text);
        return value;
    }

    int charge(std::string_view text) const { return within(-15, 15, text, "charge"); }

    Atom atom(std::string_view symbol, const std::array<std::string_view, 3>& position) const {
        Atom atom;
        std::ranges::transform(position, atom.position.begin(),
                               [&](std::string_view text) { return number<double>(text, "coordinate"); });
        const std::optional<int> element = atomicNumberOf(symbol);
        if (!element) reject("element", symbol);
        atom.atomicNumber = *element;
        return atom;
    }

    Bond bond(int from, int to, std::string_view typeText) const {
        // Both forms of the table come through here, with indices already counted from 0.
        if (from == to) fail("an atom is bonded to itself");
        const std::optional<int> type = libraryBondType(number<int>(typeText, "bond type"));
        if (!type) reject("bond type", typeText);
        return {from, to, *type};
    }

private:
    std::vector<std::string> lines_;
    long linesBefore_;
    std::size_t next_ = 0;
};

// ---- V2000: fixed columns --------------------------------------------------------------------------------------

constexpr int largestV2000Count = 999;

int atomIndex(const Record& record, std::string_view text, const Structure& structure) {
    // Files count atoms from 1 and the structure from 0: with 12 atoms, 12 gives index 11, while 0
    // and 13 are refused. The atoms must have been sized before this is called.
    return record.within(1, static_cast<int>(structure.atoms.size()), text, "atom number") - 1;
}

Atom readV2000Atom(Record& record) {
    const std::string_view line = record.line("its last atom");
    Atom atom = record.atom(column(line, 31, 3), {column(line, 0, 10), column(line, 10, 10), column(line, 20, 10)});
    // Codes 1 to 7 run from +3 to -3, with a radical in the middle.
    const std::string_view chargeText = column(line, 36, 3);
    const int chargeCode = chargeText.empty() ? 0 : record.within(0, 7, chargeText, "charge code");
    // Code 1 gives 4 - 1 = +3, 5 gives -1, and the radical, 4, gives 0. Code 0 means no charge and
    // needs its own case, as the formula would make it +4.
    atom.formalCharge = chargeCode == 0 ? 0 : 4 - chargeCode;
    return atom;
}

void readV2000Properties(Record& record, Structure& structure) {
    bool chargesListed = false;
    // Ends only at the end of the table; without one, line() fails once the record runs out.
    for (std::string_view line; !(line = record.line("M  END")).starts_with(endOfTable);) {
        constexpr std::string_view chargeLine = "M  CHG";
        if (!line.starts_with(chargeLine)) continue;
        // exchange gives false only the first time, so further charge lines add to the list
        // instead of wiping the earlier ones.
        if (!std::exchange(chargesListed, true)) {  // a list replaces all the charges of the atom block
            for (Atom& atom : structure.atoms) atom.formalCharge = 0;
        }
        line.remove_prefix(chargeLine.size());
        // The count is followed by pairs of atom and charge: "M  CHG  2   1   1   5  -1" makes
        // atom 1 +1 and atom 5 -1. A pair that is cut short is refused as missing.
        for (int left = record.within(0, largestV2000Count, takeWord(line), "number of charges"); left > 0; --left) {
            Atom& atom = structure.atoms[atomIndex(record, takeWord(line), structure)];
            atom.formalCharge = record.charge(takeWord(line));
        }
    }
}

/// Files of other formats fail here first, so the complaint says what was expected.
int atomCount(const Record& record, std::string_view counts) {
    try {
        return record.within(0, largestV2000Count, column(counts, 0, 3), "number of atoms");
    } catch (const MdlError&) {
        constexpr std::size_t shown = 40;
        record.fail("not an MDL counts line: '" + std::string(trimmed(counts.substr(0, shown))) + "'");
    }
}

void readV2000(Record& record, std::string_view counts, Structure& structure) {
    // The atoms are sized before any bond is read, because atomIndex checks against their number.
    structure.atoms.resize(atomCount(record, counts));
    structure.bonds.resize(record.within(0, largestV2000Count, column(counts, 3, 3), "number of bonds"));
    for (Atom& atom : structure.atoms) atom = readV2000Atom(record);
    for (Bond& bond : structure.bonds) {
        const std::string_view line = record.line("its last bond");
        // Taken in a statement of its own, so that of two bad atom numbers the first is the one
        // reported.
        const int from = atomIndex(record, column(line, 0, 3), structure);
        bond = record.bond(from, atomIndex(record, column(line, 3, 3), structure), column(line, 6, 3));
    }
    readV2000Properties(record, structure);
}

// ---- V3000: words in blocks ------------------------------------------------------------------------------------

/// Atoms carry numbers of their own, in any order.
using AtomIndices = std::map<int, int>;

/// The next entry, with its continuation lines joined; nothing at the end of the table.
std::optional<std::string> readV3000Entry(Record& record) {
    constexpr std::string_view prefix = "M  V30 ";
    std::string entry;
    while (true) {
        const std::string_view line = record.line("M  END");
        if (line.starts_with(endOfTable)) return std::nullopt;
        if (!line.starts_with(prefix)) continue;
        entry += line.substr(prefix.size());
        // A closing hyphen means that the entry goes on: "1 C 0 0 -" followed by "0 0" is joined
        // to "1 C 0 0 0 0".
        if (!entry.ends_with('-')) return entry;
        entry.pop_back();
    }
}

void readV3000Atom(const Record& record, std::string_view entry, AtomIndices& indices, Structure& structure) {
    const std::string_view id = takeWord(entry);
    // The index is the place that the atom takes when it is pushed below: atoms numbered 10 and 7
    // get 0 and 1. emplace leaves an existing number alone and says so, which exposes duplicates.
    if (!indices.emplace(record.number<int>(id, "atom number"), structure.atoms.size()).second) {
        record.fail("atom number " + std::string(id) + " is used twice");
    }
    const std::string_view symbol = takeWord(entry);
    // The words of a braced list are taken from left to right, which makes them x, y and z.
    // Arguments of a plain call have no such order, so the symbol is taken beforehand.
    Atom atom = record.atom(symbol, {takeWord(entry), takeWord(entry), takeWord(entry)});
    constexpr std::string_view chargeKey = "CHG=";
    // Walks over all the words that are left; those other than the charge are passed over.
    for (std::string_view word; !(word = takeWord(entry)).empty();) {
        if (word.starts_with(chargeKey)) atom.formalCharge = record.charge(word.substr(chargeKey.size()));
    }
    structure.atoms.push_back(atom);
}

Bond readV3000Bond(const Record& record, std::string_view entry, const AtomIndices& indices) {
    const auto takeAtom = [&] {
        const std::string_view id = takeWord(entry);
        // Only atoms already read can be found, so the atom block has to come before the bonds.
        const auto found = indices.find(record.number<int>(id, "atom number"));
        if (found == indices.end()) record.reject("atom number", id);
        return found->second;
    };
    takeWord(entry);  // the bond's own number
    const std::string_view type = takeWord(entry);
    // Taken before the call, whose arguments could be evaluated in any order and so swap the two
    // atoms.
    const int from = takeAtom();
    return record.bond(from, takeAtom(), type);
}

void readV3000(Record& record, Structure& structure) {
    AtomIndices indices;
    std::string block;
    std::optional<std::pair<std::size_t, std::size_t>> counts;
    while (const std::optional<std::string> entry = readV3000Entry(record)) {
        std::string_view rest = *entry;
        const std::string_view first = takeWord(rest);
        // block names the innermost block begun and is emptied by any END, so entries of blocks
        // other than ATOM and BOND fall through unread.
        if (first == "BEGIN") {
            block = takeWord(rest);
        } else if (first == "END") {
            block.clear();
        } else if (first == "COUNTS") {
            const auto atoms = record.number<std::size_t>(takeWord(rest), "number of atoms");
            counts.emplace(atoms, record.number<std::size_t>(takeWord(rest), "number of bonds"));
        } else if (block == "ATOM") {
            // Gets the whole entry again, since the word taken off as first is the atom's number.
            readV3000Atom(record, *entry, indices, structure);
        } else if (block == "BOND") {
            structure.bonds.push_back(readV3000Bond(record, *entry, indices));
        }
    }
    // An empty optional equals no pair, so a table without a COUNTS line fails here too.
    if (counts != std::pair(structure.atoms.size(), structure.bonds.size())) {
        record.fail("the atoms and bonds do not match the COUNTS line");
    }
}

// ---- The record ------------------------------------------------------------------------------------------------

/// A data item is a line "> <name>" and the lines up to a blank one.
void readFields(Record& record, Structure& structure) {
    while (!record.atEnd()) {
        const std::string_view header = record.line("");
        // Molfiles that were merely joined would otherwise lose all their molecules but the first.
        if (header.starts_with(endOfTable)) record.fail("two molecules without $$$$ between them");
        const std::size_t open = header.find('<');
        if (!header.starts_with('>') || open == std::string_view::npos) continue;
        std::string value;
        // A value also ends with the record, as when the last item lacks its blank line. Its lines
        // are kept untrimmed and joined by line breaks.
        for (std::string_view line; !record.atEnd() && !trimmed(line = record.line("")).empty();) {
            value.append(value.empty() ? "" : "\n").append(line);
        }
        // The closing bracket is sought from the opening one on, past the bracket that begins the
        // line. If there is none, the length is so large that the name runs to the end of the
        // line.
        structure.fields.emplace_back(header.substr(open + 1, header.find('>', open) - open - 1), value);
    }
}

Structure parse(Record record) {
    Structure structure;
    structure.name = trimmed(record.line("its counts line"));
    // The program that wrote it, and a date, then the dimensions in columns 21 and 22.
    structure.drawnFlat = column(record.line("its counts line"), 20, 2) == "2D";
    record.line("its counts line");  // a comment
    const std::string_view counts = record.line("its counts line");
    // Every counts line without this word is read as V2000, including one that names no version.
    if (counts.find("V3000") != std::string_view::npos) {
        readV3000(record, structure);
    } else {
        readV2000(record, counts, structure);
    }
    readFields(record, structure);
    return structure;
}

}  // namespace

std::optional<Structure> MdlReader::next() {
    // Kept from before the first line is read, so that errors are counted from the start of the
    // file.
    const long linesBefore = linesRead_;
    std::vector<std::string> lines;
    for (std::string line; std::getline(input_, line);) {
        ++linesRead_;
        if (line.starts_with("$$$$")) return parse({std::move(lines), linesBefore});
        if (line.ends_with('\r')) line.pop_back();
        lines.push_back(std::move(line));
    }
    // Blank lines after the last $$$$ are not a record, but a molfile that simply ends without
    // $$$$ is.
    if (std::ranges::all_of(lines, [](const std::string& line) { return trimmed(line).empty(); })) return std::nullopt;
    return parse({std::move(lines), linesBefore});
}

}  // namespace app
