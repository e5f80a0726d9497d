#include "energy/hessian_pattern.h"

#include <algorithm>
#include <array>
#include <bit>
#include <new>
#include <utility>

#include "energy/pair_rows.h"

namespace qlmin {
namespace {

/// The pairs of atoms that share a valence or constraint term, as one chain of partners per lower atom. Most are
/// excluded pairs as well, but not those of a constraint or of a ligand point's members.
class TermPairs {
public:
    TermPairs(const ValenceTerms& terms, int nAtoms) : first_(nAtoms, -1) {
        links_.reserve(terms.bondAtoms.size() + 3 * terms.mmffAngleAtoms.size() +
                       6 * (terms.torsionAtoms.size() + terms.oopAtoms.size()));
        for (const BondTerm& bond : terms.bondAtoms) add(bond.i, bond.j);
        addAngles(terms.mmffAngleAtoms);
        addAngles(terms.linearAngleAtoms);
        addAngles(terms.angleAtoms);
        addAngles(terms.angleConsAtoms);
        addQuartets(terms.oopAtoms);
        addQuartets(terms.torsionAtoms);
        addQuartets(terms.dihedralConsAtoms);
        for (const FourierAngleTerm& angle : terms.fourierAngleAtoms) addEnds(terms, {angle.i, angle.j, angle.k});
        for (const FourierAngleTerm& angle : terms.fourierConsAtoms) addEnds(terms, {angle.i, angle.j, angle.k});
        for (int point = 0; point < std::ssize(terms.ligandPoints); ++point) addEnds(terms, {ligandEnd(point)});
    }

    template <class Visit>
    void forEachPartner(int low, Visit&& visit) const {
        for (int link = first_[low]; link >= 0; link = links_[link].next) visit(links_[link].high);
    }

private:
    struct Link {
        int high, next;
    };

    void add(int a, int b) {
        int& first = first_[std::min(a, b)];
        links_.push_back({std::max(a, b), first});
        first = static_cast<int>(links_.size()) - 1;
    }

    void addAll(std::span<const int> atoms) {
        for (std::size_t a = 1; a < atoms.size(); ++a) {
            for (std::size_t b = 0; b < a; ++b) add(atoms[a], atoms[b]);
        }
    }

    void addAngles(const auto& angles) {
        for (const Angle& angle : angles) addAll(std::array{angle.i, angle.j, angle.k});
    }

    void addQuartets(const auto& terms) {
        for (const auto& term : terms) addAll(std::array{term.i, term.j, term.k, term.l});
    }

    /// A ligand point brings its own atom and its members.
    void addEnds(const ValenceTerms& terms, std::initializer_list<int> ends) {
        CountedVector<int> atoms;
        for (const int end : ends) {
            atoms.push_back(terms.atomOfEnd(end));
            if (end >= 0) continue;
            const std::span members = terms.ligandPoints[ligandEnd(end)].members();
            atoms.insert(atoms.end(), members.begin(), members.end());
        }
        addAll(atoms);
    }

    CountedVector<int> first_;
    CountedVector<Link> links_;
};

/// The partners of one atom, collected in any order and handed out in ascending order without sorting.
class RowBuilder {
public:
    explicit RowBuilder(int nAtoms) : words_(nAtoms / wordBits + 1), classOf_(nAtoms) {}

    void label(int atom, HessPairClass pairClass) { classOf_[atom] = pairClass; }
    void add(int atom, HessPairClass pairClass) {
        words_[atom / wordBits] |= uint64_t{1} << atom % wordBits;
        label(atom, pairClass);
    }

    /// Calls visit(atom, class) for all that was added, none of it below `first`, and forgets it.
    template <class Visit>
    void drain(int first, Visit&& visit) {
        for (int word = first / wordBits; word < std::ssize(words_); ++word) {
            for (uint64_t bits = std::exchange(words_[word], 0); bits != 0; bits &= bits - 1) {
                const int atom = word * wordBits + std::countr_zero(bits);
                visit(atom, classOf_[atom]);
            }
        }
    }

private:
    static constexpr int wordBits = 64;
    CountedVector<uint64_t> words_;
    CountedVector<HessPairClass> classOf_;
};

struct Pattern {
    CountedVector<int> rowStart, columns;
    CountedVector<HessPairClass> classes;
};

Pattern collectPattern(const FFContext& ctx) {
    const PairClasses& pairs = ctx.pairs;
    const TermPairs termPairs(ctx.terms, ctx.nAtoms);
    // Where a pair is in two of these, the later names its class.
    std::array lists{std::pair{&pairs.excludedPairs, HessPairClass::Other},
                     std::pair{&pairs.midPairs, HessPairClass::Mid}, std::pair{&pairs.nearPairs, HessPairClass::Near},
                     std::pair{&pairs.touchPairs, HessPairClass::Touch},
                     std::pair{&pairs.pairs14, HessPairClass::OneFour}};
    std::size_t expected = 2 * static_cast<std::size_t>(ctx.nAtoms);
    CountedVector<std::pair<PairRows, HessPairClass>> walks;
    for (const auto& [list, pairClass] : lists) {
        walks.emplace_back(PairRows(*list), pairClass);
        if (inPattern(pairClass, ctx.hessian.Mtype)) expected += list->pairKeys.size();
    }

    Pattern pattern;
    pattern.rowStart.assign(ctx.nAtoms + 1, 0);
    pattern.columns.reserve(expected);
    pattern.classes.reserve(expected);
    RowBuilder row(ctx.nAtoms);
    for (int atom = 0; atom < ctx.nAtoms; ++atom) {
        termPairs.forEachPartner(atom, [&](int partner) { row.add(partner, HessPairClass::Other); });
        for (auto& walk : walks) {
            const HessPairClass pairClass = walk.second;
            if (inPattern(pairClass, ctx.hessian.Mtype)) {
                walk.first.forEachPartner(atom, [&](int partner) { row.add(partner, pairClass); });
            } else {
                walk.first.forEachPartner(atom, [&](int partner) { row.label(partner, pairClass); });
            }
        }
        for (const Neighbour bond : ctx.bondTable.neighbours(atom)) {
            if (bond.type >= BondType::Single && bond.atom < ctx.nAtoms) row.label(bond.atom, HessPairClass::Bonded);
        }
        row.add(atom, HessPairClass::Self);
        const bool grouped = ctx.inOneGroup(atom);
        row.drain(atom, [&](int column, HessPairClass pairClass) {
            if (grouped && column != atom && ctx.inOneGroup(atom, column)) return;
            pattern.columns.push_back(column);
            pattern.classes.push_back(pairClass);
        });
        pattern.rowStart[atom + 1] = static_cast<int>(pattern.columns.size());
    }
    return pattern;
}

void buildHessBlockPattern(FFContext& ctx) {
    Pattern pattern = collectPattern(ctx);
    SparseHessian& hessian = ctx.hessian;
    hessian.nbDiagBlocks.resize(ctx.nAtoms);
    hessian.farDiagBlocks.resize(ctx.nAtoms);
    hessian.hessValues.assign(pattern.columns.size(), {});

    // Nothing below can fail.
    const auto inPreconditioner = std::ranges::count_if(pattern.classes, [&](HessPairClass pairClass) {
        return pairClass != HessPairClass::Self && static_cast<int>(pairClass) <= hessian.pcgLevel;
    });
    hessian.nHessValuesUsed = static_cast<int>(std::min<int64_t>(9 * inPreconditioner + 3 * ctx.nAtoms, INT32_MAX));
    hessian.nHessPairs = static_cast<int>(pattern.columns.size()) - ctx.nAtoms;
    hessian.hessRowStart = std::move(pattern.rowStart);
    hessian.hessColumns = std::move(pattern.columns);
    hessian.hessPairClass = std::move(pattern.classes);
    hessian.stale = false;
    if (ctx.printLevel > 5) printHessianPattern(ctx);
}

}  // namespace

State setUpSparseHessian(FFContext& ctx) {
    if (ctx.hessian.Mtype < 5)
        mmPrintf("WARNING: Mtype not gaurenteed to work unless >= 5, is %d\n", ctx.hessian.Mtype);
    ctx.hessian.stale = true;
    return guardAllocation("Unable to allocate memory for sparse (preconditioned) hessian\n",
                           [&] { buildHessBlockPattern(ctx); });
}

void refreshSparseHessian(FFContext& ctx) {
    const State state = guardAllocation("Unable to realloc more space for the sparse (PCG) hessian\n",
                                        [&] { buildHessBlockPattern(ctx); });
    if (!failed(state)) return;
    mmFatalExit(state);
    throw std::bad_alloc();
}

}  // namespace qlmin
