// Formats the entries of a property archive.
#include <algorithm>
#include <cmath>

#include "host/archive/archive_words.h"
#include "host/archive/prop_archive.h"
#include "support/text.h"

namespace qlmin {
namespace {

constexpr std::size_t numbersPerLine = 6;
constexpr std::size_t displacementsPerLine = 9;
/// Longer rows start a line each.
constexpr std::size_t longestSharedRow = 3;
constexpr std::size_t longestText = 200;

std::string formatNumber(double value) {
    const double size = std::abs(value);
    // Both limits are exclusive, and zero falls through to the G format, as does NaN, for which
    // the comparisons are false. So 12.5 is printed as 12.5000000 and -0.00005 as -5.000000E-05.
    // The trailing blank keeps neighbouring numbers apart when one fills its field.
    if (size > 0.09 && size < 999000) return formatText("% 15.7f ", value);
    return formatText("%#15.*G ", value >= 0 || (size >= 0.001 && size <= 1000) ? 8 : 7, value);
}

// Rows of up to three numbers share lines of six, so two gradient rows of three fill one line. A
// row of nine breaks after its sixth number and again at its end. By bond, every row begins with
// its pair of atoms and ends its line. vecLen must not be 0, and a by-bond node needs one pair per
// row.
std::string formatNumberRows(const PropNode& node) {
    const bool byBond = node.layout == PropLayout::ByBond;
    std::string rows;
    std::size_t onLine = 0;
    for (std::size_t at = 0; at < node.values.size(); ++at) {
        const std::size_t column = at % node.vecLen;
        if (byBond && column == 0) {
            const PropPair pair = node.pairs[at / node.vecLen];
            rows += formatText("  %3d %3d ", pair.first, pair.partner);
        } else if (onLine == 0) {
            // Ten blanks are as wide as the pair of atoms with its spacing, so the continuation of
            // a long bond row lines up with its start.
            rows += byBond ? "          " : "  ";
        }
        rows += formatNumber(node.values[at]);
        const bool rowEndsLine = column + 1 == node.vecLen && (byBond || node.vecLen > longestSharedRow);
        // The count has to be tested first: it is raised inside the condition, and after || it
        // would be skipped at the end of a row.
        if (++onLine == numbersPerLine || rowEndsLine) {
            rows += '\n';
            onLine = 0;
        }
    }
    // Closes a line that is only partly filled, so that END starts its own line; after a full line
    // nothing is added.
    return onLine == 0 ? rows : rows + '\n';
}

std::string formatTextRows(const PropNode& node) {
    std::string rows;
    for (std::size_t at = 0; at < node.texts.size(); ++at) {
        const std::size_t column = at % node.vecLen;
        rows += column == 0 ? "    " : "  ";
        rows += formatText(" \"%s\"\n", escapeQuotes(node.texts[at]).substr(0, longestText).c_str());
        // Each text has already ended its line, so this sets a blank line after a row of four or
        // more.
        if (column + 1 == node.vecLen && node.vecLen > longestSharedRow) rows += '\n';
    }
    return rows;
}

std::string formatHead(const PropNode& node) {
    return formatText("PROP %6s %s ", node.isString ? "STRING" : "VALUE", node.propName.c_str());
}

// The presence of a text decides here, not isString. A node without texts must hold at least one
// value, since front() of an empty vector is undefined.
std::string formatSingle(const PropNode& node) {
    if (node.texts.empty()) return formatHead(node) + formatText("= %#15.8G\n", node.values.front());
    return formatHead(node) + formatText("= \"%s\"\n", node.texts.front().c_str());
}

std::string formatBlock(const PropNode& node, const std::string& extent) {
    // The row length is written only when it is not 1. A counted node MM_DIPOLE with four rows of
    // one number is headed "PROP  VALUE MM_DIPOLE 4 BEGIN".
    const std::string length = node.vecLen > 1 ? formatText(" %zu ", node.vecLen) : "";
    const std::string rows = node.isString ? formatTextRows(node) : formatNumberRows(node);
    return formatHead(node) + extent + length + "BEGIN\n" + rows + "END\n";
}

std::string formatRawBlock(const PropNode& node) {
    std::string block = node.propName + "\n   ";
    for (std::size_t at = 0; at < node.values.size(); ++at) {
        if (at > 0 && at % numbersPerLine == 0) block += "\n   ";
        block += formatText(" %#15.8G", node.values[at]);
    }
    return block + '\n';
}

// The first number of each row goes into the table at the head, next to the text of its mode. The
// others follow in a second pass, nine to a line and with a new line for each mode: with vecLen
// 13, the twelve remaining numbers take lines of nine and three. There must be one text per row.
std::string formatModes(const PropNode& node) {
    std::string block = formatText("%s\n%4zu\n", node.propName.c_str(), node.rowCount);
    for (std::size_t mode = 0; mode < node.rowCount; ++mode) {
        block += formatText("%10.2f     %-3s\n", node.values[mode * node.vecLen], node.texts[mode].c_str());
    }
    for (std::size_t mode = 0; mode < node.rowCount; ++mode) {
        for (std::size_t column = 1; column < node.vecLen; ++column) {
            block += formatText("%8.4f", node.values[mode * node.vecLen + column]);
            if (column % displacementsPerLine == 0 || column + 1 == node.vecLen) block += '\n';
        }
    }
    return block;
}

std::string standardForm(const PropNode& node) {
    switch (node.layout) {
    case PropLayout::Single: return formatSingle(node);
    case PropLayout::ByAtom: return formatBlock(node, "BYATOM ");
    case PropLayout::ByBond: return formatBlock(node, formatText("BYBOND %zu ", node.rowCount));
    case PropLayout::Counted: return formatBlock(node, formatText("%zu ", node.rowCount));
    case PropLayout::Raw: return formatRawBlock(node);
    case PropLayout::Modes: return formatModes(node);
    // An entry of unknown layout passes through as the text it was read from.
    case PropLayout::Unknown: break;
    }
    return node.source;
}

bool saysTheSame(std::string_view read, std::string_view written) {
    // Numbers are compared by value, so 1.50 matches 1.5000000, but 1.23456789012 does not match
    // 1.2345679. Words that are no finite numbers become NaN, which equals nothing, and must match
    // as text. The last case accepts a text that was read without its quotes.
    return read == written || numberOf(read) == numberOf(written) || '"' + std::string(read) + '"' == written;
}

/// The standard form has eight digits, short texts and no place for remarks; another program may have needed more.
void writeprop2file(std::string& file, const PropNode& node) {
    const std::string standard = standardForm(node);
    // An empty source belongs to an entry that did not come from a file. For the others the
    // comparison goes word by word, so spacing and line breaks do not matter, but one word more or
    // less makes the source win.
    const bool losesNothing =
        node.source.empty() || std::ranges::equal(splitWords(node.source), splitWords(standard), saysTheSame);
    file += losesNothing ? standard : node.source;
}

}  // namespace

std::string formatPropArchive(const PropArchive& archive) {
    std::string body = "    \n";
    for (const PropNode& node : archive.properties) writeprop2file(body, node);
    // The header is put in front as it stands in both cases; only the body has its line ends
    // exchanged.
    if (archive.lineEnd == "\n") return archive.header + body;
    // The entries are formed with LF, as their sources were read; the file keeps the one line end that it had.
    std::string text = archive.header;
    for (const char c : body) {
        if (c == '\n') {
            text += archive.lineEnd;
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace qlmin
