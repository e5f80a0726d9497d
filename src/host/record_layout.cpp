// Hosts are compiled against these offsets, or declare them in another language; none may ever move.
#include <cstddef>

#include "qlmin.h"

#ifdef __LP64__

// The numbers hold where pointers take 8 bytes. The size is tested beside the offsets because a
// member added at the end moves no other: one more int after `thawCount` would end at 220 and
// round the size up to 224.
static_assert(sizeof(KeySettings) == 216);
static_assert(offsetof(KeySettings, tolB) == 0);
static_assert(offsetof(KeySettings, tolE) == 8);
static_assert(offsetof(KeySettings, tolG) == 16);
static_assert(offsetof(KeySettings, tolSym) == 24);
static_assert(offsetof(KeySettings, defaultCycles) == 32);
static_assert(offsetof(KeySettings, extraCycles) == 36);
static_assert(offsetof(KeySettings, maintainD0) == 40);
static_assert(offsetof(KeySettings, Mtype) == 44);
static_assert(offsetof(KeySettings, pcgLevel) == 48);
static_assert(offsetof(KeySettings, maxSymAtoms) == 52);
static_assert(offsetof(KeySettings, touch) == 56);
static_assert(offsetof(KeySettings, near) == 64);
static_assert(offsetof(KeySettings, far) == 72);
static_assert(offsetof(KeySettings, buffer) == 80);
static_assert(offsetof(KeySettings, vdw) == 88);
static_assert(offsetof(KeySettings, vdw2) == 96);
static_assert(offsetof(KeySettings, farElect) == 104);
static_assert(offsetof(KeySettings, farElect2) == 112);
static_assert(offsetof(KeySettings, gridStep) == 120);
static_assert(offsetof(KeySettings, gridAlpha) == 128);
static_assert(offsetof(KeySettings, aromOopSum) == 136);
static_assert(offsetof(KeySettings, printInterval) == 144);
static_assert(offsetof(KeySettings, initialE) == 152);
static_assert(offsetof(KeySettings, dynStep) == 160);
static_assert(offsetof(KeySettings, dynTemp) == 168);
static_assert(offsetof(KeySettings, berendsen) == 176);
static_assert(offsetof(KeySettings, wallSigma) == 184);
static_assert(offsetof(KeySettings, wallEps) == 192);
static_assert(offsetof(KeySettings, tsoptValue) == 200);
// Keeps its place even if nothing reads it. Without it `thawCount` would slide to 208, while
// padding would still bring the size to 216, so the size test alone would miss the change.
static_assert(offsetof(KeySettings, reservedInt) == 208);
static_assert(offsetof(KeySettings, thawCount) == 212);

// Ten values of 8 bytes, in the same order as in KeySettings, where each lies 56 bytes further on.
// The two still cannot stand in for each other, since `buffer` is a percentage there and goes into
// these ranges as a fraction.
static_assert(sizeof(NonbondedRanges) == 80);
static_assert(offsetof(NonbondedRanges, touch) == 0);
static_assert(offsetof(NonbondedRanges, near) == 8);
static_assert(offsetof(NonbondedRanges, far) == 16);
static_assert(offsetof(NonbondedRanges, buffer) == 24);
static_assert(offsetof(NonbondedRanges, vdw) == 32);
static_assert(offsetof(NonbondedRanges, vdw2) == 40);
static_assert(offsetof(NonbondedRanges, farElect) == 48);
static_assert(offsetof(NonbondedRanges, farElect2) == 56);
static_assert(offsetof(NonbondedRanges, gridStep) == 64);
static_assert(offsetof(NonbondedRanges, gridAlpha) == 72);

// Also the stride of the constraint list, which a host may build itself: constraint k starts at
// byte 40 * k, so a change in size would misplace every one after the first.
static_assert(sizeof(MmConstraint) == 40);
static_assert(offsetof(MmConstraint, consType) == 0);
static_assert(offsetof(MmConstraint, consAtoms) == 4);
static_assert(offsetof(MmConstraint, goal) == 24);
static_assert(offsetof(MmConstraint, forceScale) == 32);

static_assert(sizeof(MmMolecule) == 768);
static_assert(offsetof(MmMolecule, maxAtoms) == 0);
static_assert(offsetof(MmMolecule, nAtoms) == 4);
static_assert(offsetof(MmMolecule, nBondEntries) == 8);
static_assert(offsetof(MmMolecule, netCharge) == 12);
static_assert(offsetof(MmMolecule, keyFlags) == 16);
static_assert(offsetof(MmMolecule, keyFlags2) == 20);
// The setters raise this flag themselves, for example setMmAtom on a new element. A host that
// writes to the arrays directly goes past them, so it needs this offset to raise the flag on its
// own.
static_assert(offsetof(MmMolecule, needsSetup) == 24);
static_assert(offsetof(MmMolecule, maxCycles) == 28);
static_assert(offsetof(MmMolecule, nShake) == 32);
static_assert(offsetof(MmMolecule, shakePairs) == 40);
static_assert(offsetof(MmMolecule, shakeDistances) == 48);
// The settings lie inside the record, not behind a pointer, so their size is part of its layout:
// 56 + 216 = 272 is where the ranges start, and 272 + 80 = 352 is where `reserved1` starts. Any
// growth of either structure moves everything that follows.
static_assert(offsetof(MmMolecule, keySettings) == 56);
static_assert(offsetof(MmMolecule, nonbondedRanges) == 272);
// Dropping this member would pull `atomicNumbers` down to 352 and shift the pointers after it, so
// it stays as a placeholder.
static_assert(offsetof(MmMolecule, reserved1) == 352);
static_assert(offsetof(MmMolecule, atomicNumbers) == 360);
static_assert(offsetof(MmMolecule, atomHints) == 368);
static_assert(offsetof(MmMolecule, reserved2) == 376);
static_assert(offsetof(MmMolecule, atomLabels) == 384);
static_assert(offsetof(MmMolecule, labelWidth) == 392);
static_assert(offsetof(MmMolecule, coords) == 400);
static_assert(offsetof(MmMolecule, bondTable) == 408);
static_assert(offsetof(MmMolecule, bondTableSize) == 416);
// These counts and the pointer at 432 are what a host sets to hang its own list on the record.
// hasSoundConstraints then accepts a `maxConstraints` of 0.
static_assert(offsetof(MmMolecule, nConstraints) == 420);
static_assert(offsetof(MmMolecule, maxConstraints) == 424);
static_assert(offsetof(MmMolecule, nThawConstraints) == 428);
static_assert(offsetof(MmMolecule, constraints) == 432);
static_assert(offsetof(MmMolecule, movable) == 440);
static_assert(offsetof(MmMolecule, symCoords) == 448);
static_assert(offsetof(MmMolecule, symOps) == 456);
static_assert(offsetof(MmMolecule, symImages) == 464);
static_assert(offsetof(MmMolecule, uniqueAtoms) == 472);
static_assert(offsetof(MmMolecule, symAtomMap) == 480);
static_assert(offsetof(MmMolecule, pointGroup) == 488);
static_assert(offsetof(MmMolecule, reserved3) == 492);
static_assert(offsetof(MmMolecule, symAxisOrder) == 496);
static_assert(offsetof(MmMolecule, symGroupOrder) == 500);
static_assert(offsetof(MmMolecule, uniqueAtomCount) == 504);
static_assert(offsetof(MmMolecule, symDof) == 508);
static_assert(offsetof(MmMolecule, resultFlags) == 512);
static_assert(offsetof(MmMolecule, printLevel) == 516);
static_assert(offsetof(MmMolecule, cyclesUsed) == 520);
static_assert(offsetof(MmMolecule, finalEnergy) == 528);
static_assert(offsetof(MmMolecule, finalGradNorm) == 536);
static_assert(offsetof(MmMolecule, reserved4) == 544);
// computeFrequencies leaves its result behind this pointer, and the next run writes into the same
// buffer if the pointer is still set.
static_assert(offsetof(MmMolecule, hessian) == 552);
static_assert(offsetof(MmMolecule, boxSize) == 560);
static_assert(offsetof(MmMolecule, dynTime) == 584);
static_assert(offsetof(MmMolecule, dynEnergy0) == 592);
static_assert(offsetof(MmMolecule, runMethod) == 600);
static_assert(offsetof(MmMolecule, liveCoords) == 608);
static_assert(offsetof(MmMolecule, progressEnergy) == 616);
static_assert(offsetof(MmMolecule, progressGradNorm) == 624);
static_assert(offsetof(MmMolecule, progressIteration) == 632);
static_assert(offsetof(MmMolecule, hostStatus) == 636);
// The table, its count and its capacity describe one list and are handed to the keyword reader
// together, so a host must not change one of them alone.
static_assert(offsetof(MmMolecule, hintTable) == 640);
static_assert(offsetof(MmMolecule, hintCount) == 648);
static_assert(offsetof(MmMolecule, hintCapacity) == 652);
static_assert(offsetof(MmMolecule, ffContext) == 656);
// Nine doubles fill the 72 bytes up to `translation`. The ones that init_FF writes on the diagonal
// stand at 664, 696 and 728.
static_assert(offsetof(MmMolecule, orientation) == 664);
static_assert(offsetof(MmMolecule, translation) == 736);
// A host can read the outcome of creation here even if it passed no `status`.
static_assert(offsetof(MmMolecule, createStatus) == 760);

#endif
