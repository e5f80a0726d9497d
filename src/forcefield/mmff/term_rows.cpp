/*
 * Turns the term sections of the parameter file into the tables that the assignment of terms
 * searches. readTermRows() goes through the bond, solvent, angle and torsion sections in turn and
 * stops at the first failure. Each reader gets its own SectionReader by value, checks the fields
 * of a row, in most sections its order too, and only then stores it. OOP and TOR also settle which
 * of two equal rows holds for the chosen variant.
 */
#include "forcefield/mmff/term_rows.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "forcefield/set_up_steps.h"

namespace qlmin {
namespace {

using Order = SectionReader::Order;

constexpr std::string_view mmff94sTag = "C94S";
constexpr const char* duplicateEntry = "Duplicate Entry In MMFF94 Torsion Section.";

constexpr bool isType(int type) { return type >= 1 && type <= maxTypeNumber; }
constexpr bool isTypeOrAny(int type) { return type == 0 || isType(type); }
// The ends of an angle may also name any metal, which the centre may not.
constexpr bool isAngleEnd(int type) { return type == anyMetalType || isTypeOrAny(type); }

/// The number by which a section's rows ascend; the most significant column comes first.
constexpr int64_t sortKey(std::initializer_list<int> types) {
    // The columns act as digits in base 200: types 2 and 5 give 2 * 200 + 5 = 405, above 1 and 199
    // with 399. This sorts by column only while every value lies from 0 to 199.
    constexpr int typeSlotCount = 200;
    int64_t key = 0;
    for (const int type : types) key = key * typeSlotCount + type;
    return key;
}

struct Complaints {
    const char *disorder, *noRoom;
};

constexpr Complaints ofBonds{"Bond entries in paramater file must be in order.",
                             "Unable to allocate space for bond parameter file\n"};
constexpr Complaints ofCharges{"Charge entries in paramater file must be in order.",
                               "Unable to allocate space for bond-charge parameter file\n"};

/// BOND and CHG: a class, two types, then the `values` of a row.
template <class Row, class... Values>
State readPairRows(SectionReader rows, Complaints complaints, RowTable<2, Row>& table, Values... values) {
    // Built once, before the first row, with the section's line count as the bound on how many
    // rows can be added.
    explainAllocation(complaints.noRoom, [&] { table = RowTable<2, Row>(rows.nLines()); });
    while (rows.nextRow()) {
        Row row{};
        int a = 0, b = 0;
        const int nFields = rows.read(row.bondClass, a, b, row.*values...);
        // The number of fields follows from the member pointers passed: five for BOND with kb and
        // r0, four for CHG with bci.
        if (nFields < 3 + int{sizeof...(values)} || !isType(a) || !isType(b)) return rows.malformed();
        // The key leaves out the class, so rows for one pair of types in several classes repeat
        // it, and only a descent is refused.
        if (rows.follow(sortKey({a, b})) == Order::Descends) return rows.refuse(complaints.disorder);
        table.add({a, b}, row);
    }
    return State::Success;
}

State readReferenceBonds(SectionReader rows, RowTable<2, ReferenceBondRow>& table) {
    table = RowTable<2, ReferenceBondRow>(rows.nLines());
    while (rows.nextRow()) {
        ReferenceBondRow row{};
        int a = 0, b = 0;
        if (rows.read(a, b, row.r0, row.kb) < 4) return rows.malformed();
        // Stored with the lower number first, which is how estimateConstant() asks: a row that
        // starts 8 6 is found under {6, 8}.
        table.add({std::min(a, b), std::max(a, b)}, row);
    }
    return State::Success;
}

/// ANG and STBN: a class, three types and two numbers.
template <class Row>
State readAngleRows(SectionReader rows, RowTable<4, Row>& table) {
    table = RowTable<4, Row>(rows.nLines());
    while (rows.nextRow()) {
        int angleClass = 0, ti = 0, tj = 0, tk = 0;
        double first = 0, second = 0;
        if (rows.read(angleClass, ti, tj, tk, first, second) < 6 || !isAngleEnd(ti) || !isType(tj) || !isAngleEnd(tk)) {
            return rows.malformed();
        }
        // Rows ascend by centre, then by first end; the class and the third type play no part. A
        // negative first end counts as 0, since it would otherwise borrow from the centre's
        // column: centre 5 with -1 would give 999, the key of centre 4 with 199.
        if (rows.follow(sortKey({tj, std::max(ti, 0)})) == Order::Descends) {
            return rows.refuse("Angle types must be in ascending order.");
        }
        // The key keeps the ends as the row has them. findStbnRow() asks with the lower type
        // first, so a STBN row has to be written that way to be found.
        table.add({angleClass, ti, tj, tk}, {first, second});
    }
    return State::Success;
}

State readDefaultStretchBends(SectionReader rows, RowTable<3, StretchBendRow>& table) {
    table = RowTable<3, StretchBendRow>(rows.nLines());
    while (rows.nextRow()) {
        StretchBendRow row{};
        int rowI = 0, rowJ = 0, rowK = 0;
        if (rows.read(rowI, rowJ, rowK, row.kbaIJK, row.kbaKJI) < 4) return rows.malformed();
        // Also kept as written, while findDfsbRow() asks with the lower periodic row first.
        table.add({rowI, rowJ, rowK}, row);
    }
    return State::Success;
}

State readOutOfPlanes(SectionReader rows, bool mmff94s, CountedVector<OopRow>& table) {
    table.reserve(rows.nLines());
    while (rows.nextRow()) {
        OopRow row{};
        std::string_view tag;
        // The tag is optional, so five fields are enough.
        if (rows.read(row.outer[0], row.centre, row.outer[1], row.outer[2], row.koop, tag) < 5 ||
            !isTypeOrAny(row.centre) || !std::ranges::all_of(row.outer, isTypeOrAny)) {
            return rows.malformed();
        }
        // The key is the centre alone, so rows with the same centre but other outer atoms also
        // count as repeats.
        const Order order = rows.follow(row.centre);
        if (order == Order::Descends) return rows.refuse("OOP types must be in ascending order.");
        // The order is tested first because the table may still be empty. After a repeat it cannot
        // be, as the first row of a body always counts as ascending and is added.
        if (order == Order::Ascends || row.outer != table.back().outer) {
            table.push_back(row);
        } else if (tag != mmff94sTag) {
            // An equal row may follow only if it has the C94S tag. It then replaces the one before
            // it for MMFF94s and is dropped otherwise: after 0.02, a tagged 0.03 leaves 0.03 or
            // 0.02.
            return rows.refuse(duplicateEntry);
        } else if (mmff94s) {
            table.back() = row;
        }
    }
    // Order is checked only within a body, so several bodies may interleave: centres 2, 10 and
    // then 3 become 2, 3, 10. A stable sort keeps rows of one centre in file order.
    std::ranges::stable_sort(table, {}, &OopRow::centre);
    return State::Success;
}

State readTorsions(SectionReader rows, bool mmff94s, RowTable<5, TorsionRow>& table) {
    constexpr int nTorsionTypes = 8;
    table = RowTable<5, TorsionRow>(rows.nLines());
    while (rows.nextRow()) {
        int torsionType = 0, ti = 0, tj = 0, tk = 0, tl = 0;
        TorsionRow row{};
        std::string_view tag;
        if (rows.read(torsionType, ti, tj, tk, tl, row[0], row[1], row[2], tag) < 8 ||
            !std::ranges::all_of(std::array{ti, tj, tk, tl}, isTypeOrAny)) {
            return rows.malformed();
        }
        // The central pair leads, then the ends, and the torsion type takes the last place, with
        // room for 0 to 7. Four types and this factor reach 200^4 * 8, about 1.28e10, so the key
        // needs 64 bits.
        const Order order = rows.follow(sortKey({tj, tk, ti, tl}) * nTorsionTypes + torsionType);
        // A third type of 0 passes the check of the fields but is refused here.
        if (order == Order::Descends || tk == 0) return rows.refuse("Torsions must be in ascending order.");
        if (order == Order::Ascends) {
            table.add(torsionKey(torsionType, ti, tj, tk, tl), row);
        } else if (tag != mmff94sTag) {
            return rows.refuse(duplicateEntry);
        } else if (mmff94s) {
            // The key covers every column, so a repeat is the same torsion as the row before, and
            // that is the row added last.
            table.lastAdded() = row;
        }
    }
    return State::Success;
}

State readSolventRows(SectionReader rows, SolventSection section, CountedVector<SolventRow>& table) {
    // 4.184 kJ to the kcal times 100 Å² to the nm²: a sigma of 418.4 becomes 1.
    constexpr double perKilojoulePerSquareNanometre = 1 / 418.4;
    constexpr double perCalorie = 0.001;
    table.reserve(rows.nLines());
    while (rows.nextRow()) {
        SolventRow row{};
        SolvationRow& values = row.values;
        std::string_view symbol;
        // The columns after sigma may be missing. Negative types are allowed because fits() reads
        // them as atomic numbers.
        if (rows.read(row.type, symbol, values.R, values.p, values.sigma, values.sigmaPrime, values.Rhat, values.unused,
                      values.coulombRadius, values.D, values.charge) < 5 ||
            row.type < -maxTypeNumber || row.type > maxTypeNumber) {
            return rows.malformed();
        }
        // Copies at most one character less than the array holds, so the zero at its end survives
        // and fits() can read it as a C string.
        symbol.copy(row.symbol.data(), row.symbol.size() - 1);
        if (section == SolventSection::SasaFg) {
            values.sigma *= perKilojoulePerSquareNanometre;
        } else {
            // Calories become kilocalories: 25 is stored as 0.025. Here sigmaPrime is scaled too,
            // unlike in the other section.
            values.sigma *= perCalorie;
            values.sigmaPrime *= perCalorie;
        }
        table.push_back(row);
    }
    return State::Success;
}

State readBondSections(TextFile& file, const ParamFileIndex& index, MmffParameters& parameters) {
    State state =
        readPairRows({file, index, Section::Bond}, ofBonds, parameters.bondRowTable, &BondRow::kb, &BondRow::r0);
    if (!failed(state)) state = readReferenceBonds({file, index, Section::Bndk}, parameters.bndkRowTable);
    if (failed(state)) return state;
    return readPairRows({file, index, Section::Chg}, ofCharges, parameters.chargeRowTable, &ChargeRow::bci);
}

State readAngleSections(TextFile& file, const ParamFileIndex& index, bool mmff94s, MmffParameters& parameters) {
    State state = readAngleRows({file, index, Section::Ang}, parameters.angleRowTable);
    if (!failed(state)) state = readAngleRows({file, index, Section::Stbn}, parameters.stbnRowTable);
    if (!failed(state)) state = readDefaultStretchBends({file, index, Section::Dfsb}, parameters.dfsbRowTable);
    if (!failed(state)) state = readOutOfPlanes({file, index, Section::Oop}, mmff94s, parameters.oopRowTable);
    return state;
}

}  // namespace

State readTermRows(TextFile& file, const ParamFileIndex& index, const MmffFileChoice& choice,
                   MmffParameters& parameters) {
    // These are line counts from the index, known before any row is parsed; assignTerms()
    // announces them.
    parameters.lineCounts = {.bond = index[Section::Bond].nLines,
                             .bndk = index[Section::Bndk].nLines,
                             .charge = index[Section::Chg].nLines,
                             .angle = index[Section::Ang].nLines,
                             .stbn = index[Section::Stbn].nLines,
                             .oop = index[Section::Oop].nLines,
                             .torsion = index[Section::Tor].nLines};

    State state = guardAllocation(noRoomForBondRows, [&] { return readBondSections(file, index, parameters); });
    // The chosen section also decides the units in which its rows are read.
    if (!failed(state) && choice.solvent != SolventSection::None) {
        state = guardAllocation("Unable to allocate space to read in Solvent type data\n", [&] {
            return readSolventRows({file, index, Section::Solvent}, choice.solvent, parameters.solventRowTable);
        });
    }
    if (failed(state)) return state;
    state = guardAllocation("Unable to allocate space to read in angle type data\n",
                            [&] { return readAngleSections(file, index, choice.mmff94s, parameters); });
    if (failed(state)) return state;
    return guardAllocation("Unable to allocate space to read in torsion type data\n", [&] {
        return readTorsions({file, index, Section::Tor}, choice.mmff94s, parameters.torsionRowTable);
    });
}

}  // namespace qlmin
