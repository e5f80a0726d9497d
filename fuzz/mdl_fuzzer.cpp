// The stand-in host's reader. What it accepts must make a record, pass the program's checks, and survive being
// written and read again.
#include <sstream>

#include "app/checks.h"
#include "app/mdl_reader.h"
#include "app/mdl_writer.h"
#include "fuzz/harness.h"

namespace qlmin::fuzz {
namespace {

std::string written(const app::Structure& structure) {
    std::ostringstream text;
    app::writeMdl(text, structure);
    return text.str();
}

/// An MdlError from here is a finding.
void requireRoundTrip(const app::Structure& structure) {
    std::istringstream text(written(structure));
    const app::Structure again = app::MdlReader(text).next().value();
    require(again.bonds == structure.bonds && again.atoms.size() == structure.atoms.size(), "the same molecule");
    for (std::size_t i = 0; i < again.atoms.size(); ++i) {
        const app::Atom &a = again.atoms[i], &b = structure.atoms[i];
        require(a.atomicNumber == b.atomicNumber && a.formalCharge == b.formalCharge, "the same atoms");
    }
}

}  // namespace

std::string phrasebook() { return test::sourceFile("fuzz/phrases/mdl.txt"); }

void tryInput(const std::string& input, const test::ScratchJob& /*job*/) {
    std::istringstream text(input);
    for (app::MdlReader reader(text);;) {
        std::optional<app::Structure> structure;
        try {
            structure = reader.next();
        } catch (const app::MdlError&) {
            continue;
        }
        if (!structure) return;
        requireRoundTrip(*structure);
        require(app::atomsShortOfBonds(*structure) <= static_cast<int>(structure->atoms.size()), "a count of atoms");
        requireDocumented(app::makeRecord(*structure, "").state);
    }
}

}  // namespace qlmin::fuzz
