// Owns the process-wide property list.
#include "support/property_list.h"

#include <utility>

#include "support/text.h"

namespace qlmin {

// Storing a property erases its namesakes before appending it, and freeing assigns an empty list
// to the one static object, so references to it stay valid.
void setProp(PropertyList& list, PropNode property) {
    std::erase_if(list, [&](const PropNode& old) { return strCaseCmp(old.propName, property.propName) == 0; });
    list.push_back(std::move(property));
}

PropertyList& propertyList() {
    static PropertyList list;
    return list;
}

void freePropList() { propertyList() = PropertyList(); }

}  // namespace qlmin
