// The MMFF94 parameter file, and molecules set up from it.
#include "fuzz/harness.h"

namespace qlmin::fuzz {

/// The rows that define types are few, and matter most.
std::string phrasebook() {
    const std::string file = test::sourceFile("data/MMFF94.cvp");
    return file.substr(0, file.find("$BEGIN BOND")) + test::sourceFile("fuzz/phrases/mmff94.txt");
}

void tryInput(const std::string& input, const test::ScratchJob& job) {
    job.write("MMFF94.cvp", input);
    runSamples({"acetamide", "pyrrolide", "bromosilane", "ferrocene"}, input,
               {"MMFF94 NOSYMTRY", "MMFF94S NOSYMTRY PRINTLEV=7", "MMFF94 PURE FMISSING FARMPM", "MMFFUB FREQ_APPROX",
                "NOSYMTRY SOLVENT=SASA_FG OPT OPTCYCLE=2", "NOSYMTRY SOLVENT=SM50R PRINTLEV=4", "SOLVENT=SM50RCHEAP"});
    freeFmercks();
}

}  // namespace qlmin::fuzz
