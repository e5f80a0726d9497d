/*
 * Parses one row of a type section at a time into the rule lists or the table of type properties.
 * `readTypeRow` picks the reader by section. The readers for DEF, PROP, VDW and PBCI get their
 * table entry from `propsToFill`, which checks the type number, and each fills its own fields, so
 * the sections build up one entry per type between them. A refused row yields a failed state,
 * whereas a bad mark or charge at the end of a PROP row only prints a message.
 */
#include "forcefield/mmff/type_rows.h"

#include <algorithm>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "forcefield/pattern_row.h"
#include "support/elements.h"
#include "support/messages.h"

namespace qlmin {
namespace {

// Zero passes too, so a row may name no real element.
constexpr bool isElement(int atomicNumber) { return atomicNumber >= 0 && atomicNumber <= maxAtomicNumber; }

/// The 5 of "x5"; 0 for any other token.
int geometryOf(std::string_view token) {
    int geometry = 0;
    if (token.starts_with('x')) Scanner(token.substr(1)).read(geometry);
    return geometry;
}

// A rule row holds a name, a signed type, an element, a neighbour count, any number of integers
// for the neighbour lists, and perhaps a geometry token. The integers are read until a token is
// not one.
State readRule(Section section, const char* line, MmffParameters& parameters) {
    Scanner scanner(line);
    std::string_view symbol;
    scanner.read(symbol);
    std::vector<int> numbers;
    for (int number = 0; scanner.nextCInteger(number);) numbers.push_back(number);
    // The smallest int has no positive counterpart, so `std::abs` below would overflow on it.
    if (numbers.size() < 3 || numbers[0] == std::numeric_limits<int>::min()) {
        return refuseLine("cannot parse template in template", line);
    }

    // The sign of the type column carries the priority: -12 gives type 12 with priority -1, while
    // 12 gives the same type with priority 0.
    TypeRule rule{.type = std::abs(numbers[0]), .pattern = {}, .priority = numbers[0] < 0 ? -1 : 0};
    if (rule.type >= maxTypeNumber) {
        mmPrintf("Type number '%d' is too large. Max is %d\n>>%s\n", rule.type, maxTypeNumber, line);
        return State::SetupFailed;
    }
    // Copies at most one character less than the array holds, so a long name is cut short and the
    // last byte stays untouched.
    symbol.copy(rule.name.data(), rule.name.size() - 1);
    rule.pattern.element = numbers[1];
    rule.pattern.nConn = numbers[2];
    if (std::string_view token; scanner.next(token)) rule.pattern.geometry = geometryOf(token);
    // With exactly three integers the span is empty, which is allowed: the rule then lists no
    // neighbours.
    if (const State state = fillNeighbourLists(rule.pattern, std::span(numbers).subspan(3), line); failed(state)) {
        return state;
    }

    int& aspec = parameters.types[rule.type].aspec;
    // The first rule that names an element supplies it for the type; later rules leave it alone. A
    // PROP row overwrites it whenever it comes.
    if (rule.type > 0 && aspec == 0 && isElement(rule.pattern.element)) aspec = rule.pattern.element;
    return section == Section::Symb ? addGeneralRule(parameters.rules, rule, line)
                                    : addHydrogenRule(parameters.rules, rule, line);
}

/// The properties that a row is about to fill; null, after a message, when the row is refused.
MmffTypeProps* propsToFill(bool wellFormed, int type, const char* complaint, const char* line,
                           MmffParameters& parameters) {
    // The size is judged only in a well-formed row, since otherwise the type may not have been
    // read. Both tests must precede the indexing at the end, which needs a type from 1 to
    // `maxTypeNumber` - 1.
    if (wellFormed && type >= maxTypeNumber) {
        mmPrintf("Type number '%d' is too large.  Max is %d\n>>%s\n", type, maxTypeNumber, line);
        return nullptr;
    }
    if (!wellFormed || type < 1) {
        refuseLine(complaint, line);
        return nullptr;
    }
    // Raised only for accepted rows. Rule rows do not pass through here and leave it unchanged.
    parameters.highestType = std::max(parameters.highestType, type);
    return &parameters.types[type];
}

State readEquivalences(const char* line, MmffParameters& parameters) {
    std::string_view symbol;
    int type = 0;
    std::array<int, 4> equiv{};
    const auto inTable = [](int standIn) { return standIn >= 0 && standIn <= maxTypeNumber; };
    const bool wellFormed = Scanner(line).read(symbol, type, equiv[0], equiv[1], equiv[2], equiv[3]) == 6 &&
                            std::ranges::all_of(equiv, inTable);
    MmffTypeProps* props = propsToFill(wellFormed, type, "cannot parse template in DEF section", line, parameters);
    if (props == nullptr) return State::SetupFailed;
    props->equiv = equiv;
    return State::Success;
}

/// The mark, the charge and the geometry class that may end a PROP row, in this order.
void readOptionalProperties(Scanner scanner, const char* line, MmffTypeProps& props) {
    // An empty token stands for the end of the row or the start of a trailing remark. No step
    // below reads on after one, so the words of a remark are not taken for values.
    const auto nextToken = [&] {
        std::string_view token;
        if (!scanner.next(token) || token[0] == '#' || token[0] == '!') return std::string_view();
        return token;
    };
    // Resetting first means that a second row for the same type leaves nothing of the first
    // behind.
    props.chargeMark = ChargeMark::None;
    props.formalCharge = 0;
    props.geometry = Geometry::None;

    std::string_view token = nextToken();
    // One character that is no digit is a mark; anything else falls through to the charge. In "+ 1
    // x5" the mark is Plus, the charge 1 and the geometry 5, while "-1" has two characters and is
    // read as a charge.
    if (token.size() == 1 && (token[0] < '0' || token[0] > '9')) {
        switch (token[0]) {
        case '+': props.chargeMark = ChargeMark::Plus; break;
        case '-': props.chargeMark = ChargeMark::Minus; break;
        case '*': props.chargeMark = ChargeMark::Star; break;
        default: mmPrintf("cannot parse charge dative bond '%c' in PROP section\n>> %s\n", token[0], line);
        }
        token = nextToken();
    }
    if (!token.empty() && token[0] != 'x') {
        if (!Scanner(token).next(props.formalCharge)) mmPrintf("cannot parse charge in PROP section\n>> %s\n", line);
        token = nextToken();
    }
    // An absent token gives 0, and a negative number is raised to 0.
    props.geometry = std::max(geometryOf(token), 0);
}

State readProperties(const char* line, MmffParameters& parameters) {
    Scanner scanner(line);
    int type = 0;
    MmffTypeProps row;
    // The type and its eight columns go into a local row, so a refused line changes nothing in the
    // table.
    const bool wellFormed =
        scanner.read(type, row.aspec, row.crd, row.val, row.pilp, row.mltb, row.arom, row.lin, row.sbmb) == 9 &&
        isElement(row.aspec);
    MmffTypeProps* props = propsToFill(wellFormed, type, "cannot parse template PROP section", line, parameters);
    if (props == nullptr) return State::SetupFailed;
    // Copying column by column, not the whole struct, preserves what the DEF, VDW and PBCI rows
    // have stored for this type.
    for (const auto column : {&MmffTypeProps::aspec, &MmffTypeProps::crd, &MmffTypeProps::val, &MmffTypeProps::pilp,
                              &MmffTypeProps::mltb, &MmffTypeProps::arom, &MmffTypeProps::lin, &MmffTypeProps::sbmb}) {
        props->*column = row.*column;
    }
    readOptionalProperties(scanner, line, *props);
    return State::Success;
}

State readVanDerWaals(const char* line, MmffParameters& parameters) {
    int type = 0;
    double alpha = 0, electrons = 0, scaleA = 0, scaleG = 0;
    std::string_view mark;
    // The combination rules take roots of alpha and N.
    const bool wellFormed =
        Scanner(line).read(type, alpha, electrons, scaleA, scaleG, mark) >= 5 && alpha >= 0 && electrons >= 0;
    MmffTypeProps* props = propsToFill(wellFormed, type, "cannot parse template in VDW section", line, parameters);
    if (props == nullptr) return State::SetupFailed;
    props->vdwAlpha = alpha;
    props->vdwN = electrons;
    props->vdwA = scaleA;
    props->vdwG = scaleG;
    props->vdwDA = mark.empty() ? '\0' : mark[0];
    return State::Success;
}

State readPartialIncrement(const char* line, MmffParameters& parameters) {
    int ignored = 0, type = 0;
    double pbci = 0, fcadj = 0;
    // The first column must be present but its value is dropped.
    const bool wellFormed = Scanner(line).read(ignored, type, pbci, fcadj) == 4;
    MmffTypeProps* props = propsToFill(wellFormed, type, "cannot parse template in PBCI section", line, parameters);
    if (props == nullptr) return State::SetupFailed;
    props->pbci = pbci;
    props->fcadj = fcadj;
    return State::Success;
}

}  // namespace

State readTypeRow(Section section, const char* line, MmffParameters& parameters) {
    switch (section) {
    case Section::Symb:
    case Section::Hdef: return readRule(section, line, parameters);
    case Section::Def: return readEquivalences(line, parameters);
    case Section::Prop: return readProperties(line, parameters);
    case Section::Vdw: return readVanDerWaals(line, parameters);
    case Section::Pbci: return readPartialIncrement(line, parameters);
    // Rows of other sections are passed over as a success, not refused.
    default: return State::Success;
    }
}

}  // namespace qlmin
