// The lipid types of CHARMM27 (Feller and MacKerell, J. Phys. Chem. B 104, 7510 (2000)), with water and four ions.
#include "typing/charmm_rules.h"

#include "typing/rule_notation.h"

namespace qlmin {
namespace {

using namespace notation;

// clang-format off
enum CharmmType : int {
    // 0 must stay free, because BondingEntry::type() returns it for an atom without a rule.
    HL = 1, HCL = 2, HT = 3, HOL = 4, HAL1 = 5, HAL2 = 6, HAL3 = 7, HEL1 = 8, HEL2 = 9,
    // CL is a carbon type, whose row asks for a double bond to oxygen; the row for the element Cl
    // is CLA.
    CL = 20, CTL1 = 21, CTL2 = 22, CTL3 = 23, CTL5 = 24, CEL1 = 25, CEL2 = 26,
    NTL = 40, NH3L = 41,
    OBL = 60, OCL = 61, OT = 62, OSL = 63, O2L = 64, OHL = 65,
    PL = 80, SL = 85,
    CLA = 90, SOD = 91, POT = 93, MG = 94,
};
// clang-format on

constexpr auto rows = std::to_array({
    rule("CTL1", CTL1, C, single(H, any, any, any)),  // outside the passes: only a hint selects it
    rule("CTL2", CTL2, C, single(H, H, any, any)),
    rule("CTL3", CTL3, C, single(H, H, H, any)),
    rule("CTL5", CTL5, C, single(N, H, H, H)),
    rule("CEL1", CEL1, C, single(H, any), connections(3)),
    rule("CEL2", CEL2, C, single(H, H), connections(3)),
    rule("CL", CL, C, single(O, any), dbl(O)),
    rule("OBL", OBL, O, dbl(C)),
    rule("OCL", OCL, O, aromatic(C)),
    rule("OT", OT, O, single(H, H)),
    rule("OSL", OSL, O, single(C, heavy)),
    rule("O2L", O2L, O, dbl(S)),
    rule("O2L", O2L, O, dbl(P)),
    rule("OHL", OHL, O, single(H, any)),
    rule("NTL", NTL, N, single(any, any, any, any)),
    rule("NH3L", NH3L, N, single(H, H, H, any)),
    rule("SL", SL, S, single(any, any, any, any)),
    rule("PL", PL, P, single(any, any, any, any)),
    passEnd,
    passEnd,
    passEnd,
    rule("CLA", CLA, Cl),
    rule("SOD", SOD, Na),
    rule("MG", MG, Mg),
    rule("POT", POT, K),
});

// The rows with typed() look at the type of the carrying atom, so heavy atoms must have their
// rules first; typeMolecule therefore runs the passes and the extra rules before typeHydrogens. A
// hydrogen gets HAL3 through its carbon's CTL3, for example.
constexpr auto hydrogenRows = std::to_array({
    rule("HL", HL, any, bonded),
    rule("HCL", HCL, typed(NTL), bonded),
    rule("HCL", HCL, typed(NH3L), bonded),
    rule("HOL", HOL, O, single(heavy, H)),
    rule("HT", HT, typed(OT)),
    rule("HAL1", HAL1, typed(CTL1)),
    rule("HAL2", HAL2, typed(CTL2)),
    rule("HAL3", HAL3, typed(CTL3)),
    rule("HEL1", HEL1, typed(CEL1)),
    rule("HEL2", HEL2, typed(CEL2)),
});

}  // namespace

// A const at namespace scope would be local to its file, but the extern declaration in the header
// gives it external linkage. constinit makes the build fail if the table needed initialization at
// run time.
constinit const RuleTable charmmTypeRules(rows);
// These rows need no pass marks, since typeMolecule chains them ahead of the file's hydrogen rules
// as one list.
constinit const Rules charmmHTypes = hydrogenRows;

}  // namespace qlmin
