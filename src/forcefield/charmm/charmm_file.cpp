/*
 * Reads the parameter text in three passes through one reader: the sections line by line, then the
 * stored aromatic rows, then the stored bond rows. Type rules and van der Waals rows go into the
 * parameters at once, and a type rule also enters its name in the dictionary, through which the
 * later rows look up their types. The order of the passes is fixed by readCharmmParams, which
 * stops at the first failure and leaves the parameters partly filled.
 */
#include "forcefield/charmm/charmm_file.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forcefield/charmm/charmm_rule_line.h"
#include "forcefield/set_up_steps.h"
#include "support/constants.h"
#include "support/key_flags.h"
#include "support/messages.h"
#include "support/text.h"

namespace qlmin {
namespace {

enum class Section { Symb, Hdef, Arom, Bonds, Angles, Improper, Dihedral, Nonbonded };

// The order must match Section, because openBody casts an index in this list to that enum and also
// counts bodies by it.
constexpr std::array sectionKeywords{"SYMB", "HDEF", "AROM", "BONDS", "ANGLES", "IMPROPER", "DIHEDRAL", "NONBONDED"};
// A line that starts with one of these is skipped without closing the open section, so the rows
// below it still count as rows of that section.
constexpr std::array ignoredKeywords{"CUTNB", "NBFIX", "HBOND", "END"};
constexpr int maxBodies = 4;

std::optional<int> findKeyword(std::span<const char* const> keywords, std::string_view word) {
    const auto found = std::ranges::find_if(keywords, [&](const char* key) { return strCaseCmp(word, key) == 0; });
    return found == keywords.end() ? std::nullopt : std::optional(static_cast<int>(found - keywords.begin()));
}

/// AROM and BONDS rows may name types that the file defines further down, so they are parsed last.
class CharmmReader {
public:
    explicit CharmmReader(CharmmParameters& parameters) : parameters_(parameters) {}

    State readSections(TextFile& file, bool extended) {
        while (const char* line = file.getFileLine(parameterLineLength)) {
            std::string_view word;
            // A blank line leaves the word empty and is passed on to takeLine, which needs it to
            // end a BONDS body.
            Scanner(line).next(word);
            const bool extension = startsWithNoCase(word, "$EXTEND");
            if (extension && !extended) break;
            if (extension || word.find_first_of("!#*") == 0) continue;
            if (const State state = takeLine(line, word); failed(state)) return state;
        }
        return State::Success;
    }

    State readAromaticRules() {
        for (const std::string& line : aromaticLines_) {
            if (const State state = addAromaticRule(parameters_.rules, line.c_str()); failed(state)) return state;
        }
        return State::Success;
    }

    int nBondLines() const { return static_cast<int>(bondLines_.size()); }

    State readBondRules() {
        for (const std::string& line : bondLines_) {
            std::string_view nameA, nameB;
            double k = 0, r0 = 0;
            // The row must give two names and two numbers, and both names must be known by now;
            // one bad row fails the whole read.
            const bool whole = Scanner(line).read(nameA, nameB, k, r0) == 4;
            const auto a = parameters_.dictionary.findCharmmName(nameA);
            const auto b = parameters_.dictionary.findCharmmName(nameB);
            if (!whole || !a || !b) {
                return refuseLine("Couldn't parse line in BOND section.", line.c_str());
            }
            // The lower type goes first, so a row for types 7 and 3 is stored as 3, 7 and
            // findCharmmBondRule needs no second search. The constant is converted to the md/Å of
            // bondK.
            parameters_.charmmBondRules.push_back({std::min(*a, *b), std::max(*a, *b), k / kcalPerMdyneAngstrom, r0});
        }
        return State::Success;
    }

private:
    State takeLine(const char* line, std::string_view word) {
        // Section keywords are tested before anything else, so a keyword line opens a body and is
        // never taken for a row.
        if (const auto section = findKeyword(sectionKeywords, word)) {
            openBody(*section, word);
            return State::Success;
        }
        // This stops only the collecting of AROM and BONDS rows. The section itself stays open,
        // and rows that follow still reach collect, which drops them until a keyword opens another
        // body.
        if (startsWithNoCase(word, "$END") || (word.empty() && section_ == Section::Bonds)) collecting_ = false;
        if (!section_ || word.empty() || word.starts_with('$') || findKeyword(ignoredKeywords, word)) {
            return State::Success;
        }
        switch (*section_) {
        case Section::Symb: return readTypeRule(line, addGeneralRule);
        case Section::Hdef: return readTypeRule(line, addHydrogenRule);
        case Section::Nonbonded: return readVdwRow(line);
        case Section::Arom: return collect(aromaticLines_, line);
        case Section::Bonds: return collect(bondLines_, line);
        // Rows of ANGLES, IMPROPER and DIHEDRAL end up here and are ignored.
        default: return State::Success;
        }
    }

    void openBody(int section, std::string_view keyword) {
        section_ = static_cast<Section>(section);
        // Bodies are counted per keyword: the first four of a kind are collected, and a fifth
        // prints the message and has its AROM or BONDS rows dropped, without failing the read.
        collecting_ = nBodies_[section] < maxBodies;
        if (collecting_) {
            ++nBodies_[section];
        } else {
            mmPrintf("Too many (%d) seperate '%s' sections\n", maxBodies, std::string(keyword).c_str());
        }
    }

    State collect(std::vector<std::string>& lines, const char* line) const {
        if (collecting_) lines.emplace_back(line);
        return State::Success;
    }

    State readTypeRule(const char* line, State (&add)(FileRules&, const TypeRule&, const char*)) {
        const auto rule = parseTypeRuleLine(line, parameters_.dictionary);
        if (!rule) return State::SetupFailed;
        // The name is entered right away, so that rows further down can refer to it. If the name
        // or the number is already in use, the dictionary keeps its earlier entry.
        parameters_.dictionary.addCharmmName(rule->name, rule->type);
        return add(parameters_.rules, *rule, line);
    }

    State readVdwRow(const char* line) {
        Scanner fields(line);
        std::string_view name;
        double polarisability = 0;  // read past, as CHARMM itself does
        CharmmVdwRow row;
        if (fields.read(name, polarisability, row.atom.eps, row.atom.radius) != 4) {
            return refuseLine("cannot parse template in VDW section", line);
        }
        // The second set of values is optional: a row with a name and three numbers uses the same
        // values for 1-4 pairs, and three further numbers replace them.
        row.in14Pairs = row.atom;
        fields.read(polarisability, row.in14Pairs.eps, row.in14Pairs.radius);

        // Unlike bond rows, this row is resolved at once, so its type must be built in or defined
        // higher up in the file.
        const auto type = parameters_.dictionary.findCharmmName(name);
        if (!type) {
            mmPrintf("Bad type name '%s' on line:\n>>%s\n", std::string(name).c_str(), line);
            return State::SetupFailed;
        }
        // A later row for the same type replaces the earlier one.
        parameters_.charmmVdwTable[*type] = row;
        return State::Success;
    }

    CharmmParameters& parameters_;
    // Empty until the first section keyword; lines before it are skipped.
    std::optional<Section> section_;
    std::array<int, sectionKeywords.size()> nBodies_{};
    bool collecting_ = false;  ///< the current AROM or BONDS body has not ended
    std::vector<std::string> aromaticLines_, bondLines_;
};

}  // namespace

const CharmmBondRule* CharmmParameters::findCharmmBondRule(int typeA, int typeB) const {
    // The pair is ordered as the rules are stored, so the arguments may come in either order. The
    // returned pointer lasts only until the vector is changed.
    const auto found = std::ranges::find_if(charmmBondRules, [&](const CharmmBondRule& rule) {
        return rule.lowType == std::min(typeA, typeB) && rule.highType == std::max(typeA, typeB);
    });
    return found == charmmBondRules.end() ? nullptr : &*found;
}

State readCharmmParams(TextFile file, uint32_t keyFlags, CharmmParameters& parameters) {
    CharmmReader reader(parameters);
    if (const State state = reader.readSections(file, keyFlags & KeyFlag::Extend); failed(state)) {
        return explained(state, charmmFileNotRead);
    }
    if (const State state = reader.readAromaticRules(); failed(state)) return explained(state, typesNotAssigned);

    if (keywordPrintLevel(keyFlags) >= 6) mmPrintf("   Reading in %d bond-stretch rules\n", reader.nBondLines());
    return explained(guardAllocation(noRoomForBondRows, [&] { return reader.readBondRules(); }), parametersNotFound);
}

}  // namespace qlmin
