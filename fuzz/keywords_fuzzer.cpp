// The keyword text, read at both of the places where a host can give it, and then obeyed.
#include "fuzz/harness.h"

namespace qlmin::fuzz {

std::string phrasebook() { return test::sourceFile("fuzz/phrases/keywords.txt"); }

void tryInput(const std::string& input, const test::ScratchJob& /*job*/) {
    int32_t state = 0;
    freeMmMolecule(createMmMolecule(1, 1, input.c_str(), &state));
    requireDocumented(state);

    const app::Record record = app::makeRecord(sampleMolecule("hydrogen_peroxide"), input);
    requireDocumented(record.state);
    if (record.state != QLMIN_SUCCESS) return;
    if (record.molecule->keyFlags2 & QLMIN_KEY2_DYNAMICS) {
        runDynamicsChecked(*record.molecule, 3);
    } else {
        runChecked(*record.molecule);
    }
}

}  // namespace qlmin::fuzz
