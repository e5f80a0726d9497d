// Whole runs through the public interface. The input is a script, with a new line or a semicolon after each
// command (see phrases/molecule.txt). Some commands build a structure, mostly by editing sample molecules; the others
// are then made on its record, and a last run follows.
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "fuzz/harness.h"
#include "support/text.h"

namespace qlmin::fuzz {
namespace {

constexpr std::size_t maxAtoms = 64;
constexpr int maxConstraints = 8;
constexpr int maxRuns = 3;
constexpr int maxSteps = 12;

/// The fields of a command. Missing ones are 0.
struct Fields : Scanner {
    using Scanner::Scanner;

    template <class T>
    T take() {
        T value{};
        next(value);
        return value;
    }
    int integer() { return take<int>(); }
    double real() { return take<double>(); }
    std::string word() { return std::string(take<std::string_view>()); }
    Vec3 vector() { return {real(), real(), real()}; }
    /// Any number names one of the atoms, counting from 0; -1 is the last.
    int atom(std::size_t nAtoms) {
        const auto n = static_cast<int>(nAtoms);
        return (integer() % n + n) % n;
    }
};

// ---- Building the structure ------------------------------------------------------------------------------------

using app::Structure;

Vec3& positionOf(app::Atom& atom) { return asVectors(atom.position.data(), 1)[0]; }

/// Each further molecule stands beside those before.
void addMolecule(Structure& structure, Structure added) {
    const auto first = static_cast<int>(structure.atoms.size());
    if (first + added.atoms.size() > maxAtoms) return;
    for (app::Atom& atom : added.atoms) {
        atom.position[0] += 0.6 * first;
        structure.atoms.push_back(atom);
    }
    for (const app::Bond& bond : added.bonds)
        structure.bonds.push_back({first + bond.from, first + bond.to, bond.type});
}

/// A bond's length away, in a direction that differs from atom to atom.
void attachAtom(Structure& structure, int parent, Fields& fields) {
    const auto id = static_cast<int>(structure.atoms.size());
    if (structure.atoms.size() >= maxAtoms) return;
    app::Atom atom{fields.integer()};
    positionOf(atom) = positionOf(structure.atoms[parent]) + Vec3{std::sin(2.4 * id), std::cos(2.4 * id), std::sin(id)};
    structure.atoms.push_back(atom);
    structure.bonds.push_back({parent, id, fields.integer()});
}

void removeAtom(Structure& structure, int atom, Fields& /*fields*/) {
    structure.atoms.erase(structure.atoms.begin() + atom);
    std::erase_if(structure.bonds, [&](const app::Bond& bond) { return bond.from == atom || bond.to == atom; });
    for (app::Bond& bond : structure.bonds) {
        if (bond.from > atom) --bond.from;
        if (bond.to > atom) --bond.to;
    }
}

/// Hands the atom's bonds to another, which joins molecules and closes rings.
void mergeAtom(Structure& structure, int atom, Fields& fields) {
    const int heir = fields.atom(structure.atoms.size());
    for (app::Bond& bond : structure.bonds) {
        if (bond.from == atom && bond.to != heir) bond.from = heir;
        if (bond.to == atom && bond.from != heir) bond.to = heir;
    }
    removeAtom(structure, atom, fields);
}

void retypeBond(Structure& structure, int atom, Fields& fields) {
    const auto bond = std::ranges::find_if(structure.bonds, [&](auto b) { return b.from == atom || b.to == atom; });
    if (bond != structure.bonds.end()) bond->type = fields.integer();
}

/// Changes every atom of the same element, which keeps the symmetry.
void transmute(Structure& structure, int atom, Fields& fields) {
    const int from = structure.atoms[atom].atomicNumber;
    const int to = fields.integer();
    for (app::Atom& each : structure.atoms) each.atomicNumber = each.atomicNumber == from ? to : each.atomicNumber;
}

/// Bonds every atom to the one that many places on, which makes cages full of rings.
void weave(Structure& structure, int places, Fields& fields) {
    const int type = fields.integer();
    const auto n = static_cast<int>(structure.atoms.size());
    for (int atom = 0; atom < n; ++atom) structure.bonds.push_back({atom, (atom + places) % n, type});
}

/// About the atom, by a factor for each axis.
void stretch(Structure& structure, int atom, Fields& fields) {
    const auto centre = structure.atoms[atom].position;
    for (std::size_t axis = 0; axis < centre.size(); ++axis) {
        const double factor = fields.real();
        for (app::Atom& each : structure.atoms) each.position[axis] = factor * (each.position[axis] - centre[axis]);
    }
}

/// The first field of each is an atom.
const std::map<std::string, void (*)(Structure&, int, Fields&)> edits{
    {"attach", attachAtom},
    {"remove", removeAtom},
    {"merge", mergeAtom},
    {"order", retypeBond},
    {"transmute", transmute},
    {"weave", weave},
    {"stretch", stretch},
    {"element", [](Structure& s, int i, Fields& f) { s.atoms[i].atomicNumber = f.integer(); }},
    {"charge", [](Structure& s, int i, Fields& f) { s.atoms[i].formalCharge = f.integer() % 4; }},
    {"shift", [](Structure& s, int i, Fields& f) { positionOf(s.atoms[i]) += f.vector(); }},
    {"overlay", [](Structure& s, int i, Fields& f) { s.atoms[i].position = s.atoms[f.atom(s.atoms.size())].position; }},
    {"bond",
     [](Structure& s, int i, Fields& f) {
         s.bonds.push_back({i, f.atom(s.atoms.size()), f.integer()});
     }},
};

Structure buildStructure(const std::vector<std::string>& script) {
    Structure structure;
    for (const std::string& line : script) {
        Fields fields(line);
        const std::string command = fields.word();
        if (command == "molecule") addMolecule(structure, sampleMolecule(fields.word()));
        const auto edit = edits.find(command);
        if (edit == edits.end() || structure.atoms.empty()) continue;
        edit->second(structure, fields.atom(structure.atoms.size()), fields);
    }
    return structure;
}

// ---- Calls on the record ---------------------------------------------------------------------------------------

void resetAtom(MmMolecule& molecule, int atom, const char* label, Vec3 shift, int moveFlag) {
    const Vec3 position = asVectors(molecule.coords, molecule.nAtoms)[atom] + shift;
    setMmAtom(&molecule, atom + 1, molecule.atomicNumbers[atom], label, 0, &position.x, moveFlag);
}

/// Each text divides the buffer by 100 and sets the cycle limit anew, so both are stated again. One that is refused
/// has no effect on the ranges.
void giveKeywords(MmMolecule& molecule, Fields& fields) {
    const MmMolecule before = molecule;
    const std::string text = formatText("BUFFER=10 OPTCYCLE=%d", molecule.maxCycles) + std::string(fields.rest());
    const int32_t state = setMmKeys(&molecule, text.c_str());
    requireDocumented(state);
    if (state != QLMIN_SUCCESS) {
        molecule.keySettings = before.keySettings;
        molecule.nonbondedRanges = before.nonbondedRanges;
    }
    cleanHints(molecule.nAtoms, molecule.atomHints, molecule.atomLabels, molecule.labelWidth, molecule.hintTable,
               molecule.hintCount);
}

void relabelAtom(MmMolecule& molecule, Fields& fields) {
    const int atom = fields.atom(molecule.nAtoms);
    resetAtom(molecule, atom, fields.word().c_str(), {}, 0);
}

void moveAtom(MmMolecule& molecule, Fields& fields) {
    const int atom = fields.atom(molecule.nAtoms);
    resetAtom(molecule, atom, nullptr, fields.vector(), 0);
}

/// Gives an atom another element, or brings back one that "shorten" has taken off the end.
void replaceAtom(MmMolecule& molecule, Fields& fields) {
    const int atom = fields.atom(molecule.maxAtoms);
    setMmAtom(&molecule, atom + 1, fields.integer(), "", 0, &asVectors(molecule.coords, molecule.maxAtoms)[atom].x, 0);
}

void linkAtoms(MmMolecule& molecule, Fields& fields) {
    int i = 0, j = 0, type = 0;
    fields.read(i, j, type);
    setMmBond(&molecule, i, j, type);
}

/// Gives a run of atoms a move flag.
void holdAtoms(MmMolecule& molecule, Fields& fields) {
    const int first = fields.atom(molecule.nAtoms);
    const int last = std::min(first + fields.atom(molecule.nAtoms), molecule.nAtoms - 1);
    const int moveFlag = fields.integer();
    for (int atom = first; atom <= last; ++atom) resetAtom(molecule, atom, nullptr, {}, moveFlag);
}

/// Goal, type, force scale, and up to four atoms.
void addConstraint(MmMolecule& molecule, Fields& fields) {
    const double goal = fields.real();
    const int type = fields.integer();
    const double forceScale = fields.real();
    std::array<int, 4> ids{};
    for (int& id : ids) id = fields.rest().empty() ? 0 : fields.atom(molecule.nAtoms) + 1;
    setMmCons(&molecule, ids[0], ids[1], ids[2], ids[3], goal, type);
    molecule.constraints[molecule.nConstraints - 1].forceScale = forceScale;
}

void giveHint(MmMolecule& molecule, Fields& fields) {
    const int atom = fields.atom(molecule.nAtoms);
    addHint(atom, fields.word().data(), &molecule.hintTable, &molecule.hintCount, &molecule.hintCapacity,
            molecule.atomHints);
}

/// The request, and a coordinate with its change. The host's matrix is a diagonal one.
void evaluate(MmMolecule& molecule, Fields& fields) {
    const int32_t n = 3 * molecule.nAtoms;
    const int32_t request = fields.integer();
    std::vector<double> x(molecule.coords, molecule.coords + n), gradient(n), diagonal(n), energies(20);
    const int changed = fields.atom(n);
    x[changed] += fields.real();
    std::vector<int32_t> indices(n + 1);
    std::iota(indices.begin(), indices.end(), 1);
    int32_t status = 0;
    calceg_(&n, x.data(), energies.data(), gradient.data(), diagonal.data(), indices.data(), indices.data(), &request,
            &status, molecule.ffContext);
}

using Calls = std::map<std::string, void (*)(MmMolecule&, Fields&)>;

const Calls calls{
    {"keys", giveKeywords},
    {"hold", holdAtoms},
    {"constrain", addConstraint},
    {"hint", giveHint},
    {"evaluate", evaluate},
    {"hintcode", [](MmMolecule& m, Fields& f) { *std::next(m.atomHints, f.atom(m.nAtoms)) = f.integer(); }},
    {"label", relabelAtom},
    {"move", moveAtom},
    {"replace", replaceAtom},
    {"link", linkAtoms},
    {"shorten", [](MmMolecule& m, Fields& f) { m.nAtoms = 1 + f.atom(m.nAtoms); }},
    {"box", [](MmMolecule& m, Fields& f) { asVectors(m.boxSize, 1)[0] = f.vector(); }},
    {"shake", [](MmMolecule& m, Fields& f) { m.nShake = f.integer(); }},
    {"unconstrain", [](MmMolecule& m, Fields& /*f*/) { resetMmCons(&m, 0); }},
    {"forget", [](MmMolecule& m, Fields& /*f*/) { destroy_hold(&m); }},
    {"properties", [](MmMolecule& m, Fields& /*f*/) { exportProperties(m); }},
};

const Calls runs{
    {"run", [](MmMolecule& m, Fields& /*f*/) { runChecked(m); }},
    {"live", [](MmMolecule& m, Fields& /*f*/) { runChecked(m, QLMIN_RUN_LIVE_COORDS); }},
    {"dynamics", [](MmMolecule& m, Fields& f) { runDynamicsChecked(m, std::min(f.integer(), maxSteps)); }},
};

void makeCalls(MmMolecule& molecule, const std::vector<std::string>& script) {
    int nRuns = 0;
    for (const std::string& line : script) {
        Fields fields(line);
        const std::string command = fields.word();
        if (calls.contains(command)) calls.at(command)(molecule, fields);
        if (runs.contains(command) && ++nRuns <= maxRuns) runs.at(command)(molecule, fields);
    }
}

}  // namespace

std::string phrasebook() {
    std::string phrases = sampleMoleculeLines();
    for (const std::string& line : linesOf(test::sourceFile("fuzz/phrases/keywords.txt"))) {
        phrases += "keys " + line + '\n';
    }
    constexpr int commandWeight = 3;
    for (int k = 0; k < commandWeight; ++k) phrases += test::sourceFile("fuzz/phrases/molecule.txt");
    return phrases;
}

void tryInput(const std::string& input, const test::ScratchJob& job) {
    std::string text = input + "\nrun\nproperties";
    std::ranges::replace(text, ';', '\n');
    const std::vector<std::string> script = linesOf(text);
    const app::Record record = app::makeRecord(buildStructure(script), "", {maxConstraints, /*propertyArchive=*/true});
    requireDocumented(record.state);
    if (record.state != QLMIN_SUCCESS || record.molecule->nAtoms == 0) return;
    static const std::string charmmFile = test::sourceFile("examples/CHARMM.cvp");
    job.write("jobCHARMM.cvp", charmmFile);
    makeCalls(*record.molecule, script);
}

}  // namespace qlmin::fuzz
