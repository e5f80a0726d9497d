// Merges the results of a run into the job's property archive.
#include <algorithm>
#include <cmath>
#include <utility>

#include "context/ff_context.h"
#include "host/archive/debug_inputs.h"
#include "host/archive/prop_archive.h"
#include "platform/replace_file.h"
#include "support/messages.h"

namespace qlmin {
namespace {

// Charges in electrons times distances in Å give debye by this factor: charges of +1 and -1 that
// are 1 Å apart have a dipole moment of about 4.803.
constexpr double debyePerElectronAngstrom = 4.80256555632;

/// A set-up that failed leaves a context without an evaluation.
bool hasResults(const FFContext& ctx) {
    // Each gradient buffer must cover all atoms before totalGradient is asked for any of them.
    // With no buffers at all, all_of is true and the number of energy calls alone decides.
    return ctx.energy.nEnergyCalls > 0 && std::ranges::all_of(ctx.energy.gradientBuffers, [&](const auto& buffer) {
               return std::ssize(buffer) == ctx.nAtoms;
           });
}

// Dummies, with an atomic number of 0 or less, are left out. The result holds indices into the
// context, so the by-atom entries built from it have one row per real atom and may be shorter than
// nAtoms.
std::vector<int> realAtoms(const FFContext& ctx) {
    std::vector<int> atoms;
    for (int atom = 0; atom < ctx.nAtoms; ++atom) {
        if (ctx.atomicNumbers[atom] > 0) atoms.push_back(atom);
    }
    return atoms;
}

// Takes any range with a size and iterators; integers such as the fingerprint codes are converted
// to double on the way.
template <class Numbers>
PropNode countedNumbers(const char* name, const Numbers& numbers) {
    return {.propName = name,
            .layout = PropLayout::Counted,
            .rowCount = numbers.size(),
            .values = std::vector<double>(numbers.begin(), numbers.end())};
}

template <class ValueOf>
PropNode atomNumbers(const char* name, const FFContext& ctx, ValueOf valueOf) {
    PropNode node{.propName = name, .layout = PropLayout::ByAtom};
    // valueOf gets the atom's index in the context, not its place among the real atoms, so it can
    // look into per-atom arrays directly.
    for (const int atom : realAtoms(ctx)) node.values.push_back(valueOf(atom));
    return node;
}

void storeGradient(const FFContext& ctx, PropertyList& list) {
    PropNode gradient{.propName = "GRADIENT", .layout = PropLayout::ByAtom, .vecLen = 3};
    for (const int atom : realAtoms(ctx)) {
        const Vec3 g = ctx.energy.totalGradient(atom);
        gradient.values.insert(gradient.values.end(), {g.x, g.y, g.z});
    }
    setProp(list, std::move(gradient));

    // The norm is the root of the plain sum of squares, not a mean per atom: a single atom with
    // the gradient (3, 0, 4) gives 5. It runs over all atoms, while the rows above are limited to
    // the real ones.
    double sum = 0;
    for (int atom = 0; atom < ctx.nAtoms; ++atom) sum += squaredLength(ctx.energy.totalGradient(atom));
    setProp(list, {.propName = "GNORM", .values = {std::sqrt(sum)}});
}

/// Without its padding. The second character may be a blank that belongs to the name.
std::string trimmedName(const TypeName& name) {
    const std::string_view text = name.data();
    // The search for padding starts at the third character, so "C B  " becomes "C B" and "CR  "
    // becomes "CR". If there is no blank from there on, find gives npos and substr keeps the whole
    // name.
    return std::string(text.starts_with(' ') ? text : text.substr(0, text.find(' ', 2)));
}

void storeTypes(const FFContext& ctx, PropertyList& list) {
    const AtomTyping& typing = ctx.typing;
    if (typing.atomTypes.empty()) return;
    if (!typing.vdwRadii.empty()) {
        setProp(list, atomNumbers("MM_VDWRAD", ctx, [&](int atom) { return typing.vdwRadii[atom]; }));
    }
    setProp(list, atomNumbers("MM_ATOM_TYPES", ctx, [&](int atom) { return typing.atomTypes[atom]; }));

    // An empty first name is taken as the sign that no names were filled in, and the numeric types
    // are then stored alone.
    if (typing.typeNames.empty() || typing.typeNames[0][0] == '\0') return;
    PropNode names{.propName = "MM_ATOM_TDESC", .layout = PropLayout::ByAtom, .isString = true};
    for (const int atom : realAtoms(ctx)) names.texts.push_back(trimmedName(typing.typeNames[atom]));
    setProp(list, std::move(names));
}

void storeCharges(const FFContext& ctx, std::span<const Vec3> xyz, PropertyList& list) {
    const CountedVector<double>& charges = ctx.nonbonded.charges;
    if (charges.empty()) return;
    setProp(list, atomNumbers("MM_CHARGE", ctx, [&](int atom) { return charges[atom]; }));

    double netCharge = 0;
    Vec3 dipole;
    for (int atom = 0; atom < ctx.nAtoms; ++atom) {
        netCharge += charges[atom];
        // The moment is taken about the origin of the coordinates, so for a molecule with a net
        // charge it changes when the molecule is shifted.
        dipole += charges[atom] * xyz[atom];
    }
    dipole *= debyePerElectronAngstrom;
    // Four numbers are stored: the three components and then the length, all in debye because the
    // scaling comes first.
    setProp(list, countedNumbers("MM_DIPOLE", std::array{dipole.x, dipole.y, dipole.z, vecLength(dipole)}));

    // The entries are already in the list at this point; the print level governs only the messages
    // below.
    if (ctx.keywordPrintLevel() == 0) return;
    mmPrintf("          Net Charge : %8.3f\n", netCharge);
    mmPrintf("       Dipole Moment : %8.3f Debye\n", vecLength(dipole));
    mmPrintf("          components : %9.4f %9.4f %9.4f\n", dipole.x, dipole.y, dipole.z);
}

/// Merges the properties into the file. An archive that is there but cannot be read is left alone: replacing it would
/// lose other programs' entries.
bool writePropArchive(const std::string& path, const PropertyList& properties) {
    std::optional<TextFile> file = readTextFile(path);
    // A missing file is no failure: the merge then starts from an empty archive with the default
    // header.
    if (!file && !isMissingFile(path)) return false;
    PropArchive archive = file ? readPropArchive(*file) : PropArchive();
    for (const PropNode& property : properties) setProp(archive.properties, property);
    return replaceFile(path, formatPropArchive(archive));
}

// Fills the shared property list first and writes the file last, so the archive gets this run's
// results together with what the list held before. `codes` may be null; otherwise it must hold one
// code per atom.
State exportProperties(const FFContext& ctx, std::span<const Vec3> xyz, const int32_t* codes) {
    PropertyList& list = propertyList();
    setProp(list, countedNumbers("MM_ENERGY", ctx.energy.energyComponents));
    storeGradient(ctx, list);
    storeTypes(ctx, list);
    storeCharges(ctx, xyz, list);
    if (codes != nullptr) setProp(list, countedNumbers("MM_CHIRAL_FINGERPRINT", std::span(codes, xyz.size())));
    if (ctx.keyFlags2 & KeyFlag2::DumpXtra) writeDebugInputs(ctx, xyz);

    const std::string path = resolveFileName("PROPARC");
    if (writePropArchive(path, list)) return State::Success;
    mmPrintf("Error opening property-archive '%s' file,\n", path.c_str());
    mmPutText("   property not saved.\n");
    return State::SetupFailed;
}

}  // namespace
}  // namespace qlmin

int32_t doProps(FFContext* context, const double* coords, const int32_t* codes) {
    using namespace qlmin;
    // Absent input, an archive that was not asked for and a run without results all count as
    // success, and leave both the list and the file as they are.
    if (context == nullptr || coords == nullptr) return code(State::Success);
    if (!(context->keyFlags & KeyFlag::PropertyArchive) || !hasResults(*context)) return code(State::Success);
    const State state =
        guardAllocation("Unable to allocate memory for the property-archive,\n   property not saved.\n",
                        [&] { return exportProperties(*context, asVectors(coords, context->nAtoms), codes); });
    // The list is shared state, so it is emptied once the export has returned, whether or not the
    // file could be written.
    freePropList();
    return code(state);
}
