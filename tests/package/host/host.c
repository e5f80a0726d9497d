/* The smallest useful host: optimises a distorted water molecule, whose MMFF94 minimum has no strain at all. */
#include <qlmin.h>
#include <stdio.h>

static void print(const char* text) { fputs(text, stdout); }

int main(void) {
    const int32_t elements[3] = {8, 1, 1};
    const double xyz[3][3] = {{0, 0, 0}, {1.1, 0, 0}, {0, 0.9, 0}};
    int32_t state = 0;

    MMSetOutputCB(print);
    MmMolecule* water = createMmMolecule(3, 0, "MMFF94 PURE OPT", &state);
    /* Atoms are numbered from 1 here, while the arrays count from 0. Each hydrogen is bonded to
       atom 1 as soon as it is set, so both ends of a bond exist by then. The first call that fails
       ends the loop, and the later steps are skipped. */
    for (int32_t i = 0; i < 3 && state == QLMIN_SUCCESS; ++i) {
        state = setMmAtom(water, i + 1, elements[i], "", 0, xyz[i], 0);
        if (i > 0 && state == QLMIN_SUCCESS) state = setMmBond(water, 1, i + 1, QLMIN_BOND_SINGLE);
    }
    if (state == QLMIN_SUCCESS) state = checkMmSanity(water);
    if (state == QLMIN_SUCCESS)
        state = startMmMinimize(water, QLMIN_RUN_PLAIN, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
    if (state == QLMIN_SUCCESS) state = finishMmMinimize(water);
    /* Read before the record is freed, since the energy is stored in it. */
    const double energy = state == QLMIN_SUCCESS ? water->finalEnergy : 0;
    freeMmMolecule(water);

    printf("state %d, energy %f kcal/mol\n", (int)state, energy);
    return state == QLMIN_SUCCESS && energy < 1e-4 ? 0 : 1;
}
