// The CHARMM parameter file, and molecules set up from it.
#include "fuzz/harness.h"

namespace qlmin::fuzz {

std::string phrasebook() {
    return test::sourceFile("examples/CHARMM.cvp") + test::sourceFile("fuzz/phrases/charmm.txt");
}

void tryInput(const std::string& input, const test::ScratchJob& job) {
    job.write("jobCHARMM.cvp", input);
    runSamples({"water", "ethanol", "acetate", "pyridine"}, input,
               {"CHARMM PURE NOSYMTRY", "CHARMM PRINTLEV=7", "CHARMM PURE FMISSING FARMPM FREQ_APPROX",
                "CHARMM PURE OPT OPTCYCLE=2"});
}

}  // namespace qlmin::fuzz
