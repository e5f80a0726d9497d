// The mass file, and dynamics with its masses.
#include "fuzz/harness.h"

namespace qlmin::fuzz {

std::string phrasebook() { return "0 1 H <x>\n0 6 C <x>\n0 7 N <x>\n<i> <z> X <x>\n"; }

void tryInput(const std::string& input, const test::ScratchJob& job) {
    job.write("MASS.cvp", input);
    const app::Record record = app::makeRecord(sampleMolecule("hydrogen_cyanide"), "DO_DYNAMICS BERENDSEN PRINTLEV=2");
    runDynamicsChecked(*record.molecule, 3);
}

}  // namespace qlmin::fuzz
