/*
 * Decides which atom pairs get a 3 by 3 block in the sparse Hessian and lays out the storage for
 * them. TermPairs gathers the pairs that valence and constraint terms couple, and RowCollector
 * merges them with the pair lists into one row per atom. buildHessBlockPattern puts the finished
 * Pattern into ctx.hessian, along with tiles for the classes that storageOf sends there.
 * setUpSparseHessian marks the old pattern stale and may leave the building for later, while
 * refreshSparseHessian rebuilds at once. withoutTiles repeats the collection with a wider limit to
 * turn tiled pairs into blocks.
 */
#include "energy/hessian_pattern.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "energy/atom_set.h"
#include "energy/pair_rows.h"
#include "energy/periodic_box.h"

namespace qlmin {
namespace {

/// The pairs of atoms that share a valence or constraint term, as one chain of partners per lower atom. Most are
/// excluded pairs as well, but not those of a constraint or of a ligand point's members.
class TermPairs {
public:
    TermPairs(const ValenceTerms& terms, int nAtoms) : first_(nAtoms, -1) {
        // Three atoms make 3 pairs and four make 6. The estimate leaves out several of the lists
        // below, for which the links simply grow.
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
        // Ties a point's atom and members to one another even where no Fourier angle ends at the
        // point.
        for (int point = 0; point < std::ssize(terms.ligandPoints); ++point) addEnds(terms, {ligandEnd(point)});
    }

    // Visits the newest link first, and a pair once for each term that added it, so the visitor
    // must bear repeats.
    template <class Visit>
    void forEachPartner(int low, Visit&& visit) const {
        for (int link = first_[low]; link >= 0; link = links_[link].next) visit(links_[link].high);
    }

private:
    struct Link {
        int high, next;
    };

    // Puts a link at the head of the lower atom's chain. After add(7, 3) and add(3, 5), first_[3]
    // is 1; link 1 holds 5 and leads to link 0, which holds 7 and ends the chain with -1.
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
            // Ends from 0 up are plain atoms. A negative one names a ligand point, and ligandEnd
            // turns it back into the point's index.
            if (end >= 0) continue;
            const std::span members = terms.ligandPoints[ligandEnd(end)].members();
            atoms.insert(atoms.end(), members.begin(), members.end());
        }
        addAll(atoms);
    }

    CountedVector<int> first_;
    CountedVector<Link> links_;
};

// Row a takes the places from rowStart[a] up to, but not including, rowStart[a + 1], so rowStart
// has one entry more than there are atoms. `columns` and `classes` run in parallel.
struct Pattern {
    CountedVector<int> rowStart, columns;
    CountedVector<HessPairClass> classes;
};

/// Collects the rows one after the other, walking the pair lists alongside.
class RowCollector {
public:
    RowCollector(const FFContext& ctx, PairStorage lastStored)
        : ctx_(ctx),
          lastStored_(lastStored),
          termPairs_(ctx.terms, ctx.nAtoms),
          excluded_(ctx.pairs.excludedPairs),
          mid_(ctx.pairs.midPairs),
          near_(ctx.pairs.nearPairs),
          touch_(ctx.pairs.touchPairs),
          oneFour_(ctx.pairs.pairs14),
          columns_(ctx.nAtoms),
          classOf_(ctx.nAtoms) {}

    // Call it for atoms 0, 1, 2 and so on: a row is known only by its place in rowStart, which
    // this extends by one.
    void appendRow(int atom, Pattern& pattern) {
        // Where a pair is in two of these, the later names its class.
        collect(termPairs_, atom, HessPairClass::Other);
        collect(excluded_, atom, HessPairClass::Other);
        collect(mid_, atom, HessPairClass::Mid);
        collect(near_, atom, HessPairClass::Near);
        collect(touch_, atom, HessPairClass::Touch);
        collect(oneFour_, atom, HessPairClass::OneFour);
        // A bond only renames the pair and adds no column. Entries for lower atoms or for unstored
        // pairs do no harm, as they are not read for this row.
        for (const Neighbour bond : ctx_.bondTable.neighbours(atom)) {
            if (bond.type >= BondType::Single && bond.atom < ctx_.nAtoms) classOf_[bond.atom] = HessPairClass::Bonded;
        }
        // Comes last, so that Self wins even if a term named the same atom twice.
        columns_.insert(atom);
        classOf_[atom] = HessPairClass::Self;

        const bool grouped = ctx_.inOneGroup(atom);
        columns_.drain(atom, [&](int column) {
            // Pairs within one group get no block, but the atom's own column stays, so each row
            // has at least one place.
            if (grouped && column != atom && ctx_.inOneGroup(atom, column)) return;
            pattern.columns.push_back(column);
            pattern.classes.push_back(classOf_[column]);
        });
        pattern.rowStart.push_back(static_cast<int>(pattern.columns.size()));
    }

private:
    void collect(auto& rows, int atom, HessPairClass pairClass) {
        // Relies on the order of PairStorage: with Blocks as the limit only full blocks pass, with
        // Tiles the tiled classes as well.
        const bool stored = storageOf(pairClass, ctx_.hessian) <= lastStored_;
        rows.forEachPartner(atom, [&](int partner) {
            if (stored) columns_.insert(partner);
            // The class is noted even for an unstored pair, because an earlier list may have put
            // in the column. A constrained pair that is also a mid pair keeps its block and is
            // classed as Mid.
            classOf_[partner] = pairClass;
        });
    }

    const FFContext& ctx_;
    PairStorage lastStored_;
    const TermPairs termPairs_;
    PairRows excluded_, mid_, near_, touch_, oneFour_;
    AtomSet columns_;
    // Not cleared between rows: each column put in during a row has its class written in the same
    // row, so old entries are not read.
    CountedVector<HessPairClass> classOf_;
};

/// With `PairStorage::Tiles` the tiled pairs get blocks too.
Pattern collectPattern(const FFContext& ctx, PairStorage lastStored) {
    const PairClasses& pairs = ctx.pairs;
    // Only a first guess at the size, as classes without blocks are counted and pairs known from
    // constraints alone are not.
    const std::size_t room = pairs.excludedPairs.pairKeys.size() + pairs.touchPairs.pairKeys.size() +
                             pairs.nearPairs.pairKeys.size() + pairs.midPairs.pairKeys.size() + ctx.nAtoms;
    Pattern pattern;
    pattern.rowStart.reserve(ctx.nAtoms + 1);
    pattern.columns.reserve(room);
    pattern.classes.reserve(room);

    pattern.rowStart.push_back(0);
    RowCollector rows(ctx, lastStored);
    for (int atom = 0; atom < ctx.nAtoms; ++atom) rows.appendRow(atom, pattern);
    return pattern;
}

void adopt(SparseHessian& hessian, Pattern pattern) {
    // Each row holds one own block, which is not a pair. With 3 atoms and 5 columns, rowStart has
    // 4 entries and 5 + 1 - 4 leaves 2 pairs. This has to be counted before the vectors are moved
    // away.
    hessian.nHessPairs = static_cast<int>(pattern.columns.size() + 1 - pattern.rowStart.size());
    hessian.hessRowStart = std::move(pattern.rowStart);
    hessian.hessColumns = std::move(pattern.columns);
    hessian.hessPairClass = std::move(pattern.classes);
}

// Gives an empty result when neither class is tiled; a class that is not tiled takes part as an
// empty list. The positions are only sized here, not filled in.
TiledPairs layOutTiles(const FFContext& ctx) {
    const bool near = storageOf(HessPairClass::Near, ctx.hessian) == PairStorage::Tiles;
    const bool mid = storageOf(HessPairClass::Mid, ctx.hessian) == PairStorage::Tiles;
    if (!near && !mid) return {};
    const PairList none;
    TiledPairs tiled{PairTiles(near ? ctx.pairs.nearPairs : none, mid ? ctx.pairs.midPairs : none)};
    if (!tiled.empty()) {
        tiled.positions = GroupedVectors(ctx.nAtoms);
        tiled.diagonalBlocks.resize(ctx.nAtoms);
    }
    return tiled;
}

// Does all its allocating before it touches the row starts, columns and classes, so an allocation
// that fails leaves the old pattern in place.
void buildHessBlockPattern(FFContext& ctx) {
    Pattern pattern = collectPattern(ctx, PairStorage::Blocks);
    TiledPairs tiled = layOutTiles(ctx);
    SparseHessian& hessian = ctx.hessian;
    hessian.nbDiagBlocks.resize(ctx.nAtoms);
    hessian.farDiagBlocks.resize(ctx.nAtoms);
    hessian.hessValues.assign(pattern.columns.size(), {});

    // Nothing below can fail.
    const auto inPreconditioner = std::ranges::count_if(pattern.classes, [&](HessPairClass pairClass) {
        return pairClass != HessPairClass::Self && static_cast<int>(pairClass) <= hessian.pcgLevel;
    });
    // 9 values for each counted pair and 3 for each atom: 100 pairs and 20 atoms make 960. The sum
    // is formed in 64 bits and capped before it is narrowed to int.
    hessian.nHessValuesUsed = static_cast<int>(std::min<int64_t>(9 * inPreconditioner + 3 * ctx.nAtoms, INT32_MAX));
    adopt(hessian, std::move(pattern));
    hessian.tiled = std::move(tiled);
    hessian.farGroups.formedAt.clear();  // the far class may have gained or lost pairs
    hessian.stale = false;
    if (ctx.printLevel > 5) printHessianPattern(ctx);
}

void addTilesAsBlocks(SparseHessian& whole, const PairList& pairs, const SparseHessian& hessian,
                      HessPairClass pairClass, const PeriodicBox& box) {
    if (storageOf(pairClass, hessian) != PairStorage::Tiles) return;
    const TiledPairs& tiled = hessian.tiled;
    const PairTiles& tiles = tiled.pairs;
    const GroupedVectors& xyz = tiled.positions;
    // Counts along with forEachPair, so the tiles must hold the pairs in the order of the list.
    std::size_t k = tiled.firstPlaceOf(pairClass);
    forEachPair(pairs, [&](int low, int high) {
        const double* values = tiles.valuesOf(k++);
        const Vec3 d = box.nearestImage(xyz[low] - xyz[high]);
        // A tile holds nLanes stiffnesses and then nLanes pulls, hence the step of nLanes between
        // a pair's two values. With d = (2, 0, 0), stiffness 3 and pull 1, the block is diagonal
        // with 13, 1 and 1.
        const Mat3 block = outer(values[0] * d, d) + scaledIdentity(values[nLanes]);
        whole.ownBlock(low) += block;
        whole.ownBlock(high) += block;
        whole.addCoupling(low, high, -block);
    });
}

}  // namespace

SparseHessian withoutTiles(const FFContext& ctx) {
    const SparseHessian& hessian = ctx.hessian;
    SparseHessian whole = hessian;
    if (hessian.tiled.empty()) return whole;

    whole.tiled = {};
    Pattern pattern = collectPattern(ctx, PairStorage::Tiles);
    whole.hessValues.assign(pattern.columns.size(), {});
    adopt(whole, std::move(pattern));
    // The wider pattern moves blocks to other places, so couplings are entered by their atoms and
    // not copied by index. Own blocks are assigned, which would wipe out the tiles' shares if
    // those were added first.
    hessian.forEachBlock([&](int a, int b, const Mat3& block, HessPairClass /*pairClass*/) {
        if (a != b) return whole.addCoupling(a, b, block);
        whole.ownBlock(a) = hessian.hessValues[hessian.hessRowStart[a]];
    });
    const PeriodicBox box(ctx);
    addTilesAsBlocks(whole, ctx.pairs.nearPairs, hessian, HessPairClass::Near, box);
    addTilesAsBlocks(whole, ctx.pairs.midPairs, hessian, HessPairClass::Mid, box);
    return whole;
}

State setUpSparseHessian(FFContext& ctx, Build when) {
    if (ctx.hessian.Mtype < static_cast<int>(HessPairClass::OneFour)) {
        mmPrintf("WARNING: Mtype not gaurenteed to work unless >= 5, is %d\n", ctx.hessian.Mtype);
    }
    // Set before any building, so that a postponed or failed build still counts as stale; only a
    // finished build clears it.
    ctx.hessian.stale = true;
    ctx.hessian.nHessPairs = 0;
    if (when == Build::WhenNeeded) return State::Success;
    return guardAllocation("Unable to allocate memory for sparse (preconditioned) hessian\n",
                           [&] { buildHessBlockPattern(ctx); });
}

void refreshSparseHessian(FFContext& ctx) {
    const State state = guardAllocation("Unable to realloc more space for the sparse (PCG) hessian\n",
                                        [&] { buildHessBlockPattern(ctx); });
    if (!failed(state)) return;
    // Should the exit callback return, the throw still keeps the caller from going on with the old
    // pattern.
    mmFatalExit(state);
    throw std::bad_alloc();
}

}  // namespace qlmin
