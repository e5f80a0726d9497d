/* Loads the library as an interpreter does, privately and by a relative path, and then changes directory. The library
 * must still find its parameters, and LAPACK must still find the library's error handler. */
#include <dlfcn.h>
#include <qlmin.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

typedef void Dgesv(const int* n, const int* nrhs, double* a, const int* lda, int* pivots, double* b, const int* ldb,
                   int* info);

static void* library;
static char lastMessage[128];

#define FIND(type, name) (__extension__(type*) dlsym(library, name))
#define CALL(routine) FIND(__typeof__(routine), #routine)

static void remember(const char* text) { snprintf(lastMessage, sizeof lastMessage, "%s", text); }

static int findsItsParameters(void) {
    const double xyz[2][3] = {{0, 0, 0}, {5, 0, 0}};
    int32_t state = 0;
    MmMolecule* salt = CALL(createMmMolecule)(2, 0, "MMFF94 PURE", &state);
    CALL(setMmAtom)(salt, 1, 11, "", 0, xyz[0], 0);
    CALL(setMmAtom)(salt, 2, 17, "", 0, xyz[1], 0);
    state = CALL(startMmMinimize)(salt, QLMIN_RUN_PLAIN, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
    CALL(freeMmMolecule)(salt);
    return state == QLMIN_SUCCESS;
}

static int hearsFromLapack(void) {
    const int badOrder = -1, one = 1;
    double number = 0;
    int pivot = 0, info = 0;
    FIND(Dgesv, "dgesv_")(&badOrder, &one, &number, &one, &pivot, &number, &one, &info);
    return strcmp(lastMessage, " ** On entry to DGESV parameter number 1 had an illegal value\n") == 0;
}

static int fail(const char* reason) {
    fprintf(stderr, "%s\nlast message: %s\n", reason, lastMessage);
    return 1;
}

/* LAPACK's own handler ends the process with status 0, so success is also said in words. */
int main(int argc, char** argv) {
    if (argc != 2) return fail("usage: loader LIBRARY");
    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) return fail(dlerror());
    if (chdir("/") != 0) return fail("cannot change directory");
    CALL(MMSetOutputCB)(remember);
    if (!findsItsParameters()) return fail("the run failed");
    if (!hearsFromLapack()) return fail("LAPACK did not call the handler");
    puts("all is well");
    return 0;
}
