// Writes the debug input files. They number the heavy atoms first, then the hydrogens, and leave out the dummies.
#include "host/archive/debug_inputs.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/replace_file.h"
#include "support/elements.h"
#include "support/messages.h"
#include "support/number_format.h"
#include "support/text.h"

namespace qlmin {
namespace {

using Atoms = std::span<const int>;

struct Renumbering {
    std::vector<int> atoms;   ///< in their new order
    std::vector<int> number;  ///< per atom, from 1; 0 for one that is left out
    std::size_t nHeavy = 0;
};

// Two passes give the heavy atoms the lowest numbers, so these stay the same whether or not the
// hydrogens are written. For H, C, a dummy and O, `atoms` becomes 1, 3, 0, `number` becomes 3, 1,
// 0, 2, and nHeavy is 2. The dummy keeps the 0 that the vector was filled with.
Renumbering renumber(const FFContext& ctx) {
    Renumbering map{.number = std::vector<int>(ctx.nAtoms)};
    const auto add = [&](int atom) {
        map.atoms.push_back(atom);
        map.number[atom] = static_cast<int>(map.atoms.size());
    };
    for (int atom = 0; atom < ctx.nAtoms; ++atom) {
        if (ctx.atomicNumbers[atom] > Element::H) add(atom);
    }
    map.nHeavy = map.atoms.size();
    for (int atom = 0; atom < ctx.nAtoms; ++atom) {
        if (ctx.atomicNumbers[atom] == Element::H) add(atom);
    }
    return map;
}

std::string atomLines(const FFContext& ctx, std::span<const Vec3> xyz, Atoms atoms) {
    const int width = std::min(ctx.molecule->labelWidth, 32) - 2;
    std::string lines;
    for (const int atom : atoms) {
        lines += formatText(" %3d   %14.7f %14.7f %14.7f      \"%s\"  \n", ctx.atomicNumbers[atom], xyz[atom].x,
                            xyz[atom].y, xyz[atom].z, abbreviateLabel(ctx.label(atom), width).data());
    }
    return lines;
}

/// With `shownType`, every bond is given that type in place of its own.
std::string bondLines(const FFContext& ctx, const Renumbering& map, Atoms atoms, std::optional<int> shownType = {}) {
    std::string lines;
    for (const int atom : atoms) {
        for (const Neighbour neighbour : ctx.bondTable.neighbours(atom)) {
            const int other = map.number[neighbour.atom];
            // Of the two ends of a bond, only the one with the higher new number writes it, which
            // keeps it from appearing twice. Hydrogens are numbered after all heavy atoms, so a
            // list of heavy atoms loses its bonds to hydrogen by the same test. Partners numbered
            // 0 are dummies.
            if (neighbour.type < BondType::Single || other == 0 || other >= map.number[atom]) continue;
            // A shown type of 0 is still a value and replaces the bond's own; only an empty
            // optional lets that through.
            lines += formatText(" %4d %4d    %d\n", map.number[atom], other, shownType.value_or(neighbour.type));
        }
    }
    return lines;
}

std::string typeLines(const AtomTyping& typing, Atoms atoms) {
    std::string lines;
    // Counting along the list gives the same numbers as the renumbering, because the caller passes
    // the heavy atoms, which come first there. Without type names the column stays blank.
    for (int number = 0; const int atom : atoms) {
        const char* name = typing.typeNames.empty() ? "" : typing.typeNames[atom].data();
        lines += formatText("%4d %10s   %3d\n", ++number, name, typing.atomTypes[atom]);
    }
    return lines;
}

bool writeInput(const char* fileName, const char* title, const std::string& atoms, const std::string& bonds) {
    return replaceFile(fileName, formatText("MMFF94 SOPT LONGVDW printcoords nosymtry\n%s\n0 1\n", title) + atoms +
                                     "ENDCART\nBONDS\n" + bonds + "ENDBONDS\n");
}

}  // namespace

void writeDebugInputs(const FFContext& ctx, std::span<const Vec3> xyz) {
    mmPutText("DEUBG: XTRA_INPUTS NOT fully IMPLEMENTED\n");
    const Renumbering map = renumber(ctx);
    // This is a view into `map`, which has to outlive it and keep its atoms unchanged.
    const Atoms heavy = Atoms(map.atoms).first(map.nHeavy);
    const std::string heavyLines = atomLines(ctx, xyz, heavy);
    // The files are written from left to right, and the first failure stops the rest, "types"
    // included. The three files without hydrogens share the same atom lines and differ in their
    // bonds: type 0 for all, single for all, or none.
    if (writeInput("input.all", "All Atoms", atomLines(ctx, xyz, map.atoms), bondLines(ctx, map, map.atoms)) &&
        writeInput("input.noH", "No Hydrogens", heavyLines, bondLines(ctx, map, heavy, 0)) &&
        writeInput("input.sing", "All bonds single", heavyLines, bondLines(ctx, map, heavy, BondType::Single)) &&
        writeInput("input.nbnd", "No Bonds", heavyLines, "")) {
        replaceFile("types", typeLines(ctx.typing, heavy));
    }
}

}  // namespace qlmin
