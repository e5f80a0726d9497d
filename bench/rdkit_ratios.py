"""How much processor time RDKit's MMFF94 takes for the work of the README's speed table, over QLMin's.

usage: rdkit_ratios.py BUILD_DIR [setup evaluate optimise large protein]

RDKit serves as a stopwatch and a referee only: the project does not depend on it, and rdkit_ratios.sh runs this file
only where it can be imported. The molecules are the validation files of the README's accuracy table, read from
QLMIN_VALIDATION_DIR. Both sides run in this one process, one after the other, each with its own default settings
unless a row says otherwise. A ratio above 1 is in QLMin's favour.
"""
import ctypes
import os
import re
import statistics
import sys
import time
from pathlib import Path

from rdkit import Chem
from rdkit.Chem import AllChem

ROOT = Path(__file__).resolve().parent.parent
SCALARS = {"int32_t": ctypes.c_int32, "uint32_t": ctypes.c_uint32, "double": ctypes.c_double, "char": ctypes.c_char}


def record_types(header):
    """The records of qlmin.h as ctypes structures, read from the header itself so that the two cannot drift apart."""
    text = re.sub(r"/\*.*?\*/", "", header.read_text(), flags=re.S)
    types = {}
    for name in ("KeySettings", "NonbondedRanges", "MmMolecule"):
        body = re.search(r"typedef struct %s \{(.*?)\} %s;" % (name, name), text, re.S).group(1)
        fields = []
        for declaration in filter(None, (part.strip() for part in body.split(";"))):
            kind, stars, field, count = re.fullmatch(r"(\w+)\s*(\**)\s*(\w+)(?:\[(\d+)\])?", declaration).groups()
            ctype = ctypes.c_void_p if stars else types.get(kind) or SCALARS[kind]
            fields.append((field, ctype * int(count) if count else ctype))
        types[name] = type(name, (ctypes.Structure,), {"_fields_": fields})
    return types


class Library:
    def __init__(self, build_dir):
        self.dll = ctypes.CDLL(str(Path(build_dir) / "lib" / "libQLMin.so"))
        record = ctypes.POINTER(record_types(ROOT / "include" / "qlmin.h")["MmMolecule"])
        self.dll.createMmMolecule.restype = record
        self.dll.createMmMolecule.argtypes = [ctypes.c_int32, ctypes.c_int32, ctypes.c_char_p, ctypes.c_void_p]
        self.dll.setMmAtom.argtypes = [record, ctypes.c_int32, ctypes.c_int32, ctypes.c_char_p, ctypes.c_int32,
                                       ctypes.c_void_p, ctypes.c_int32]
        self.dll.setMmBond.argtypes = [record, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32]
        self.dll.calceg_.argtypes = [ctypes.c_void_p] * 10
        self.dll.freeMmMolecule.argtypes = [record]


class Record:
    """One molecule, described to QLMin atom by atom and bond by bond as the file gives them."""

    AROMATIC = 5

    def __init__(self, library, mol, keywords):
        self.dll, self.size = library.dll, mol.GetNumAtoms()
        status = ctypes.c_int32()
        self.handle = self.dll.createMmMolecule(self.size, 0, keywords.encode(), ctypes.byref(status))
        for atom, xyz in zip(mol.GetAtoms(), mol.GetConformer().GetPositions()):
            place = (ctypes.c_double * 3)(*xyz)
            self.dll.setMmAtom(self.handle, atom.GetIdx() + 1, atom.GetAtomicNum(), b"", 0, place, 0)
        for bond in mol.GetBonds():
            order = self.AROMATIC if bond.GetIsAromatic() else int(bond.GetBondTypeAsDouble())
            self.dll.setMmBond(self.handle, bond.GetBeginAtomIdx() + 1, bond.GetEndAtomIdx() + 1, order)

    def __del__(self):
        self.dll.freeMmMolecule(self.handle)

    def run(self):
        """The state of a checked run, 0 on success."""
        return self.dll.checkMmSanity(self.handle) or self.dll.startMmMinimize(self.handle, 0, *[None] * 7)

    @property
    def energy(self):
        return self.handle.contents.finalEnergy

    def gradient_call(self):
        """After a single point without symmetry: a call that evaluates energy and gradient at the run's coordinates.

        Such a run makes every atom a variable, so the Cartesian coordinates are the variables (for molecules without
        ligand points, which these files do not have)."""
        molecule = self.handle.contents
        words = (ctypes.c_int32 * 3)(3 * self.size, 1, 0)  # variable count, request (energy and gradient), status
        x = (ctypes.c_double * (3 * self.size)).from_address(molecule.coords)
        energies, gradient = (ctypes.c_double * 20)(), (ctypes.c_double * (3 * self.size))()
        arguments = [ctypes.addressof(words), x, energies, gradient, None, None, None,
                     ctypes.addressof(words) + 4, ctypes.addressof(words) + 8, molecule.ffContext]
        return lambda: self.dll.calceg_(*arguments)


def molecules(name):
    """QLMin's reading (bond orders as written) and RDKit's (sanitised, for its typing) of one validation file."""
    path = Path(os.environ.get("QLMIN_VALIDATION_DIR", "")) / name
    if not path.is_file():
        sys.exit(f"{path}: not found; set QLMIN_VALIDATION_DIR to the folder of the validation files")
    raw = list(Chem.SDMolSupplier(str(path), removeHs=False, sanitize=False))
    return raw, list(Chem.SDMolSupplier(str(path), removeHs=False))


def rdkit_field(mol):
    # No cut-off, and no pair left out for being in another fragment.
    return AllChem.MMFFGetMoleculeForceField(mol, AllChem.MMFFGetMoleculeProperties(mol), 1e3, -1, False)


def cpu_seconds(work):
    start = time.process_time()
    work()
    return time.process_time() - start


def check_same_work(records, rdkit_energies, tolerance, statistic=max):
    gap = statistic([abs(record.energy - energy) for record, energy in zip(records, rdkit_energies)])
    if gap > tolerance:
        sys.exit(f"the two sides did different work: their energies differ by {gap:.3f} kcal/mol ({statistic.__name__})")


def setup(library):
    """Typing, parameters and one energy, for 61 molecules of about 40 atoms."""
    raw, sanitised = molecules("druglike.sdf")
    Record(library, raw[0], "MMFF94").run()  # the parameter file is read once per process
    records = [Record(library, mol, "MMFF94 NOSYMTRY") for mol in raw]
    ours = cpu_seconds(lambda: [record.run() for record in records])
    energies = []
    theirs = cpu_seconds(lambda: energies.extend(rdkit_field(mol).CalcEnergy() for mol in sanitised))
    check_same_work(records, energies, 0.5)  # the van der Waals cut-off of QLMin's default
    return ours, theirs


def evaluate(library, repeats=200):
    """Energy and gradient without a cut-off on either side."""
    raw, sanitised = molecules("druglike.sdf")
    records = [Record(library, mol, "MMFF94 NOSYMTRY LONGVDW") for mol in raw]
    if any(record.run() for record in records):
        sys.exit("a single point failed")
    calls, fields = [record.gradient_call() for record in records], [rdkit_field(mol) for mol in sanitised]
    check_same_work(records, [field.CalcEnergy() for field in fields], 0.01)

    def ours():
        for call in calls:
            for _ in range(repeats):
                call()

    def theirs():
        for field in fields:
            for _ in range(repeats):
                field.CalcEnergy()
                field.CalcGrad()

    return cpu_seconds(ours), cpu_seconds(theirs)


def optimise(library, names=("druglike.sdf",), keywords=""):
    """Each side to its own convergence; RDKit to a force of 1e-4, QLMin to its default tolerances."""
    ours = theirs = 0.0
    for name in names:
        raw, sanitised = molecules(name)
        records = [Record(library, mol, "MMFF94 OPT " + keywords) for mol in raw]
        states = []
        ours += cpu_seconds(lambda: states.extend(record.run() for record in records))
        if any(states):
            sys.exit(f"{name}: {sum(1 for state in states if state)} optimisations did not converge")
        fields = [rdkit_field(mol) for mol in sanitised]
        theirs += cpu_seconds(lambda: [field.Minimize(maxIts=100000, forceTol=1e-4, energyTol=1e-12) for field in fields])
        # Both sides find a minimum near the start, though not always the same one.
        energies = [field.CalcEnergy() for field in fields]
        check_same_work(records, energies, 0.2 * statistics.median(r.size for r in records), statistics.median)
    return ours, theirs


ROWS = {
    "setup": setup,
    "evaluate": evaluate,
    "optimise": optimise,
    "large": lambda library: optimise(library, ("large.sdf", "peptides.sdf")),
    "protein": lambda library: optimise(library, ("villin.sdf",), "OPTCYCLE=3500"),
}


def main(build_dir, *rows):
    library = Library(build_dir)
    for row in rows or ROWS:
        ours, theirs = ROWS[row](library)
        print(f"{row:9s} QLMin {ours:8.3f} s   RDKit {theirs:8.3f} s   ratio {theirs / ours:6.1f}", flush=True)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(*sys.argv[1:])
