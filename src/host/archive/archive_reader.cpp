// Reads the entries of a property archive. Nothing is sized or indexed by a number that the file gives.
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "host/archive/archive_words.h"
#include "host/archive/prop_archive.h"
#include "support/messages.h"
#include "support/text.h"

namespace qlmin {
namespace {

using Lines = std::span<const std::string>;
using Entry = std::optional<PropNode>;

/// A block may leave out values at its end, which then count as 0. One that lacks more than this has a damaged count.
constexpr std::size_t maxMissingValues = 1000;

/// The places of the words in "PROP VALUE name BYATOM 3 BEGIN".
enum HeadWord { TypeWord = 1, NameWord, LayoutWord, NextWord };

// More than NextWord words means at least five, which is what lets readProperty and readBlock
// index up to NextWord without a check of their own.
bool opensProperty(std::string_view line) { return firstWord(line) == "PROP" && splitWords(line).size() > NextWord; }

bool opensRawBlock(std::string_view line) {
    const std::string_view word = firstWord(line);
    return word == "DIPOLE" || word == "CHELP" || word == "NPA" || word == "MULLIKEN";
}

bool opensModes(std::string_view line) { return firstWord(line) == "VIBFREQ" || firstWord(line) == "AVIBFREQ"; }
bool opensEntry(std::string_view line) { return opensProperty(line) || opensRawBlock(line) || opensModes(line); }
// The prefix test also accepts END with something attached; the word test accepts an indented END.
bool endsBlock(std::string_view line) { return line.starts_with("END") || firstWord(line) == "END"; }
bool lacksNumbers(std::string_view line) { return !looksLikeNumber(firstWord(line)); }

/// What is left of a block whose first line was refused.
bool isStrayRow(std::string_view line) {
    // These are numbers, quoted texts and END lines. Kept as unknown entries, they would clutter
    // the archive with rows that have lost their heading.
    return !lacksNumbers(line) || firstWord(line).starts_with('"') || firstWord(line) == "END";
}

template <class Predicate>
Lines linesBefore(Lines lines, Predicate stops) {
    // If no line stops the search, the result runs to the end.
    return {lines.begin(), std::ranges::find_if(lines, stops)};
}

/// Takes the lines before the first that `stops` off the front of `rest`.
template <class Predicate>
Lines takeUntil(Lines& rest, Predicate stops) {
    const Lines taken = linesBefore(rest, stops);
    rest = rest.subspan(taken.size());
    return taken;
}

/// Takes the rows of a block and its END. A block that has lost its END stops at the next entry.
Lines takeRows(Lines& rest) {
    // END is sought only up to the next PROP line, so a block that lost its own does not swallow
    // its neighbour. Names such as DIPOLE do not end the search, since a text row may begin with
    // one; they count as a new entry only when no END was found.
    if (std::ranges::none_of(linesBefore(rest, opensProperty), endsBlock)) return takeUntil(rest, opensEntry);
    const Lines rows = takeUntil(rest, endsBlock);
    // Skips the END itself, which the search above has shown to be there.
    rest = rest.subspan(1);
    return rows;
}

std::string joinLines(std::string head, Lines lines) {
    for (const std::string& line : lines) head += line;
    return head;
}

// Returns nullopt so that a caller can report and give up in one return statement.
std::nullopt_t refuse(const std::string& warning, const std::string& line) {
    mmPutText(warning.c_str());
    mmPrintf("  > %s\n", line.c_str());
    return std::nullopt;
}

std::nullopt_t refuseCount(PropLayout layout, const std::string& line) {
    return refuse(layout == PropLayout::ByBond ? "WARNING: bad count in BYBOND line of proparc\n"
                                               : "WARNING: bad value count in proparc\n",
                  line);
}

std::nullopt_t refuseVectorLength(int length, const std::string& line) {
    return refuse(formatText("WARNING: bad vector length in proparc (%d)\n", length), line);
}

void readNumbers(std::string_view line, PropNode& node) {
    for (const std::string_view word : splitWords(line)) node.values.push_back(numberOf(word));
}

void readText(std::string_view line, PropNode& node) {
    // An unquoted text counts only up to its first blank; a quoted one may contain blanks and has
    // its escapes undone.
    const std::string_view word = firstWord(line);
    node.texts.push_back(word.starts_with('"') ? unescapeQuotes(quotedText(line)) : std::string(word));
}

/// A row opens with its two atoms and may go on over further lines.
bool readPairLine(const std::string& line, PropNode& node) {
    const Words words = splitWords(line);
    auto word = words.begin();
    // Equality means that the last row is full, or that none has begun. With vecLen 3, a pair that
    // has 2 values so far takes its third from the next line, and the line after that must open
    // with two atoms.
    if (node.values.size() == node.pairs.size() * node.vecLen) {
        // Atoms count from 1, so a smaller number marks a damaged row. The size test comes first
        // because it guards both accesses.
        if (words.size() < 2 || integerOf(words[0]) < 1 || integerOf(words[1]) < 1) {
            mmPutText("error reading start of byPair row\n");
            mmPrintf("  >  %s\n", line.c_str());
            return false;
        }
        node.pairs.push_back({integerOf(words[0]), integerOf(words[1])});
        word += 2;
    }
    // Values beyond vecLen are ignored, which keeps the pairs and their values in step.
    for (; word != words.end() && node.values.size() < node.pairs.size() * node.vecLen; ++word) {
        node.values.push_back(numberOf(*word));
    }
    return true;
}

void readRows(Lines rows, PropNode& node) {
    for (const std::string& line : rows) {
        if (node.isString) {
            readText(line, node);
        } else if (node.layout != PropLayout::ByBond) {
            readNumbers(line, node);
        } else if (!readPairLine(line, node)) {
            // A refused line is left out of the source too, so the text stays in agreement with
            // the values.
            continue;
        }
        node.source += line;
    }
}

Entry readBlock(const std::string& line, const Words& words, Lines& rest, PropNode node) {
    const std::string_view layout = words[LayoutWord];
    node.layout = layout == "BYATOM"   ? PropLayout::ByAtom
                  : layout == "BYBOND" ? PropLayout::ByBond
                                       : PropLayout::Counted;
    // The count follows BYBOND, but stands in place of the layout word when there is none. "PROP
    // VALUE q BYBOND 4 3 BEGIN" has 4 rows of 3, "PROP VALUE q 10 BEGIN" has 10 rows of 1, and
    // "PROP VALUE q BYATOM 3 BEGIN" gives no count, only the length 3.
    const std::size_t countAt = node.layout == PropLayout::ByBond ? NextWord : LayoutWord;
    if (node.layout != PropLayout::ByAtom) {
        const int count = integerOf(words[countAt]);
        // The count's own place is covered by opensProperty; the word after it, read next as the
        // vector length, may be absent.
        if (count < 1 || words.size() <= countAt + 1) return refuseCount(node.layout, line);
        node.rowCount = count;
    }
    const int vecLen = words[countAt + 1] == "BEGIN" ? 1 : integerOf(words[countAt + 1]);
    if (vecLen < 1) return refuseVectorLength(vecLen, line);
    node.vecLen = vecLen;

    // A refusal above leaves the rows in `rest`, where readEntry drops numbers, quoted texts and
    // END as stray rows. From here on the rows are consumed, whatever the checks below decide.
    readRows(takeRows(rest), node);
    // takeRows drops the END line, and a block that never had one gets it here.
    node.source += "END\n";
    // The bound comes from what was really read: 12 values allow 1012, so with vecLen 3 at most
    // 337 rows pass. Dividing instead of multiplying the two numbers of the file avoids an
    // overflow.
    const std::size_t mostValues = node.values.size() + node.texts.size() + maxMissingValues;
    if (node.vecLen > mostValues) return refuseVectorLength(vecLen, line);
    if (node.rowCount > mostValues / node.vecLen) return refuseCount(node.layout, line);
    return node;
}

PropNode readUnknown(const std::string& line, Lines& rest) {
    // The text is kept unparsed, up to the next line that opens an entry.
    return {.layout = PropLayout::Unknown, .source = joinLines(line, takeUntil(rest, opensEntry))};
}

Entry readProperty(const std::string& line, Lines& rest) {
    const Words words = splitWords(line);
    const std::string type(words[TypeWord]);
    if (type != "VALUE" && type != "STRING") {
        mmPrintf("Unsupported entry in proparc file %s\n", type.c_str());
        mmPrintf("  >  %s\n", line.c_str());
        return readUnknown(line, rest);
    }
    PropNode node{.propName = std::string(words[NameWord]), .isString = type == "STRING", .source = line};
    // An equals sign in place of the layout brings a single value on the same line, and no rows or
    // END follow.
    if (words[LayoutWord] != "=") return readBlock(line, words, rest, std::move(node));

    const std::string_view value = words[NextWord];
    if (value.starts_with('"')) {
        // Splitting has cut a quoted text at its blanks. The words are views into `line`, so the
        // pointer difference finds the opening quote and the text is read from there in full.
        node.texts.emplace_back(quotedText(std::string_view(line).substr(value.data() - line.data())));
    } else if (node.isString) {
        node.texts.emplace_back(value);
    } else {
        node.values.push_back(numberOf(value));
    }
    return node;
}

PropNode readRawBlock(const std::string& line, Lines& rest) {
    PropNode node{.propName = std::string(firstWord(line)), .layout = PropLayout::Raw, .source = line};
    // These blocks have no END; the first line that does not open with a number closes them.
    readRows(takeUntil(rest, lacksNumbers), node);
    return node;
}

/// Displacements stand in fields of eight with four decimals, so one that fills its field touches the one before.
std::vector<double> readDisplacements(Lines lines) {
    constexpr std::size_t pointAndDecimals = 5;
    std::vector<double> values;
    for (const std::string& line : lines) {
        for (std::string_view word : splitWords(line)) {
            while (!word.empty()) {
                const std::size_t point = word.find('.');
                // In "-10.1234-11.5678" the first point is at 3, so the first 8 characters form
                // one field and the rest is looked at again. A word with one point or none is
                // taken whole, so each pass removes something and the loop ends.
                const std::string_view field =
                    point == word.rfind('.') ? word : word.substr(0, point + pointAndDecimals);
                values.push_back(numberOf(field));
                word.remove_prefix(field.size());
            }
        }
    }
    return values;
}

Entry readModes(const std::string& line, Lines& rest) {
    PropNode node{.propName = std::string(firstWord(line)), .layout = PropLayout::Modes};
    // Copied before takeUntil moves `rest` on; with no lines left it is empty and fails the check
    // below.
    const std::string countLine = rest.empty() ? "" : rest.front();
    const Lines body = takeUntil(rest, lacksNumbers);
    int count = 0;
    // The body holds the count line and then one line per mode, so count has to be less than its
    // size. Both subspans below rely on that.
    if (!Scanner(countLine).nextCInteger(count) || count < 1 || count >= std::ssize(body)) {
        mmPrintf("proparc error: Error reading modes in '%s'\n --> '%s'\n", node.propName.c_str(), countLine.c_str());
        return std::nullopt;
    }
    const std::vector<double> displacements = readDisplacements(body.subspan(1 + count));
    // The division rounds down, so `next` cannot run past the end and a remainder is ignored. Two
    // modes with 18 displacements get 9 each.
    const std::ptrdiff_t perMode = std::ssize(displacements) / count;
    auto next = displacements.begin();
    for (const std::string& modeLine : body.subspan(1, count)) {
        const Words words = splitWords(modeLine);
        node.texts.emplace_back(words.size() > 1 ? words[1] : "");
        // words[0] exists because every line of the body opens with a number. It leads the row of
        // its mode and the displacements follow, which is why vecLen is 1 + perMode.
        node.values.push_back(numberOf(words[0]));
        node.values.insert(node.values.end(), next, next + perMode);
        next += perMode;
    }
    node.rowCount = count;
    node.vecLen = 1 + perMode;
    node.source = joinLines(line, body);
    return node;
}

/// Takes the lines of one entry off the front of `rest`.
Entry readEntry(Lines& rest) {
    const std::string& line = rest.front();
    // The line is taken before anything is parsed, so even a refused entry shortens `rest` and the
    // loop in readPropArchive comes to an end.
    rest = rest.subspan(1);
    if (opensProperty(line)) return readProperty(line, rest);
    if (opensRawBlock(line)) return readRawBlock(line, rest);
    if (opensModes(line)) return readModes(line, rest);
    if (isStrayRow(line)) return std::nullopt;
    return readUnknown(line, rest);
}

}  // namespace

PropArchive readPropArchive(TextFile& file) {
    PropArchive archive;
    std::vector<std::string> lines;
    bool first = true;
    while (const char* line = file.getFileLine(std::numeric_limits<int>::max())) {
        const std::string& end = file.lineEnd();
        const bool firstLine = std::exchange(first, false);
        // A form feed breaks a page; it is no line end for the whole file.
        if (firstLine && (end == "\r\n" || end == "\r")) archive.lineEnd = end;
        // A first line that opens no entry is the header; otherwise it is kept among the entry
        // lines like any other.
        if (firstLine && !opensEntry(line)) {
            // Written back as read, its line end included.
            archive.header = end.empty() ? line : std::string(line).substr(0, std::strlen(line) - 1) + end;
        } else if (!firstWord(line).empty()) {
            // The header that is added in front of the entries ends like their lines.
            if (firstLine) archive.header.replace(archive.header.size() - 1, 1, archive.lineEnd);
            // Blank lines are dropped, so each line parsed below has a first word.
            lines.emplace_back(line);
        }
    }
    // Entries are views into `lines`, which must therefore be complete before the first is read.
    // An empty result has already been reported or was a stray row, and reading goes on behind it.
    for (Lines rest = lines; !rest.empty();) {
        if (Entry entry = readEntry(rest)) archive.properties.push_back(std::move(*entry));
    }
    return archive;
}

}  // namespace qlmin
