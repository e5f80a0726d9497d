/*
 * Maps CHARMM type names to numbers through one table with a slot per number, seeded from the
 * built-in rules so that names read later from a file cannot displace them.
 */
#include "forcefield/charmm/charmm_dict.h"

#include "typing/charmm_rules.h"

namespace qlmin {

CharmmDict::CharmmDict() {
    for (const TypeRule& rule : charmmTypeRules.rows()) {
        if (rule.pattern.element >= 0) addCharmmName(rule.name, rule.type);
    }
    for (const TypeRule& rule : charmmHTypes) addCharmmName(rule.name, rule.type);
    constexpr int dummyType = 99;
    addCharmmName({"DUM"}, dummyType);
}

void CharmmDict::addCharmmName(const TypeName& name, int type) {
    // An unusable number, a number already named or a name already taken is skipped silently.
    if (isCharmmTypeNumber(type) && names_[type].front() == '\0' && !findCharmmName(name.data())) names_[type] = name;
}

std::optional<int> CharmmDict::findCharmmName(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    for (int type = 1; type < charmmTypeLimit; ++type) {
        if (name == names_[type].data()) return type;
    }
    return std::nullopt;
}

}  // namespace qlmin
