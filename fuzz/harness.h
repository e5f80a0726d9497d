// What the fuzz targets share: a host that checks the library's promises after every call.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/fixtures.h"

namespace qlmin::fuzz {

/// Defined by each target: tries one input, in an empty job folder of its own.
void tryInput(const std::string& input, const test::ScratchJob& job);
/// Defined by each target: lines for the mutator to insert, with <i>, <z> and <x> for a small integer, an element and
/// any number.
std::string phrasebook();

/// Ends the process, so that the input is kept, unless the promise holds.
void require(bool holds, const char* promise);
void requireDocumented(int32_t state);

std::vector<std::string> linesOf(const std::string& text);
/// tests/molecules/NAME.sdf; no atoms for an unknown name.
const app::Structure& sampleMolecule(std::string_view name);
/// A line "molecule NAME" for each of them.
std::string sampleMoleculeLines();

/// Checks the record and runs it, stopping an optimisation that goes on for long.
void runChecked(MmMolecule& molecule, int32_t runMethod = QLMIN_RUN_PLAIN);
/// The same for dynamics, in the record's box.
void runDynamicsChecked(MmMolecule& molecule, int steps);
/// Takes the fingerprint and merges the results of the last run into the archive.
void exportProperties(const MmMolecule& molecule);

/// Runs each of the sample molecules named, with keywords that the input picks from the choices.
void runSamples(std::initializer_list<const char*> names, const std::string& input,
                std::initializer_list<const char*> keywordChoices);

}  // namespace qlmin::fuzz
