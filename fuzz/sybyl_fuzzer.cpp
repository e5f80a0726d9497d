// The SYBYL parameter file, and molecules set up from it.
#include "fuzz/harness.h"

namespace qlmin::fuzz {

std::string phrasebook() { return test::sourceFile("data/SYBYL.cvp"); }

void tryInput(const std::string& input, const test::ScratchJob& job) {
    job.write("SYBYL.cvp", input);
    runSamples({"acetamide", "pyridine", "bromosilane"}, input,
               {"SYBYL NOSYMTRY", "SYBYL PRINTLEV=7", "SYBYL PURE DEFZERO FREQ_APPROX", "SYBYL OPT OPTCYCLE=2"});
}

}  // namespace qlmin::fuzz
