// Named molecular properties, and the process-wide list in which they wait for the property archive.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qlmin {

/// What the rows of a property stand for.
enum class PropLayout {
    Single,
    ByAtom,
    ByBond,
    Counted,
    Raw,      ///< DIPOLE, CHELP, NPA or MULLIKEN
    Modes,    ///< VIBFREQ or AVIBFREQ: a row is a frequency and the displacements, with a symmetry label in `texts`
    Unknown,  ///< lines of an archive that only their author understands
};

/// Atoms counted from 1, as in the archive. They need not be atoms of the present molecule.
struct PropPair {
    int first, partner;
};

struct PropNode {
    std::string propName;
    PropLayout layout = PropLayout::Single;
    bool isString = false;     ///< a STRING, not a VALUE; a single VALUE may hold a text all the same
    std::size_t rowCount = 0;  ///< of counted, by-bond and mode blocks; one from a file may hold fewer rows, or more
    std::size_t vecLen = 1;
    std::vector<double> values;  ///< row after row
    std::vector<std::string> texts;
    std::vector<PropPair> pairs;  ///< one per row of by-bond numbers
    std::string source;           ///< the lines that it was read from, if it was
};

using PropertyList = std::vector<PropNode>;

/// Appends the property and drops all others of its name, whatever their case.
void setProp(PropertyList& list, PropNode property);

/// The properties that a run has stored for `doProps`.
PropertyList& propertyList();
void freePropList();

}  // namespace qlmin
