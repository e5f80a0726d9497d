/* QLMin: a molecular-mechanics engine that a host program loads and drives through these C functions.
 *
 * Units: angstrom, degree, kcal/mol, elementary charge, atomic mass unit, picosecond, kelvin.
 * Atom ids count from 1 unless a function says otherwise.
 * Every call runs to completion on the caller's thread, and one molecule runs at a time per process.
 * The library owns all the memory that it hands out.
 */
#ifndef QLMIN_H
#define QLMIN_H

#include <stdint.h>

#if defined(__GNUC__)
#define QLMIN_API __attribute__((visibility("default")))
#else
#define QLMIN_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Codes ---------------------------------------------------------------------------------------------------- */

/* What an operation returns. */
enum {
    QLMIN_UNSUPPORTED = -1,          /* run method that cannot be started or finished */
    QLMIN_SUCCESS = 0,               /* done; for an optimisation, converged or stopped on request */
    QLMIN_BAD_INPUT = 1,             /* bad argument, inconsistent keywords, or an energy that is not finite */
    QLMIN_NOT_CONVERGED = 2,         /* out of cycles, stalled, or constraints not met */
    QLMIN_BAD_KEYWORD = 4,           /* unknown keyword, bad value or bad combination of ranges */
    QLMIN_MISSING_PARAMETERS = 5,    /* estimates were needed, and none of EXTEND, DEFZERO, FMISSING allows them */
    QLMIN_SETUP_FAILED = 6,          /* parameter file, mass file or atom typing */
    QLMIN_OUT_OF_MEMORY = 12,        /* also a full bond table */
    QLMIN_ENERGY_TOO_HIGH = 13,      /* a THAW structure above INITIALE */
    QLMIN_HOST_ABORTED = 14,         /* the host's status word was 4 */
    QLMIN_METHOD_UNAVAILABLE = 16,   /* run method that is not carried out */
    QLMIN_FACTORISATION_FAILED = 111 /* reserved: the preconditioner's factorisation repairs every pivot */
};

/* MmMolecule.resultFlags. */
#define QLMIN_RESULT_STATE_MASK 0x7fffU          /* the state code of the last run */
#define QLMIN_RESULT_STOPPED 0x8000U             /* ended by MM_set_soft_kill */
#define QLMIN_RESULT_FAILED 0x10000U             /* the state is not 0 */
#define QLMIN_RESULT_SUCCEEDED 0x20000U          /* the state is 0 */
#define QLMIN_RESULT_SYMMETRY_BROKEN 0x8000000U  /* the gradient lacks the molecule's symmetry */
#define QLMIN_RESULT_SYMMETRY_OFF 0x10000000U    /* symmetry was turned off after problems */
#define QLMIN_RESULT_SYBYL_ESTIMATES 0x60000000U /* SYBYL ran with estimated parameters */

/* The keyword flags that a host has reason to touch. */
#define QLMIN_KEY_PROPERTY_ARCHIVE 0x80U /* keyFlags: set it to let doProps write the archive */
#define QLMIN_KEY2_DYNAMICS 0x8U         /* keyFlags2: DO_DYNAMICS was given */

/* Run methods of startMmMinimize. */
enum { QLMIN_RUN_PLAIN = 0, QLMIN_RUN_LIVE_COORDS = 6 };

/* Bond types. Codes below 0 are written by the atom typers. */
enum {
    QLMIN_BOND_LIGAND = 0, /* between a ligand point (atomic number 0) and one of the atoms that it stands for */
    QLMIN_BOND_SINGLE = 1,
    QLMIN_BOND_DOUBLE = 2,
    QLMIN_BOND_TRIPLE = 3,
    QLMIN_BOND_QUADRUPLE = 4,
    QLMIN_BOND_AROMATIC = 5
};

/* MmConstraint.consType. */
enum { QLMIN_CONS_DISTANCE = 1, QLMIN_CONS_ANGLE = 2, QLMIN_CONS_DIHEDRAL = 3, QLMIN_CONS_PLANAR = 4 };

/* ---- Records -------------------------------------------------------------------------------------------------- */

/* The force field of one molecule, built by its first run. */
typedef struct FFContext FFContext;

/* The numeric keyword values. */
typedef struct KeySettings {
    double tolB;           /* TOLB: distance tolerance */
    double tolE;           /* TOLE: energy tolerance; 0 derives it from tolB */
    double tolG;           /* TOLG: gradient tolerance; 0 derives it from tolB */
    double tolSym;         /* TOLSYM: symmetry tolerance; negative searches a higher point group first */
    int32_t defaultCycles; /* cycle limit without a cycle keyword */
    int32_t extraCycles;   /* cycles added to the budget of a later stage */
    int32_t maintainD0;    /* MAINTAIND0: keep the angles at centres of unknown geometry */
    int32_t Mtype;         /* which pairs enter the sparse Hessian: 6 up to near, 7 up to mid */
    int32_t pcgLevel;      /* highest pair class in the preconditioner; from 1,000 atoms on, outside THAW, at most 3,
                              the pairs of the valence terms */
    int32_t maxSymAtoms;   /* MAXSYMATOMS: more atoms turn symmetry off */
    double touch;          /* this and the next nine: see NonbondedRanges */
    double near;
    double far;
    double buffer; /* percent until keywords have been read, a fraction afterwards */
    double vdw;
    double vdw2;
    double farElect;
    double farElect2;
    double gridStep;
    double gridAlpha;
    double aromOopSum;     /* AROMOOPSUM: planarity tolerance of the aromaticity test */
    int32_t printInterval; /* PRINT: iterations between cycle lines and progress reports */
    double initialE;       /* INITIALE: energy ceiling of a partly minimised THAW structure */
    double dynStep;        /* DYN_STEP */
    double dynTemp;        /* DYN_TEMP: held for the host */
    int32_t berendsen;     /* BERENDSEN: thermostat on */
    double wallSigma;      /* WALL_SIGMA: held for the host */
    double wallEps;        /* WALL_EPS: held for the host */
    double tsoptValue;     /* TSOPT: held for the host */
    int32_t reservedInt;   /* the library's own */
    int32_t thawCount;     /* THAW=n: temporary constraints at the end of the list */
} KeySettings;

/* The validated distance ranges of the non-bonded terms. */
typedef struct NonbondedRanges {
    double touch;     /* end of the touch class, in units of a pair's van der Waals minimum distance */
    double near;      /* end of the near class */
    double far;       /* beginning of the far class */
    double buffer;    /* hysteresis of the class bounds, a fraction */
    double vdw;       /* van der Waals switching: start */
    double vdw2;      /* van der Waals switching: cutoff */
    double farElect;  /* charge smoothing: start */
    double farElect2; /* charge smoothing: cutoff */
    double gridStep;  /* cell size of the sorted atom grid */
    double gridAlpha; /* how far apart, in node radii, multipole nodes must be */
} NonbondedRanges;

typedef struct MmConstraint {
    int32_t consType;     /* QLMIN_CONS_... */
    int32_t consAtoms[4]; /* atom ids, 0 for none */
    double goal;          /* distance or angle */
    double forceScale;    /* positive: the force constant; else the kind's own constant times (1 - forceScale) */
} MmConstraint;

/* One molecule. The host may read and write its fields; their order and widths are fixed. */
typedef struct MmMolecule {
    int32_t maxAtoms;
    int32_t nAtoms;       /* highest atom id set */
    int32_t nBondEntries; /* optional: twice the number of bonds; 0 lets the library count */
    int32_t netCharge;    /* sum of the formal charges, written at set-up */
    uint32_t keyFlags;
    uint32_t keyFlags2;
    int32_t needsSetup; /* 1: the next run builds a new ffContext */
    int32_t maxCycles;  /* 0: a single point */
    int32_t nShake;     /* dynamics hold this many leading constraints by SHAKE; -1 for none */
    int32_t* shakePairs;
    double* shakeDistances;
    KeySettings keySettings;
    NonbondedRanges nonbondedRanges;
    char reserved1[8];
    int32_t* atomicNumbers; /* 0 is a dummy atom */
    int32_t* atomHints;     /* see addHint */
    void* reserved2;
    char* atomLabels; /* labelWidth bytes per atom */
    int32_t labelWidth;
    double* coords; /* x, y, z per atom, in the working frame; a run updates them */
    int32_t* bondTable;
    int32_t bondTableSize;
    int32_t nConstraints;
    int32_t maxConstraints;
    int32_t nThawConstraints;
    MmConstraint* constraints;
    int32_t* movable; /* under PARTIAL: 1 free, 0 frozen, else the number of a rigid group */
    double* symCoords;
    double* symOps;     /* symGroupOrder row-major 3 x 3 matrices */
    int32_t* symImages; /* per atom 48 ids: its image under each operation */
    int32_t* uniqueAtoms;
    int32_t* symAtomMap;
    char pointGroup[4];
    int32_t reserved3;
    int32_t symAxisOrder;
    int32_t symGroupOrder;
    int32_t uniqueAtomCount;
    int32_t symDof;
    uint32_t resultFlags; /* QLMIN_RESULT_... */
    int32_t printLevel;
    int32_t cyclesUsed; /* iterations so far; in dynamics, steps */
    double finalEnergy;
    double finalGradNorm;
    double reserved4;
    /* 3n x 3n after FREQ or FREQ_APPROX, n being nAtoms at that run. It keeps that size when setMmAtom adds atoms,
     * until the next run drops it: size it by the atoms of the run that made it, not by nAtoms. */
    double* hessian;
    double boxSize[3];
    double dynTime;
    double dynEnergy0;
    int32_t runMethod;
    double* liveCoords; /* refreshed at every progress point under QLMIN_RUN_LIVE_COORDS */
    double progressEnergy;
    double progressGradNorm;
    int32_t progressIteration;
    int32_t hostStatus;
    char* hintTable; /* 32 bytes per entry */
    int32_t hintCount;
    int32_t hintCapacity;
    FFContext* ffContext;
    double orientation[9]; /* row-major; orientation x + translation takes x back to the input frame */
    double translation[3];
    int32_t createStatus;
} MmMolecule;

/* ---- Callbacks ------------------------------------------------------------------------------------------------ */

typedef void (*MmOutputCallback)(const char* text);
typedef int32_t (*MmExitCallback)(int32_t code);
typedef void (*MmProgressCallback)(double* liveCoords, double* energy, double* gradNorm, int32_t* iteration);
typedef void (*MmGiveUpTimeCallback)(void);

/* Sets the receiver of all text, which comes in lines and fragments of lines. Without one, text is dropped. */
QLMIN_API MmOutputCallback MMSetOutputCB(MmOutputCallback callback);
/* 1 when an output callback is set, else 0. */
QLMIN_API int32_t isMMOutputSet(void);
/* Sets the function that hears, with code 12, of a pair list that cannot grow. If it returns, the run ends with 12. */
QLMIN_API MmExitCallback MMSetExitCB(MmExitCallback callback);
/* Sets the function that is called after the first evaluation, every PRINT iterations and at the end of a stage. */
QLMIN_API MmProgressCallback MM_SetMinimizeCB(MmProgressCallback callback);
/* Stores a callback that the library never calls. */
QLMIN_API MmGiveUpTimeCallback MM_SetGiveuptimeCB(MmGiveUpTimeCallback callback);

/* ---- Describing a molecule ------------------------------------------------------------------------------------ */

/* Makes a record with room for maxAtoms atoms and, when the keywords hold CONSTRAIN or THAW, maxConstraints
 * constraints. Free it whatever the status; it is null only when the record itself could not be allocated. */
QLMIN_API MmMolecule* createMmMolecule(int32_t maxAtoms, int32_t maxConstraints, const char* keywords, int32_t* status);
/* Zeroes a record and loads the default settings; createMmMolecule does this. */
QLMIN_API MmMolecule* init_FF(MmMolecule* molecule);
/* Sets one atom. An empty label gives a default one. moveFlag 0 changes nothing, 1 freezes the atom and any other
 * value puts it in that rigid group. An id above nAtoms raises nAtoms but not the size of hessian. */
QLMIN_API int32_t setMmAtom(MmMolecule* molecule, int32_t id, int32_t atomicNumber, const char* label, int32_t ignored,
                            const double* xyz, int32_t moveFlag);
/* Adds a bond, or changes its type. After such a change, or that of an element, the next run sets up afresh.
 * A set-up may add and retype bonds in bondTable, but the next one starts again from those that the host gave. */
QLMIN_API int32_t setMmBond(MmMolecule* molecule, int32_t i, int32_t j, int32_t bondType);
/* Sets the number of constraints in use (0 before refilling the list) and returns it. */
QLMIN_API int32_t resetMmCons(MmMolecule* molecule, int32_t count);
/* Appends a constraint on the atoms a to d (0 for unused ones); type 0 takes the kind from them. Always returns 1. */
QLMIN_API int32_t setMmCons(MmMolecule* molecule, int32_t a, int32_t b, int32_t c, int32_t d, double goal,
                            int32_t type);
/* Reads further keywords, FFHINT= among them, and sets the cycle limit from them or from the capacity. */
QLMIN_API int32_t setMmKeys(MmMolecule* molecule, const char* keywords);
/* Checks a filled record and makes its keywords consistent. Start a run only on 0. */
QLMIN_API int32_t checkMmSanity(MmMolecule* molecule);
/* Drops the force field, the symmetry arrays and the Hessian; the next run sets up afresh. */
QLMIN_API void destroy_hold(MmMolecule* molecule);
/* Frees the record and all that it points to. Null is allowed. */
QLMIN_API void freeMmMolecule(MmMolecule* molecule);
/* Writes a default label, such as C12, and returns its length. */
QLMIN_API int32_t load_old_fashion_label1(char* buffer, int32_t atomicNumber, int32_t id);
/* Writes the default label of atom i + 1 into row i of a table of n rows of rowWidth characters, each cut to fit
 * and terminated; the run makes its labels so when the host gave none. */
QLMIN_API void makeDefaultLabels(char* buffer, int32_t rowWidth, int32_t n, const int32_t* atomicNumbers);

/* ---- Running -------------------------------------------------------------------------------------------------- */

/* Runs the calculation that the keywords ask for and returns its state. Each out-argument may be null; the others
 * receive addresses inside the record. */
QLMIN_API int32_t startMmMinimize(MmMolecule* molecule, int32_t runMethod, int32_t** iteration, int32_t** hostStatus,
                                  double** energy, double** gradNorm, double** coords, double** orientation,
                                  double** hessian);
/* Ends a run: 0 after QLMIN_RUN_PLAIN, -1 after QLMIN_RUN_LIVE_COORDS. */
QLMIN_API int32_t finishMmMinimize(MmMolecule* molecule);
/* The first half of startMmMinimize: records the run method and applies mmSanityCheck. */
QLMIN_API int32_t MM_init_shared(int32_t runMethod, MmMolecule* molecule, void* ignored);
/* The second half of startMmMinimize: the run itself. */
QLMIN_API int32_t doMinimize(MmMolecule* molecule);
/* Asks the running optimisation to stop after its current iteration (0 withdraws). Safe in a signal handler. */
QLMIN_API void MM_set_soft_kill(int32_t flag);

/* Evaluates a molecule's force field after a run. x and gradient hold its n variables; after a NOSYMTRY single point
 * those are the Cartesian coordinates of the atoms in order, less the ligand points (dummy atoms) without a force
 * constant, which follow the centre of their atoms: ferrocene's 23 atoms give 63 variables, not 69. Any other n is
 * reported, and the missing variables keep their last values. energies receives 20 components, the total first. The low
 * four bits of *request are the derivative level (0 energy, 1 gradient, 2 second derivatives, 3 also copied into the
 * 1-based compressed rows values, IA, JA); add 0x10 after large moves, to re-classify the non-bonded pairs. */
QLMIN_API void calceg_(const int32_t* n, const double* x, double* energies, double* gradient, double* values,
                       const int32_t* IA, const int32_t* JA, const int32_t* request, int32_t* status,
                       FFContext* context);

/* ---- Dynamics ------------------------------------------------------------------------------------------------- */

/* Prepares a dynamics run in the host's arrays (3n, 3n, n and n doubles). */
QLMIN_API int32_t SetUp_FF(MmMolecule* molecule, double* velocities, double* gradient, double* masses,
                           double* inverseMasses, double temperature, double boxX, double boxY, double boxZ);
/* Advances one velocity-Verlet step. When SHAKE fails, this prints why and ENDS THE PROCESS with status 1. */
QLMIN_API int32_t doDynamics1(MmMolecule* molecule, double* velocities, double* gradient, double* masses,
                              double* inverseMasses, double temperature, double boxX, double boxY, double boxZ);
/* Says that it is not implemented and returns 1; step with doDynamics1. */
QLMIN_API int32_t doDynamics(MmMolecule* molecule);

/* ---- Properties ----------------------------------------------------------------------------------------------- */

/* Gives each atom a code for its local stereochemistry, so that isomers can be told apart. bondTable is a molecule's
 * or one from mallocBondTable. Returns 0. */
QLMIN_API int32_t fingerPrintIsomer(int32_t nAtoms, const int32_t* bondTable, const int32_t* atomicNumbers,
                                    const double* coords, int32_t* codes);
/* Merges the results of a run into the job's property archive, if QLMIN_KEY_PROPERTY_ARCHIVE was set for that run.
 * codes may be null. Returns 0, 6 when the archive could not be read or written, or 12; the results are then not
 * saved. */
QLMIN_API int32_t doProps(FFContext* context, const double* coords, const int32_t* codes);

/* ---- Keywords and typing hints -------------------------------------------------------------------------------- */

/* Parses keywords into the given fields. *cycles changes only with a cycle keyword; the hint arguments may be null. */
QLMIN_API int32_t readKeys(const char* text, KeySettings* settings, uint32_t* keyFlags, uint32_t* keyFlags2,
                           NonbondedRanges* ranges, double* initialE, int32_t* cycles, char** hintTable,
                           int32_t* hintCount, int32_t* hintCapacity);
/* Parses keywords into a molecule, as createMmMolecule does. */
QLMIN_API int32_t initKeys(const char* text, MmMolecule* molecule);
/* Makes the keyword flags of a filled molecule consistent. */
QLMIN_API int32_t mmSanityCheck(MmMolecule* molecule);
/* Gives an atom (counted from 0) a type number or a type name; with atom -1 it only stores the text, for cleanHints.
 * Quotes around the text are removed in place. */
QLMIN_API int32_t addHint(int32_t atom, char* text, char** table, int32_t* count, int32_t* capacity,
                          int32_t* atomHints);
/* Entry k (from 0) of a hint table, or null. */
QLMIN_API char* getHintStr(int32_t k, char* table);
/* Attaches the stored hints of the form label~~hint to the atoms with those labels. */
QLMIN_API void cleanHints(int32_t nAtoms, int32_t* atomHints, const char* labels, int32_t labelWidth, char* table,
                          int32_t count);

/* ---- Bond tables ---------------------------------------------------------------------------------------------- */

/* Makes an empty table with at least 4 slots per row; growth above 1 makes room for atoms with more bonds. Free it
 * with freeBondTable, which alone knows where the block begins. */
QLMIN_API int32_t* mallocBondTable(int32_t nAtoms, int32_t slotsPerRow, float growth);
/* Frees a table. Null is allowed. */
QLMIN_API void freeBondTable(int32_t* table);
/* Stores a bond in the rows of both atoms, or in neither. */
QLMIN_API int32_t ADD_BONDTYPE(int32_t* table, const int32_t* i, const int32_t* j, const int32_t* type);
/* The type of the bond between two atoms counted from 0; 0 for none. */
QLMIN_API int32_t isConnc(const int32_t* table, int32_t i, int32_t j);
/* Lists an atom's neighbours in an array of 30; returns 12 when it has more. */
QLMIN_API int32_t connected_atoms_(const int32_t* table, const int32_t* atom, int32_t* count, int32_t* list);

/* ---- Housekeeping --------------------------------------------------------------------------------------------- */

/* Drops the cached MMFF94 parameters; the next set-up reads the file again. */
QLMIN_API void freeFmercks(void);
/* Adds to the total of bytes ever allocated, and returns its argument. */
QLMIN_API int32_t addAllocR(int32_t bytes);
/* Writes that total, such as "  1.50 Kb", into a buffer of at least 16 bytes and returns the length. */
QLMIN_API int32_t fprintMallocRSize(char* buffer);
/* 1 for the elements that the typing rules treat as metals, else 0. */
QLMIN_API int32_t isMetal(int32_t atomicNumber);

#ifdef __cplusplus
}
#endif

#endif /* QLMIN_H */
