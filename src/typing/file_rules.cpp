// Takes the typing rows of a parameter file, within the room that the built-in tables leave.
#include "typing/file_rules.h"

#include "support/messages.h"
#include "support/text.h"
#include "typing/charmm_rules.h"
#include "typing/mmff_rules.h"

namespace qlmin {
namespace {

// The two capacities of typing rows include one row for the end of the table.
constexpr int generalCapacity = 400;
// Built-in and file rows together can reach 49. The CHARMM table has 10 hydrogen rows, so a file
// can add 39.
constexpr int hydrogenCapacity = 50;
// No end row is counted here, so built-in and file rows together can fill all 100 places.
constexpr int aromaticCapacity = 100;

// One of the 12 places in AromaticRule::Symbol stays free for the end of the text.
constexpr std::size_t maxOldSymbolLength = 11;
constexpr std::size_t maxNewSymbolLength = 7;
// Both symbols, the element, the ring size and l5 must be there; the last three fields may be
// missing.
constexpr int requiredAromaticFields = 5;

const RuleTable& generalTable(RuleSet set) { return set == RuleSet::Mmff ? merckTypeRules : charmmTypeRules; }
Rules hydrogenTable(RuleSet set) { return set == RuleSet::Mmff ? hTypes : charmmHTypes; }

// The first match in the order of the parts wins. The pointer refers to a row in the searched
// tables, so one into a file's vector is valid only until that vector grows.
const TypeRule* findBySymbol(const RuleChain& rules, std::string_view symbol) {
    for (const Rules part : rules.parts()) {
        const auto row = std::ranges::find(part, symbol, &TypeRule::symbol);
        if (row != part.end()) return &*row;
    }
    return nullptr;
}

State quote(const char* line) {
    mmPrintf(">> %s\n", line);
    return State::SetupFailed;
}

}  // namespace

State refuseLine(const char* complaint, const char* line) {
    mmPrintf("%s\n", complaint);
    return quote(line);
}

State addGeneralRule(FileRules& rules, const TypeRule& rule, const char* line) {
    // The 1 stands for the end row. The check comes before the row is stored, so a refused row
    // leaves the rules unchanged.
    if (generalTable(rules.extends).rows().size() + rules.general.size() + 1 >= generalCapacity) {
        mmPrintf("Too many general atomic types (%d)\n", generalCapacity);
        return quote(line);
    }
    rules.general.push_back(rule);
    return State::Success;
}

State addHydrogenRule(FileRules& rules, const TypeRule& rule, const char* line) {
    if (hydrogenTable(rules.extends).size() + rules.hydrogen.size() + 1 >= hydrogenCapacity) {
        mmPrintf("Too many general hydrogen types (%d)\n", hydrogenCapacity);
        return quote(line);
    }
    rules.hydrogen.push_back(rule);
    return State::Success;
}

State addAromaticRule(FileRules& rules, const char* line) {
    AromaticRule row;
    std::string_view oldSymbol;
    std::string_view newSymbol;
    const int nFields =
        Scanner(line).read(oldSymbol, newSymbol, row.element, row.ringSize, row.l5, row.imCat, row.n5Anion, row.extra);
    if (nFields < requiredAromaticFields || oldSymbol.size() > maxOldSymbolLength ||
        newSymbol.size() > maxNewSymbolLength) {
        return refuseLine("Couldn't parse line in AROM section.", line);
    }
    // The new type must be among the built-in extras or the SYMB rows added so far, which is why
    // those rows have to come first.
    const TypeRule* newRule = findBySymbol({generalTable(rules.extends).extras(), rules.general}, newSymbol);
    if (newRule == nullptr) {
        mmPrintf("Couldn't not find type \"%s\" in SYMB section.", paddedName(newSymbol).data());
        return refuseLine("Parsing line in AROM section.", line);
    }
    if (aromaticRules.size() + rules.aromatic.size() >= aromaticCapacity) {
        mmPutText("Too many aromatic type descriptors\n");
        mmPrintf("  %d built in, now have %d.\n", static_cast<int>(aromaticRules.size()), aromaticCapacity);
        return quote(line);
    }
    row.oldSymbol = paddedName<AromaticRule::Symbol>(oldSymbol);
    // The row is copied because later additions to rules.general may move the one that newRule
    // points to.
    row.newRule = *newRule;
    rules.aromatic.push_back(row);
    return State::Success;
}

}  // namespace qlmin
