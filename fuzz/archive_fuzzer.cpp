// The property archive. Whatever the file holds, a run's results get into it, and what was written reads back whole.
#include <algorithm>

#include "fuzz/harness.h"
#include "host/archive/prop_archive.h"

namespace qlmin::fuzz {
namespace {

constexpr const char* archiveName = "job.cvproparc";

PropArchive parse(const std::string& text) {
    TextFile file(text);
    return readPropArchive(file);
}

app::Record finishedRun() {
    app::Record record = app::makeRecord(sampleMolecule("water"), "", {.propertyArchive = true});
    runChecked(*record.molecule);
    return record;
}

}  // namespace

std::string phrasebook() { return test::sourceFile("fuzz/phrases/archive.txt"); }

void tryInput(const std::string& input, const test::ScratchJob& job) {
    // Run once, before the first input is written, and reused, so that each input exercises only
    // the merging of the same results.
    static const app::Record run = finishedRun();
    job.write(archiveName, input);
    exportProperties(*run.molecule);

    const std::string written = job.read(archiveName);
    const PropArchive archive = parse(written);
    // An input may already hold these names. A count of 2 would mean that the export appended
    // instead of replacing, and 0 that a result was lost.
    for (const char* name : {"MM_ENERGY", "GRADIENT", "MM_CHIRAL_FINGERPRINT"}) {
        require(std::ranges::count(archive.properties, name, &PropNode::propName) == 1, "each result once");
    }
    // Compares the text itself, so a change of order or spacing on the way through the parser
    // fails too.
    require(formatPropArchive(archive) == written, "an archive that reads back as it was written");
}

}  // namespace qlmin::fuzz
