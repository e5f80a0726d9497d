/*
 * Reads the parameter file in passes over one seekable file. The first pass notes where each
 * section's bodies lie, counts their lines and takes the type-defining rows; the aromatic rules
 * and then the term rows are read afterwards through that index. The first failure ends the
 * reading, and `parameters` keeps what was filled in until then.
 */
#include "forcefield/mmff/parameter_file.h"

#include <optional>
#include <string>
#include <string_view>

#include "forcefield/mmff/section_reader.h"
#include "forcefield/mmff/term_rows.h"
#include "forcefield/mmff/type_rows.h"
#include "support/messages.h"

namespace qlmin {
namespace {

constexpr int maxBodies = 4;

std::optional<Section> sectionNamed(std::string_view name, SolventSection solvent) {
    // Indexed by `SolventSection`, so the order must follow that enum. Only the chosen name is
    // recognised; the other two count as unknown.
    constexpr std::array solventNames{"SASA_XX", "SASA_FG", "SASA_CT"};
    if (strCaseCmp(name, solventNames[static_cast<std::size_t>(solvent)]) == 0) return Section::Solvent;
    for (int section = 0; section < static_cast<int>(Section::Solvent); ++section) {
        if (strCaseCmp(name, sectionNames[section]) == 0) return Section{section};
    }
    return std::nullopt;
}

/// The section that the lines being read belong to.
struct OpenSection {
    std::optional<Section> section;
    SectionBody* body = nullptr;  ///< null for a body too many
};

OpenSection openSection(const std::string& name, std::size_t position, SolventSection solvent,
                        UnknownSections unknownSections, ParamFileIndex& index) {
    const std::optional<Section> section = sectionNamed(name, solvent);
    if (!section) {
        if (unknownSections == UnknownSections::Reported && !startsWithNoCase(name, "SASA_")) {
            mmPrintf("unexpected section '%s' in MMFF94.cvp\n", name.c_str());
        }
        return {};
    }
    std::vector<SectionBody>& bodies = index[*section].bodies;
    if (bodies.size() == maxBodies) {
        mmPrintf("Too many (%d) seperate '%s' sections\n", maxBodies, name.c_str());
        // The section stays set without a body: its lines are still counted and offered to
        // `readTypeRow`, but no extent is recorded.
        return {section};
    }
    bodies.push_back({position, position});
    // The pointer lasts only until this vector grows again. That is enough, since the next
    // `push_back` comes with a new `OpenSection` that replaces this one.
    return {section, &bodies.back()};
}

/// The first pass: finds the sections, and takes the rows that define types as it meets them.
State indexSections(TextFile& file, const MmffFileChoice& choice, UnknownSections unknownSections,
                    ParamFileIndex& index, MmffParameters& parameters) {
    OpenSection open;
    while (const char* line = file.getFileLine(parameterLineLength)) {
        const LineKind kind = kindOfLine(line);
        if (kind == LineKind::Directive) {
            std::string_view directive;
            std::string_view name;
            const bool named = Scanner(line).read(directive, name) == 2;
            if (startsWithNoCase(directive, "$EXTEND") && !choice.extend) break;
            if (startsWithNoCase(directive, "$END")) open = {};
            // A new section may begin without an $END before it. A $BEGIN without a name changes
            // nothing.
            if (startsWithNoCase(directive, "$BEGIN") && named) {
                open = openSection(std::string(name), file.fileTell(), choice.solvent, unknownSections, index);
            }
        } else if (kind == LineKind::Data && open.section) {
            ++index[*open.section].nLines;
            if (const State state = readTypeRow(*open.section, line, parameters); failed(state)) return state;
        }
        // Runs after the directives, so $END has already cleared the body and its extent stops
        // before that line. Other lines, comments among them, extend it.
        if (open.body != nullptr) open.body->end = file.fileTell();
    }
    return State::Success;
}

State readAromaticRules(SectionReader rows, FileRules& rules) {
    while (rows.nextRow()) {
        if (const State state = addAromaticRule(rules, rows.line()); failed(state)) return state;
    }
    return State::Success;
}

}  // namespace

MmffReading readMerckParams(TextFile& file, const MmffFileChoice& choice, UnknownSections unknownSections,
                            MmffParameters& parameters) {
    ParamFileIndex index;
    if (const State state = indexSections(file, choice, unknownSections, index, parameters); failed(state)) {
        return {state};
    }
    // Only a failure here sets `inTypingRules`; a bad row in the first pass or among the terms
    // leaves it false.
    if (const State state = readAromaticRules({file, index, Section::Arom}, parameters.rules); failed(state)) {
        return {state, true};
    }
    return {readTermRows(file, index, choice, parameters)};
}

}  // namespace qlmin
