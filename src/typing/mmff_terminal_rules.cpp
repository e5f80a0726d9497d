// The MMFF94 types of hydrogens and ligand points. The last row that matches wins.
#include "typing/mmff_rules.h"
#include "typing/mmff_types.h"
#include "typing/rule_notation.h"

namespace qlmin {
namespace {

using namespace notation;
using enum MmffType::Number;

// General rows come first, so that a later, narrower row overrides them: water fits H_, HOR and
// HOH, and the last of these gives WaterH. The typed rows test the heavy atom's finished type,
// which is why hydrogens are typed after the rings. Nitrogen has no plain bonded row, so a
// hydrogen on a nitrogen type without a row of its own falls back to AlkylH, unless the HN=O row
// or one from the parameter file fits.
constexpr auto hydrogenRows = std::to_array({
    rule("H_", AlkylH, any, bonded),
    rule("HC", AlkylH, C, bonded),
    rule("HOR", AlcoholH, O, single(any, any)),
    rule("HOH", WaterH, typed(WaterO)),
    rule("HO+", OxoniumH, typed(OxoniumO)),
    rule("HO=+", OxeniumH, typed(OxeniumO)),
    rule("HOM", AlcoholH, typed(OxideO)),
    rule("HNR", AmineH, typed(AmineN)),
    rule("HN=", ImineH, typed(ImineN)),
    rule("HNx=", AmideH, typed(AmideN)),
    rule("HNCC", AmideH, typed(EnamineN)),
    rule("HNC%", AmideH, typed(NitrileN)),
    rule("HNSO", AmideH, typed(SulfoximineN)),
    rule("HNx", AmideH, typed(SulfonamideN)),
    rule("HNR+", AmmoniumH, typed(AmmoniumN)),
    rule("HPYL", AmineH, typed(PyrroleN)),
    rule("HN=O", AmineH, N, single(H), dbl(O)),
    rule("HN+", AmmoniumH, typed(IminiumN)),
    rule("HNN+", AmmoniumH, typed(AmidiniumN)),
    rule("HGD+", AmmoniumH, typed(GuanidiniumN)),
    rule("HPD+", AmmoniumH, typed(PyridiniumN)),
    rule("HNM", AmineH, typed(AnionicN)),
    rule("HNOX", AmineH, typed(ImineOxideN)),
    rule("HNOX", AmineH, typed(AmineOxideN)),
    rule("HN5+", AmmoniumH, typed(ImidazoliumN)),
    rule("HS", ThiolH, S, bonded),
    rule("HS-", ThiolH, S, single(any, any), connections(1)),
    rule("HSP2", AmideH, S, single(any, any), dbl(any), connections(2)),
    rule("HS=N", ThiolH, S, single(any, any, any), dbl(N)),
    rule("HS=N", ThiolH, S, single(any, any), dbl(N)),
    rule("HP", ThiolH, P, bonded),
    rule("HSi", AlkylH, Si, bonded),
    rule("HX", AlkylH, Cl, bonded),
    rule("HX", AlkylH, F, bonded),
    rule("HX", AlkylH, I, bonded),
    rule("HX", AlkylH, Br, bonded),
});

// No row here is a catch-all, so the hydrogen of an ordinary alcohol finds none and keeps
// AlcoholH. Entries keep the bonds as drawn, so a phenol carbon fits dbl(C) in a Kekulé drawing
// and aromatic(C, any) in an aromatic one.
constexpr auto hydroxylRows = std::to_array({
    rule("HOCO", AcidH, C, single(O, any), dbl(O)),
    rule("HOCC", EnolH, C, single(O, any), dbl(C)),
    rule("HOCC", EnolH, C, single(O), aromatic(C, any)),
    rule("HOCN", EnolH, C, single(O, any), dbl(N)),
    rule("HOCN", EnolH, C, single(O), aromatic(N, any)),
    rule("HOS", SulfurAcidH, S, bonded),
    rule("HOP", AcidH, P, bonded),
});

// Lig_ is the fallback, for instance for a dummy without a metal. The other rows differ from it in
// symbol but not in type: five ligands give Lge5.
constexpr auto ligandPointRows = std::to_array({
    rule("Lig_", MmffType::LigandPoint, any),
    rule("Lge1", MmffType::LigandPoint, any, single(metal), ligands(1)),
    rule("Lge2", MmffType::LigandPoint, any, single(metal), ligands(2)),
    rule("Lge3", MmffType::LigandPoint, any, single(metal), ligands(3)),
    rule("Lge4", MmffType::LigandPoint, any, single(metal), ligands(4)),
    rule("Lge5", MmffType::LigandPoint, any, single(metal), ligands(5)),
    rule("Lge6", MmffType::LigandPoint, any, single(metal), ligands(6)),
    rule("Lge7", MmffType::LigandPoint, any, single(metal), ligands(7)),
    rule("Lge8", MmffType::LigandPoint, any, single(metal), ligands(8)),
});

}  // namespace

// The extern declarations in mmff_rules.h give these constants external linkage, so this file must
// include that header.
constinit const Rules hTypes = hydrogenRows;
constinit const Rules hoTypes = hydroxylRows;
constinit const Rules ligandPointRules = ligandPointRows;

}  // namespace qlmin
