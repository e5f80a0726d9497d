// The keyword vocabulary, and the reader that turns a text into flags, settings and ranges.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "support/key_flags.h"
#include "support/messages.h"
#include "support/nonbonded_ranges.h"
#include "support/text.h"

namespace qlmin {
namespace {

/// One word of the text, in upper case.
class Token {
public:
    // A longer word is cut to this length. It can still be matched by its beginning, but
    // `applyWord` then refuses it.
    static constexpr std::size_t longest = 127;

    explicit Token(std::string_view word) {
        std::ranges::transform(word.substr(0, longest), text_.begin(), [](char c) { return upperCase(c); });
    }

    const char* text() const { return text_.data(); }
    /// What follows the first "=", if there is one.
    char* value() {
        // Without a "=" this stops at the terminator, so the value is an empty text and never
        // null: "THAW=3" gives "3", "THAW" gives "". The result is writable because `addHint`
        // strips a closing quote in place.
        char* end = text_.data() + std::strcspn(text(), "=");
        return *end == '=' ? end + 1 : end;
    }

private:
    // Zeroed at the start and filled with at most 127 characters, so the last byte stays a
    // terminator however long the word was.
    std::array<char, longest + 1> text_{};
};

/// What keywords write to.
struct Target {
    // The references and pointers lead to the caller's data, so a copy of a Target still writes to
    // the same place. Only `toleranceFactor` belongs to the copy.
    KeySettings& settings;
    uint32_t& keyFlags;
    uint32_t& keyFlags2;
    double& initialE;
    int32_t& cycles;
    char** hintTable;
    int32_t* hintCount;
    int32_t* hintCapacity;
    // Zero means that no UPTOL was given. The factor is kept here until all words are read.
    double toleranceFactor = 0;
};

State invalidOption(const Token& token) {
    mmPrintf("\n Invalid option for '%s'\n", token.text());
    return State::BadKeyword;
}

template <class Number>
State readValue(Token& token, Number& value) {
    // The type of the destination selects how the text is scanned, so one function serves both
    // whole and real settings.
    return Scanner(token.value()).next(value) ? State::Success : invalidOption(token);
}

// ---- What a keyword can do -------------------------------------------------------------------------------------

template <class... Flags>
constexpr uint32_t bits(Flags... flags) {
    // The casts let enumerators of different types, such as a Mode and a KeyFlag, stand in one
    // list.
    return (static_cast<uint32_t>(flags) | ...);
}

template <auto... flags>
State set(Target& target, Token& /*token*/) {
    // Nothing is cleared first, so flags from earlier words and from the caller remain.
    target.keyFlags |= bits(flags...);
    return State::Success;
}

template <uint32_t flag>
State clear(Target& target, Token& /*token*/) {
    // Words act in the order of the text: "OPT NOOPT" ends without Opt, "NOOPT OPT" with it.
    target.keyFlags &= ~flag;
    return State::Success;
}

/// Sets bits of the second word, after clearing those of `mask`.
template <auto flag, uint32_t mask = 0>
State set2(Target& target, Token& /*token*/) {
    // With the default mask nothing is cleared, and repeated words pile up in the same field. The
    // boundary keywords pass their mask, so there the last word wins.
    target.keyFlags2 = (target.keyFlags2 & ~mask) | bits(flag);
    return State::Success;
}

/// ORs a number into a field of the second word.
template <uint32_t mask, uint32_t level>
constexpr auto level2 = set2<level << std::countr_zero(mask)>;

State setPrintLevel(Target& target, int level) {
    constexpr int coordinatesFrom = 4;
    // The range is checked before anything is written, because a level above 7 would spill into
    // the neighbouring flags.
    if (level < 0 || level > int{KeyFlag::PrintLevelMask}) {
        mmPrintf("\nInvalid print level\n");
        return State::BadKeyword;
    }
    target.keyFlags = (target.keyFlags & ~KeyFlag::PrintLevelMask) | static_cast<uint32_t>(level);
    // A later, lower level does not take this back: "PRINTLEV=5 PRINTLEV=1" still prints
    // coordinates, until NOCOORDS clears the flag.
    if (level >= coordinatesFrom) target.keyFlags |= KeyFlag::PrintCoords;
    return State::Success;
}

template <int level>
State printLevel(Target& target, Token& /*token*/) {
    return setPrintLevel(target, level);
}

template <ForceField field>
State forceField(Target& target, Token& /*token*/) {
    // The last force field wins, and each one turns Extend back on. So "MMFF94 PURE" ends without
    // Extend, but "PURE MMFF94" ends with it.
    chooseForceField(target.keyFlags, field);
    return State::Success;
}

template <auto setting, auto value>
State assign(Target& target, Token& /*token*/) {
    // The member and its value are template arguments, so each use is a plain function whose
    // address fits in the keyword table.
    target.settings.*setting = value;
    return State::Success;
}

template <auto setting>
State number(Target& target, Token& token) {
    return readValue(token, target.settings.*setting);
}

template <double KeySettings::*setting>
State positiveNumber(Target& target, Token& token) {
    // The number goes into a local first, so that a refused value leaves the setting as it was.
    double value = 0;
    if (!Scanner(token.value()).next(value) || value <= 0) return invalidOption(token);
    target.settings.*setting = value;
    return State::Success;
}

template <auto first, auto second>
State both(Target& target, Token& token) {
    // Both actions see the same token. When the first fails the second does not run, and when the
    // second fails the effects of the first remain.
    const State state = first(target, token);
    return failed(state) ? state : second(target, token);
}

State readCycles(Target& target, Token& token) { return readValue(token, target.cycles); }
State readInitialEnergy(Target& target, Token& token) { return readValue(token, target.initialE); }
// The factor is only stored here; `readText` applies it after the last word.
State readToleranceFactor(Target& target, Token& token) { return readValue(token, target.toleranceFactor); }

State readPrintLevel(Target& target, Token& token) {
    int level = 0;
    return failed(readValue(token, level)) ? State::BadKeyword : setPrintLevel(target, level);
}

State readTsoptValue(Target& target, Token& token) {
    // The pattern accepts any ending, and one that does not begin with "=" sets the mode but
    // leaves `tsoptValue` alone.
    if (!std::string_view(token.text()).starts_with("TSOPT=")) return State::Success;
    double value = 0;
    if (failed(readValue(token, value))) return State::BadKeyword;
    // Both ends of the range are allowed, and the setting is written only after the test.
    if (value < 0 || value > 1) {
        mmPrintf("\nInvlaid value for TSOPT keyword (%f)\n", value);
        return State::BadKeyword;
    }
    target.settings.tsoptValue = value;
    return State::Success;
}

State readHint(Target& target, Token& token) {
    // A caller that passes no hint table has its hints dropped without an error, so the other
    // keywords still take effect.
    if (target.hintTable == nullptr || target.hintCount == nullptr || target.hintCapacity == nullptr) {
        return State::Success;
    }
    // With atom -1 and no array of codes, even a type number is stored as text. The link to an
    // atom is made later, by `cleanHints`, from an entry of the form label, "~~", hint.
    return State{addHint(-1, token.value(), target.hintTable, target.hintCount, target.hintCapacity, nullptr)};
}

State useLongVdw(Target& target, Token& /*token*/) {
    // All four are overwritten, so a VDW= or FAR= word counts only if it comes after this one.
    target.settings.vdw = 50;
    target.settings.vdw2 = 80;
    target.settings.near = 15;
    target.settings.far = 100;
    return State::Success;
}

State keepFarCharges(Target& target, Token& /*token*/) {
    target.settings.farElect = 2e34;
    target.settings.farElect2 = 4e36;
    return State::Success;
}

State refuseSolvent(Target& /*target*/, Token& token) {
    // For "SOLVENT=XYZ" this prints just "XYZ". It is reached only because the known solvents
    // stand earlier in the table.
    mmPrintf("\nInvalid Solvation Method '%s'\n", token.value());
    return State::BadKeyword;
}

/// A run makes no temporary files, so there are none to save.
State ignoreSaveFiles(Target& /*target*/, Token& /*token*/) { return State::Success; }

State declineDebugging(Target& /*target*/, Token& /*token*/) {
    // The word is reported but accepted, so reading goes on with the next one.
    mmPrintf("DEBUGEG not implemented in optimized version\n");
    return State::Success;
}

// ---- The vocabulary --------------------------------------------------------------------------------------------

struct Keyword {
    std::string_view pattern;  ///< a final "*" stands for one or more characters
    // A plain function pointer keeps the table constant, so anything that varies between entries
    // has to be a template argument.
    State (*action)(Target&, Token&);
};

using S = KeySettings;

// THAW and THAW=* share this part and differ only in how `thawCount` is set: to 0, or to the
// number given.
constexpr auto thaw = set<Mode::Thaw, KeyFlag::Constrain>;
// Sets no bit in the second word but clears Mmff94s, so "MMFF94S MMFF94" ends with the plain
// variant.
constexpr auto mmff94 = both<forceField<ForceField::Mmff94>, set2<0U, KeyFlag2::Mmff94s>>;
// The short word MMFF selects this variant, not the plain one.
constexpr auto mmff94s = both<forceField<ForceField::Mmff94>, set2<KeyFlag2::Mmff94s>>;

/// The first match acts.
constexpr Keyword keywords[] = {
    {"DEFAULT", set<KeyFlag::Default>},
    {"BUILDER_PARENT", set<KeyFlag::BuilderParent>},
    {"NO_ARCHIVE", set<KeyFlag::NoArchive>},
    {"OPT", set<KeyFlag::Opt>},
    {"SOPT", clear<KeyFlag::Opt>},
    {"NOOPT", clear<KeyFlag::Opt>},
    {"CONSTRAIN", set<KeyFlag::Constrain>},
    {"PARTIAL", set<KeyFlag::Partial>},
    {"SECOND", set<KeyFlag::Second>},
    {"NOSYMTRY", set<KeyFlag::NoSymmetry>},
    {"NOMOVE", set<KeyFlag::NoSymmetry>},
    {"MIN2SYM", set<KeyFlag::NoSymmetry, KeyFlag::Second>},
    {"THAW", both<thaw, assign<&S::thawCount, 0>>},
    {"THAW=*", both<thaw, number<&S::thawCount>>},
    {"STEPPED_MIN", set<Mode::Stepped>},
    {"SIMPLE_MIN", set<Mode::Simple>},
    {"UNROTATE", set<KeyFlag::Unrotate>},
    {"MERCK", mmff94},
    {"MMFF94", mmff94},
    {"MMFF", mmff94s},
    {"MMFF94S", mmff94s},
    {"MMFFUB", forceField<ForceField::MmffUb>},
    {"MMFF_CN_TORSION_FIX", set2<KeyFlag2::CnTorsionFix>},
    {"SYBYL", forceField<ForceField::Sybyl>},
    {"SBYLX", forceField<ForceField::Sybyl>},
    {"XONLY", forceField<ForceField::XOnly>},
    {"CHARMM", forceField<ForceField::Charmm>},
    {"EXTEND", set<KeyFlag::Extend>},
    {"USE_X", set<KeyFlag::Extend>},
    {"NOEXTEND", clear<KeyFlag::Extend>},
    {"PURE", clear<KeyFlag::Extend>},
    {"FMISSING", set<KeyFlag::FMissing>},
    {"DEFZERO", set<KeyFlag::DefZero>},
    {"MAINTAIND0", assign<&S::maintainD0, 1>},
    {"FREED0", assign<&S::maintainD0, 0>},
    {"FREQ_APPROX", set<KeyFlag::FreqApprox>},
    {"FREQ", set<KeyFlag::Freq>},
    {"ISOMERCHECK", set<KeyFlag::IsomerCheck>},
    {"NOISOMERCHECK", clear<KeyFlag::IsomerCheck>},
    {"SAVEFILES", ignoreSaveFiles},
    {"PRINTCOORDS", set<KeyFlag::PrintCoords>},
    {"NOCOORDS", clear<KeyFlag::PrintCoords>},
    {"NOBADKEYWORDS", set<KeyFlag::NoBadKeywords>},
    {"PRINTLEV=NORMAL", printLevel<1>},
    {"PRINTLEV=VERBOSE", printLevel<3>},
    {"PRINTLEV=*", readPrintLevel},
    {"PRINT=*", number<&S::printInterval>},
    {"CHECK_HESS", both<set2<KeyFlag2::CheckHess>, set<KeyFlag::Freq>>},
    {"VDW=*", number<&S::vdw>},
    {"VDW2=*", number<&S::vdw2>},
    {"BUFFER=*", number<&S::buffer>},
    {"TOUCH=*", number<&S::touch>},
    {"NEAR=*", number<&S::near>},
    {"FAR=*", number<&S::far>},
    {"LONGVDW", useLongVdw},
    {"KEEPFARELECT", keepFarCharges},
    {"FARELECT=*", number<&S::farElect>},
    {"FARELECT2=*", number<&S::farElect2>},
    {"FARELECT", assign<&S::farElect, -1>},
    {"GEOMETRYCYLE*", readCycles},
    {"OPTCYCLE*", readCycles},
    {"TOLE=*", number<&S::tolE>},
    {"GRADIENTOL*", number<&S::tolG>},
    {"TOLG=*", number<&S::tolG>},
    {"DISTANCETOL*", number<&S::tolB>},
    {"TOLB*", number<&S::tolB>},
    {"STOLERANCE=*", number<&S::tolSym>},
    {"TOLSYM=*", number<&S::tolSym>},
    {"UPTOL=*", readToleranceFactor},
    {"INITIALE=*", readInitialEnergy},
    {"DEBUGEG=*", declineDebugging},
    {"MAXSYMATOMS=*", number<&S::maxSymAtoms>},
    {"AROMOOPSUM=*", number<&S::aromOopSum>},
    {"FFHINT=*", readHint},
    {"DUMP_XTRA", set2<KeyFlag2::DumpXtra>},
    {"ADD_H1", level2<KeyFlag2::AddHMask, 1>},
    {"ADD_H2", level2<KeyFlag2::AddHMask, 2>},
    {"ADD_H3", level2<KeyFlag2::AddHMask, 3>},
    {"TSOPT*", both<set<Mode::TsOpt, KeyFlag::Opt>, readTsoptValue>},
    {"NO_PROPARC", clear<KeyFlag::PropertyArchive>},
    {"DO_DYNAMICS", set2<KeyFlag2::Dynamics>},
    {"DYN_STEP=*", positiveNumber<&S::dynStep>},
    {"DYN_TEMP=*", number<&S::dynTemp>},
    {"BOXPBC", set2<Boundary::PeriodicBox, KeyFlag2::BoundaryMask>},
    {"SOFTWALL", set2<Boundary::SoftWall, KeyFlag2::BoundaryMask>},
    {"WALL_SIGMA=*", number<&S::wallSigma>},
    {"WALL_EPS=*", number<&S::wallEps>},
    {"BERENDSEN", assign<&S::berendsen, 1>},
    {"SOLVENT=SASA_FG", set2<Solvation::SasaFg>},
    {"SOLVENT=SM50R", set2<Solvation::Sm50r>},
    {"SOLVENT=SM5OR", set2<Solvation::Sm50r>},
    {"SOLVENT=SM50RCHEAP", set2<Solvation::Sm50rCheap>},
    {"SOLVENT=EXPLICIT_WATER", set2<Solvation::ExplicitWater>},
    {"SOLVENT=*", refuseSolvent},
    {"TERM_ZMAT", clear<KeyFlag::NoTermZmat>},
    {"NO_TERM_ZMAT", set<KeyFlag::NoTermZmat>},
    {"TENSOR_MODEL", set<KeyFlag::TensorModel>},
    {"FARMPM", level2<KeyFlag2::MultipoleMask, 1>},
    {"FARMPM=1", level2<KeyFlag2::MultipoleMask, 1>},
    {"FARMPM=2", level2<KeyFlag2::MultipoleMask, 2>},
    {"FARMPM=3", level2<KeyFlag2::MultipoleMask, 3>},
    {"GRID_STEP=*", positiveNumber<&S::gridStep>},
    {"GRID_ALPHA=*", number<&S::gridAlpha>},
};

/// Words that a host passes on although they are meant for its other programs.
bool isForeign(std::string_view token) {
    constexpr std::array words{"C", "DUMPINPUT", "RERUN", "CALVORO", "ACCEPT", "CONVERGE", "SKIPPROP"};
    constexpr std::array prefixes{"FINDBEST=", "PREOPT=", "GUESS=", "HESS="};
    // The words must match whole, while a prefix includes its "=" and may be followed by anything:
    // "GUESS=X" is skipped, but "GUESS" alone is not.
    return std::ranges::find(words, token) != words.end() ||
           std::ranges::any_of(prefixes, [&](const char* prefix) { return token.starts_with(prefix); });
}

bool matchKeyword(std::string_view pattern, std::string_view token) {
    if (!pattern.ends_with('*')) return token == pattern;
    // The "*" counts towards the length, which is what demands at least one more character:
    // "VDW=8" has the five that "VDW=*" needs, "VDW=" does not and ends up as an invalid option.
    return token.size() >= pattern.size() && token.starts_with(pattern.substr(0, pattern.size() - 1));
}

State applyWord(std::string_view word, Target& target) {
    Token token(word);
    const std::string_view text = token.text();
    for (const Keyword& keyword : keywords) {
        // The search stops at the first match, so exact entries such as PRINTLEV=NORMAL have to
        // stand before PRINTLEV=*.
        if (!matchKeyword(keyword.pattern, text)) continue;
        // Cutting a value short would change it without a word.
        return word.size() > Token::longest ? invalidOption(token) : keyword.action(target, token);
    }
    // NOBADKEYWORDS excuses unknown words only, not a bad value of a known one. Unless the caller
    // had already set the flag, it also helps only the words that follow it in the text.
    if (isForeign(text) || (target.keyFlags & KeyFlag::NoBadKeywords)) return State::Success;
    mmPrintf("\nInvalid CALVORO Mechanics option: %s\n", token.text());
    return State::BadKeyword;
}

State readText(std::string_view text, Target target, NonbondedRanges& ranges) {
    Scanner words(text);
    for (std::string_view word; words.next(word);) {
        // Reading stops at the first bad word, and what earlier words wrote stays in the caller's
        // flags and settings.
        if (const State state = applyWord(word, target); failed(state)) return state;
    }
    KeySettings& settings = target.settings;
    // The text and the incoming settings give the buffer as a percentage. It is converted in place
    // on each call, so a caller must supply a percentage every time.
    settings.buffer *= fractionPerPercent;
    // The ranges wait for the last word, so the order of VDW=, BUFFER= and the like does not
    // matter, and they need the buffer as a fraction.
    if (const State state = deriveRanges(settings, ranges); failed(state)) return state;
    // Applied after the loop, the factor works wherever UPTOL stands: "UPTOL=10 TOLG=0.01" gives
    // 0.1 in either order. Zero or a negative factor changes nothing, and a tolerance of 0 stays
    // 0, which the sanity rules read as not set.
    if (target.toleranceFactor > 0) {
        for (double* tolerance : {&settings.tolE, &settings.tolG, &settings.tolB}) *tolerance *= target.toleranceFactor;
    }
    return State::Success;
}

}  // namespace
}  // namespace qlmin

// NOLINTBEGIN(readability-non-const-parameter): the check misses the writes that go through `target`
int32_t readKeys(const char* text, KeySettings* settings, uint32_t* keyFlags, uint32_t* keyFlags2,
                 NonbondedRanges* ranges, double* initialE, int32_t* cycles, char** hintTable, int32_t* hintCount,
                 int32_t* hintCapacity) {
    // The settings, both flag words, the energy and the cycle count are bound as references and
    // must exist. The three hint pointers may be null.
    const qlmin::Target target{*settings, *keyFlags, *keyFlags2, *initialE,
                               *cycles,   hintTable, hintCount,  hintCapacity};
    // A null text counts as one without words: the buffer is still converted and the ranges are
    // still derived.
    return code(readText(text != nullptr ? text : "", target, *ranges));
}
// NOLINTEND(readability-non-const-parameter)
