// The one table of type properties, and the numbering of the x-types in it.
#include "typing/mmff_type_props.h"

#include <algorithm>
#include <bitset>

#include "typing/mmff_types.h"

namespace qlmin {
namespace {

constexpr int firstXTypeWithoutFile = 101;

constinit MmffTypeTable table{};
constinit std::bitset<maxTypeNumber + 1> xTypes;
constinit int highestInUse = 0;

bool isInTable(int type) { return type >= 1 && type <= maxTypeNumber; }

}  // namespace

const MmffTypeProps& mmffTypeProps(int type) { return table[isInTable(type) ? type : 0]; }

bool isXType(int type) { return isInTable(type) && xTypes[type]; }

void useFileTypes(const MmffTypeTable& types, int highestType) {
    // The built-in rules give out their numbers even if the file does not describe them all.
    int claimed = std::clamp<int>(highestType, MmffType::Magnesium, maxTypeNumber);
    for (int type = maxTypeNumber; type >= 1; --type) {
        if (types[type].aspec != 0) claimed = std::max(claimed, type);
        if (type <= claimed) xTypes[type] = false;
        if (!xTypes[type]) table[type] = types[type];
    }
    highestInUse = std::max(highestInUse, claimed);
}

std::optional<int> newXTypeNumber() {
    if (highestInUse >= maxTypeNumber) return std::nullopt;
    const int type = highestInUse == 0 ? firstXTypeWithoutFile : highestInUse + 1;
    xTypes[type] = true;
    highestInUse = type;
    return type;
}

void setXTypeProps(int type, const MmffTypeProps& props) { table[type] = props; }

}  // namespace qlmin
