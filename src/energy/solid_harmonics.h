// Solid harmonics and the translations of the expansions made of them (Greengard and Rokhlin, Acta Numerica 6, 229
// (1997)), scaled so that no translation needs a factor (Dehnen, Comput. Astrophys. Cosmol. 1, 1 (2014)):
//
//     R(l, m) = r^l P(l, m) e^(imφ) / (l + m)!        I(l, m) = (l - m)! P(l, m) e^(imφ) / r^(l + 1)
//
// A multipole expansion is Σ q conj R(x - centre); a local one gives the potential Σ L conj R(x - centre).
#pragma once

#include <span>

#include "context/oct_tree.h"

namespace qlmin {

/// Adds a charge at `d` from the centre.
void addCharge(Expansion& multipole, double charge, Vec3 d);
/// Adds `source` to an expansion whose centre lies at `v` from its own.
void shiftMultipole(const Expansion& source, Expansion& destination, Vec3 v);

struct Translation {
    const Expansion* multipole;
    Vec3 v;  ///< from its centre to the local one; not zero
};

/// As many translations as are made side by side.
inline constexpr std::size_t translationBatch = 8;

/// Adds the field of up to `translationBatch` multipoles, to total order `multipoleOrder`.
void multipoleToLocal(std::span<const Translation> sources, Expansion& local);

struct Potential {
    double value = 0;
    Vec3 gradient;
};

/// At `d` from the centre. Everything is a polynomial in d, so the centre and the axis are no special cases.
Potential evalLocalExpansion(const Expansion& local, Vec3 d);

}  // namespace qlmin
