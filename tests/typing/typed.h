// Molecules sketched in a line, and typed without the rest of a run.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "common/fixtures.h"
#include "forcefield/set_up.h"
#include "typing/typers.h"

namespace qlmin::test {

/// The atoms lie on a helix, where no three are in line.
inline Structure sketch(const std::vector<int>& elements, std::vector<app::Bond> bonds = {}) {
    Structure structure{.bonds = std::move(bonds)};
    for (double turn = 0; const int element : elements) {
        structure.atoms.push_back({element, {std::cos(turn), std::sin(turn), 0.4 * turn}});
        turn += 1.3;
    }
    return structure;
}

/// Atom 0 at the origin, singly bonded to an atom at each of the positions.
inline Structure star(int centre, int ligand, const std::vector<Vec3>& positions) {
    Structure structure{.atoms = {{centre}}};
    for (const Vec3 position : positions) {
        structure.bonds.push_back({0, static_cast<int>(structure.atoms.size())});
        structure.atoms.push_back({ligand, {position.x, position.y, position.z}});
    }
    return structure;
}

class Typed {
public:
    explicit Typed(const Structure& structure, const std::string& keywords = "") : record_(structure, keywords) {}

    /// With the installed parameter file.
    State mmff() { return setUpMerck(freshContext(), record_.coordinates()).state; }
    /// With other rows in place of the file's.
    TypingResult mmff(const FileRules& rules) {
        Typed(molecule("methane")).mmff();
        return xtomerck(freshContext(), rules, record_.coordinates());
    }
    TypingResult sybyl() { return xtosybyl(freshContext(), record_.coordinates()); }
    TypingResult charmm(const FileRules& rules = {RuleSet::Charmm}) { return xtocharmm(freshContext(), rules); }

    void hint(int atom, std::string text) {
        addHint(atom, text.data(), &record_->hintTable, &record_->hintCount, &record_->hintCapacity,
                record_->atomHints);
    }

    MmMolecule* operator->() const { return record_.get(); }
    FFContext& context() const { return record_.context(); }
    int type(int atom) const { return context().typing.atomTypes[atom]; }
    std::string symbol(int atom) const { return context().typing.typeNames[atom].data(); }
    const CountedVector<double>& charges() const { return context().typing.formalCharges; }
    int bondType(int i, int j) const { return context().bondTable.getBondType(i, j); }

    FFContext& freshContext() {
        FFContext& ctx = createFFContext(*record_.get());
        ctx.bondCapacity = 4 * ctx.nAtoms;
        resetForceField(ctx);
        return ctx;
    }

private:
    TestMolecule record_;
};

}  // namespace qlmin::test
