// The layout of the rule dumps.
#include "typing/rule_dump.h"

#include <algorithm>

#include "support/messages.h"
#include "typing/mmff_group_rules.h"
#include "typing/mmff_rules.h"

namespace qlmin {
namespace {

// Writes rule tables as text, one numbered line for each rule. A type rule becomes its name, type,
// element and bond total, then five neighbour lists that printSpecs pads to a minimum width so
// that the columns line up. dumpRuleTable takes the number to start from and returns the next free
// one, and dumpMerckRules passes it from table to table, so the numbering runs on from the generic
// rules to the aromatic ones.
void printSpecs(const NeighbourSpecs& list, int minColumns) {
    mmPrintf("%1d: ", list.count);
    // A short list still fills its columns: count 1 with a minimum of 4 prints four slots, and so
    // does a negative count, which stands for a minimum demand. minColumns must not exceed the
    // size of specs.
    for (const int spec : std::span(list.specs).first(std::clamp<int>(list.count, minColumns, list.specs.size()))) {
        if (spec == Wildcard::Any) {
            mmPutText("     ");
        } else {
            mmPrintf("%4d ", spec);
        }
    }
}

int dumpAromaticRules(std::span<const AromaticRule> rows, int number) {
    for (const AromaticRule& row : rows) {
        mmPrintf("%3d) %-6s %3d %3d   (%-6s)   < %2d %2d %2d %2d %2d >\n", number++, row.newRule.name.data(),
                 row.newRule.type, row.newRule.pattern.element, row.oldSymbol.data(), row.element, row.ringSize, row.l5,
                 row.imCat, row.n5Anion);
    }
    return number;
}

}  // namespace

void printTypeRule(const TypeRule& row) {
    const BondPattern& pattern = row.pattern;
    mmPrintf("%-6s %3d %3d %3d ", row.name.data(), row.type, pattern.element, pattern.nConn);
    printSpecs(pattern.singles, 4);
    printSpecs(pattern.doubles, 2);
    printSpecs(pattern.triples, 1);
    printSpecs(pattern.quadruples, 1);
    printSpecs(pattern.aromatics, 2);
    mmPutText("\n");
}

int dumpRuleTable(const RuleChain& rules, int number) {
    bool afterGroupEnd = false;
    for (const Rules part : rules.parts()) {
        for (const TypeRule& row : part) {
            // Markers use up no number. A group end prints a dot and leaves the line open, so the
            // next rule has to break the line first.
            if (row.pattern.element == Marker::GroupEnd) {
                mmPutText(".");
                afterGroupEnd = true;
            } else if (row.pattern.element < Marker::GroupEnd) {
                mmPutText("\n");
            } else {
                mmPrintf("%s%3d) ", afterGroupEnd ? "\n" : "", number++);
                printTypeRule(row);
                afterGroupEnd = false;
            }
        }
    }
    return number;
}

void dumpMerckRules(const FileRules& fileRules) {
    using namespace mmff_rules;
    int number = 0;
    const auto dump = [&](const char* heading, const RuleChain& rules) {
        mmPrintf("\n%s:\n", heading);
        number = dumpRuleTable(rules, number);
    };
    mmPutText("\n Rules used in typing merck atoms:");
    dump("Generic", {merckTypeRules.rows(), fileRules.general});
    mmPutText("\n");
    dump(" st1    ", {oxygenOnNitrogen});
    dump(" st2    ", {oxygenOnSulfur});
    dump(" st3    ", {oxygenOnPhosphorus});
    dump(" st4    ", {oxygenOnChlorine});
    dump(" st5    ", {nitrogenOnUnsaturatedCarbon});
    dump(" st6    ", {nitrogenOnCyanoCarbon});
    dump(" st7    ", {nitrogenOnAmidiniumCarbon});
    dump("cRings ", {cRings});
    dump("hTypes ", {hTypes, fileRules.hydrogen});
    dump("hoTypes", {hoTypes});
    mmPutText("\nAromatic:\n");
    // The inner call runs first, so the built-in rows are printed before those of the file, which
    // take up the numbering where they stop.
    dumpAromaticRules(fileRules.aromatic, dumpAromaticRules(aromaticRules, number));
    mmPutText("\n");
}

}  // namespace qlmin
