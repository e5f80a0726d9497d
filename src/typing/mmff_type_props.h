// The process-wide properties of MMFF94's atom types: those of the parameter file in use, and the x-types.
#pragma once

#include <array>
#include <cmath>
#include <optional>

namespace qlmin {

inline constexpr int maxTypeNumber = 300;
/// The `val` of a nitrogen that has three bonds in one resonance form and four in another.
inline constexpr int resonantValence = 34;

enum class ChargeMark : int { None = 0, Plus = 1, Minus = -1, Star = -33 };

/// The column names are those of Halgren, J. Comput. Chem. 17, 490 (1996).
struct MmffTypeProps {
    std::array<int, 4> equiv{};  ///< ever more general stand-ins, for the step-down searches
    int aspec = 0;               ///< atomic number
    int crd = 0;                 ///< number of neighbours
    int val = 0;                 ///< number of bonds, counting their orders
    int pilp = 0;                ///< has a pi lone pair
    int mltb = 0;                ///< order of its multiple bond; 1 for a partial one
    int arom = 0;
    int lin = 0;
    int sbmb = 0;  ///< can have single and multiple bonds to its own kind
    ChargeMark chargeMark = ChargeMark::None;
    double formalCharge = 0;  ///< above 99: derived from the surroundings
    double vdwAlpha = 0, vdwN = 0, vdwA = 0, vdwG = 0;
    char vdwDA = 0;  ///< 'D' donor, 'A' acceptor
    double pbci = 0, fcadj = 0;
    int geometry = 0;

    bool hasComputedCharge() const { return formalCharge > 99; }
    /// The van der Waals minimum distance of two such atoms, Å.
    double rStar() const { return vdwA * std::sqrt(std::sqrt(vdwAlpha)); }
};

using MmffTypeTable = std::array<MmffTypeProps, maxTypeNumber + 1>;

/// A number outside 1 to 300 reads an empty row.
const MmffTypeProps& mmffTypeProps(int type);

/// Whether the type was made up for an atom that no rule fits. Its number alone does not tell.
bool isXType(int type);

/// Replaces the file's types by these. X-types stay unless the file claims their numbers, and new ones are numbered
/// above `highestType`.
void useFileTypes(const MmffTypeTable& types, int highestType);

/// Takes the next type number for an x-type, if one is left.
std::optional<int> newXTypeNumber();
void setXTypeProps(int type, const MmffTypeProps& props);

}  // namespace qlmin
