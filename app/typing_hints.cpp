// Geometry classes from bond orders, as a sketcher would assign them.
#include "app/typing_hints.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "qlmin.h"

namespace app {
namespace {

// The values are atomic numbers, so comparisons with Ne separate the first two periods from the
// heavier elements.
enum Element { Dummy = 0, B = 5, C = 6, N = 7, O = 8, Ne = 10, Al = 13, S = 16, Fe = 26, Cu = 29 };

enum class Geometry {
    Terminal = 1,
    Linear = 2,
    Trigonal = 3,
    Tetrahedral = 4,
    Bipyramidal = 5,
    Octahedral = 6,
    LigandPoint = 7,
    Unknown = 50,
};

// The offset keeps MMFF types clear of the negated geometry classes, which go no lower than -50:
// type 88 becomes -1088.
constexpr int32_t mmffTypeHint(int type) { return -1000 - type; }
constexpr int32_t ironIIIHint = mmffTypeHint(88);
constexpr int32_t copperIHint = mmffTypeHint(97);
constexpr int32_t amideNitrogenHint = 28;  ///< the SYBYL type N.am

struct Link {
    int atom;
    int type;
};

// Refers to the structure's atoms without copying them, so the structure must outlive the graph.
// The ends of a bond index links_ unchecked and have to be valid atom numbers.
class Graph {
public:
    explicit Graph(const Structure& structure) : atoms_(structure.atoms), links_(atoms_.size()) {
        for (const Bond& bond : structure.bonds) {
            if (bond.type == QLMIN_BOND_LIGAND) continue;  // takes no place around the atom
            links_[bond.from].push_back({bond.to, bond.type});
            links_[bond.to].push_back({bond.from, bond.type});
        }
    }

    // Bare ions come first, since geometry() would class them as Terminal. An iron held by ligand
    // bonds alone also counts as bare, because those bonds leave no links. The amide code is
    // positive, while a geometry class is negated: a trigonal atom gives -3.
    int32_t hint(int atom) const {
        const int charge = atoms_[atom].formalCharge;
        if (links_[atom].empty() && element(atom) == Fe && charge == 3) return ironIIIHint;
        if (links_[atom].empty() && element(atom) == Cu && charge == 1) return copperIHint;
        return isAmideNitrogen(atom) ? amideNitrogenHint : -static_cast<int32_t>(geometry(atom));
    }

private:
    int element(int atom) const { return atoms_[atom].atomicNumber; }
    auto count(int atom, int bondType) const { return std::ranges::count(links_[atom], bondType, &Link::type); }
    bool isSaturated(int atom) const { return count(atom, QLMIN_BOND_SINGLE) == std::ssize(links_[atom]); }

    bool isAcylCarbon(int atom) const {
        return element(atom) == C && std::ranges::any_of(links_[atom], [&](Link link) {
                   return link.type == QLMIN_BOND_DOUBLE && (element(link.atom) == O || element(link.atom) == S);
               });
    }

    // Needs three links, so the nitrogen of a primary amide qualifies only if its hydrogens are
    // among the atoms.
    bool isAmideNitrogen(int atom) const {
        return element(atom) == N && links_[atom].size() == 3 && isSaturated(atom) &&
               std::ranges::any_of(links_[atom], [&](Link link) { return isAcylCarbon(link.atom); });
    }

    /// With three neighbours, an atom is flat unless it keeps a lone pair to itself.
    bool isFlat(int atom) const {
        if (element(atom) == B || element(atom) == Al) return true;
        if (element(atom) > Ne) return false;
        // A multiple bond flattens the atom. A carbon with three single bonds is flat as a cation
        // or radical, but with charge -1 it falls through to the nitrogen test and ends up
        // tetrahedral.
        if (!isSaturated(atom) || (element(atom) == C && atoms_[atom].formalCharge >= 0)) return true;
        // An unsaturated neighbour from the first two periods takes up the lone pair, as in
        // aniline. Sulfur (16 > 10) does not, so a sulfonyl group alone leaves the nitrogen
        // tetrahedral.
        return element(atom) == N && std::ranges::any_of(links_[atom], [&](Link link) {
                   return element(link.atom) <= Ne && !isSaturated(link.atom);
               });
    }

    /// Pairs of neighbours that lie on opposite sides of the atom, more than 160° apart.
    int oppositePairs(int atom) const {
        std::vector<std::array<double, 3>> directions;
        int pairs = 0;
        for (const Link link : links_[atom]) {
            std::array<double, 3> d{};
            std::ranges::transform(atoms_[link.atom].position, atoms_[atom].position, d.begin(), std::minus());
            const double length = std::hypot(d[0], d[1], d[2]);
            for (double& x : d) x /= length;
            for (const auto& other : directions) {
                // The cosine of 160° is about -0.94. A neighbour at the atom's own position has
                // length 0, so its direction is NaN, the comparison is false and no pair is
                // counted.
                if (std::inner_product(d.begin(), d.end(), other.begin(), 0.0) < -0.94) ++pairs;
            }
            directions.push_back(d);
        }
        return pairs;
    }

    Geometry twoCoordinateGeometry(int atom) const {
        // The carbon of CO2 is linear, but the sulfur of SO2, also with two double bonds, is
        // beyond Ne and becomes trigonal below.
        const bool cumulated = count(atom, QLMIN_BOND_DOUBLE) == 2 && element(atom) <= Ne;
        if (cumulated || count(atom, QLMIN_BOND_TRIPLE) > 0) return Geometry::Linear;
        if (isMetal(element(atom)) != 0 && oppositePairs(atom) == 1) return Geometry::Linear;
        return isSaturated(atom) ? Geometry::Tetrahedral : Geometry::Trigonal;
    }

    Geometry geometry(int atom) const {
        if (element(atom) == Dummy) return Geometry::LigandPoint;
        // Bond orders cannot tell a square from a tetrahedron, or a square pyramid from a bipyramid; the drawing can.
        const auto isSquare = [&] { return element(atom) > Ne && oppositePairs(atom) >= 2; };
        switch (links_[atom].size()) {
        case 0:
        case 1: return Geometry::Terminal;
        case 2: return twoCoordinateGeometry(atom);
        case 3: return isFlat(atom) ? Geometry::Trigonal : Geometry::Tetrahedral;
        case 4: return isSquare() ? Geometry::Octahedral : Geometry::Tetrahedral;
        // A square pyramid has two opposite pairs in its base and is classed as octahedral; a
        // trigonal bipyramid has only its axial pair.
        case 5: return isSquare() ? Geometry::Octahedral : Geometry::Bipyramidal;
        case 6: return Geometry::Octahedral;
        default: return Geometry::Unknown;
        }
    }

    // Must stay declared before links_, whose initialiser takes its size from here.
    const std::vector<Atom>& atoms_;
    std::vector<std::vector<Link>> links_;
};

}  // namespace

std::vector<int32_t> typingHints(const Structure& structure) {
    const Graph graph(structure);
    std::vector<int32_t> hints(structure.atoms.size());
    for (int atom = 0; atom < std::ssize(hints); ++atom) hints[atom] = graph.hint(atom);
    return hints;
}

}  // namespace app
