// Writes the line notation in one depth-first walk that enters each atom once and keeps its own stack.
#include "typing/line_notation.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "support/elements.h"
#include "support/messages.h"
#include "support/property_list.h"
#include "support/text.h"
#include "typing/mmff_type_props.h"

namespace qlmin {
namespace {

constexpr std::size_t longestCode = 511;
constexpr std::size_t longestBranch = 1023;
constexpr int fewAtoms = 100;
constexpr int highestPrintLevel = 7;

/// How the walk came to an atom. A ligand point stands for its eta group, "e5{...}", and the members follow it.
enum class Link { Single, Double, Triple, LigandPoint, Member };

struct Step {
    int atom;
    Link link;
};

const char* bondPrefix(Link link) { return link == Link::Double ? "=" : link == Link::Triple ? "#" : ""; }

bool isAromatic(const BondingEntry& entry) {
    const MmffTypeProps& props = mmffTypeProps(entry.type());
    const int z = props.aspec;
    return props.arom != 0 && (z == Element::C || z == Element::N || z == Element::O || z == Element::S);
}

std::string atomText(const BondingEntry& entry, Link link) {
    const MmffTypeProps& props = mmffTypeProps(entry.type());
    const int element = props.aspec != 0 ? props.aspec : entry.element;
    std::string symbol = elementSymbol(element);
    if (!isAromatic(entry)) {
        if ((element == Element::O || element == Element::S) && props.crd == 1) return '=' + symbol;
        if (link != Link::Member) return bondPrefix(link) + symbol;
    }
    symbol[0] = lowerCase(symbol[0]);
    return symbol;
}

/// Several digits are marked, or 12 would read as the closures 1 and 2.
std::string closureText(int number) {
    return formatText(number < 10 ? "%d" : number < 100 ? "%%%d" : "%%(%d)", number);
}

struct Branch {
    std::string text;
    int groupSize = 0;  ///< of an eta group
};

/// Eta groups come first, the small before the large; then the other branches, the short before the long.
bool compareSmileBranches(const Branch& a, const Branch& b) {
    const auto key = [](const Branch& branch) {
        const bool plain = branch.groupSize == 0;
        return std::tuple(plain, plain ? branch.text.size() : branch.groupSize, std::string_view(branch.text));
    };
    return key(a) < key(b);
}

/// Branches are sorted after they are written. So two closures may share a number only when the atom that opens one was
/// finished before the atom that opens the other was entered: then no order can put one inside the other.
class ClosureNumbers {
public:
    /// The lowest number that has been free since that time.
    int takeRingClosure(int since) {
        const auto index = std::ranges::find_if(freedAt_, [&](int time) { return time <= since; }) - freedAt_.begin();
        if (index == std::ssize(freedAt_)) freedAt_.emplace_back();
        freedAt_[index] = std::numeric_limits<int>::max();
        return static_cast<int>(index) + 1;
    }
    void releaseRingClosure(int number, int now) { freedAt_[number - 1] = now; }

private:
    std::vector<int> freedAt_;
};

class SmileWriter {
public:
    explicit SmileWriter(Entries entries) : entries_(entries) {}

    std::string write(int start) {
        enter({start, Link::Single}, noAtom);
        while (true) {
            if (Frame& top = path_.back(); top.next < top.steps.size()) {
                follow(top.step.atom, top.steps[top.next++]);
                continue;
            }
            Branch branch = leave();
            if (path_.empty()) return branch.text;
            path_.back().branches.push_back(std::move(branch));
        }
    }

private:
    /// An atom on the path.
    struct Frame {
        Step step;
        int enteredAt = 0;
        std::vector<Step> steps;
        std::size_t next = 0;
        std::vector<Branch> branches;
        std::vector<int> numbersHeld;
    };

    struct Closure {
        int number;
        int partner;
        const char* bondPrefix;
    };

    /// An atom that the walk has met. The members of an eta group are met together with their metal.
    struct Visit {
        int parent = noAtom;
        std::size_t frame = 0;  ///< which holds the numbers of the closures that it opens: its own, or its metal's
        int ligandPoint = noAtom;
        bool finished = false;
        std::vector<Closure> closures;
    };

    void enter(Step step, int parent) {
        visits_.try_emplace(step.atom, Visit{parent, path_.size()});
        path_.push_back({step, ++clock_});
        path_.back().steps = step.link == Link::LigandPoint ? stepsToMembers(step.atom) : stepsFrom(step.atom);
    }

    std::vector<Step> stepsToMembers(int point) const {
        std::vector<Step> steps;
        for (const int member : entries_[point].ligands) {
            if (visits_.at(member).ligandPoint == point) steps.push_back({member, Link::Member});
        }
        return steps;
    }

    std::vector<Step> stepsFrom(int atom) {
        const BondingEntry& entry = entries_[atom];
        std::vector<Step> steps;
        for (const int point : entry.singles) {
            if (entries_[point].element != Element::Dummy || !visits_.try_emplace(point).second) continue;
            steps.push_back({point, Link::LigandPoint});
            for (const int member : entries_[point].ligands) {
                visits_.try_emplace(member, Visit{atom, path_.size() - 1, point});
            }
        }
        const auto add = [&](const NeighbourList& neighbours, Link link) {
            for (const int other : neighbours) {
                const BondingEntry& neighbour = entries_[other];
                if (neighbour.element > 0 && !neighbour.isTerminalHydrogen()) steps.push_back({other, link});
            }
        };
        add(entry.singles, Link::Single);
        add(entry.doubles, Link::Double);
        add(entry.triples, Link::Triple);
        add(entry.quadruples, Link::Triple);
        add(entry.aromatics, Link::Single);
        return steps;
    }

    void follow(int atom, Step step) {
        const auto met = visits_.find(step.atom);
        if (met == visits_.end() || step.link == Link::LigandPoint || step.link == Link::Member) {
            enter(step, atom);
            return;
        }
        Visit& here = visits_.at(atom);
        Visit& there = met->second;
        const bool fellows = here.ligandPoint != noAtom && here.ligandPoint == there.ligandPoint;
        if (there.finished || fellows || step.atom == atom || step.atom == here.parent || atom == there.parent) return;
        const auto leadsHere = [&](const Closure& closure) { return closure.partner == atom; };
        if (std::ranges::any_of(there.closures, leadsHere)) return;

        Frame& opener = path_[std::min(here.frame, there.frame)];
        const int number = numbers_.takeRingClosure(opener.enteredAt);
        opener.numbersHeld.push_back(number);
        there.closures.push_back({number, atom, ""});
        const bool implied = isAromatic(entries_[atom]) && isAromatic(entries_[step.atom]);
        here.closures.push_back({number, step.atom, implied ? "" : bondPrefix(step.link)});
    }

    Branch leave() {
        Frame frame = std::move(path_.back());
        path_.pop_back();
        ++clock_;
        for (const int number : frame.numbersHeld) numbers_.releaseRingClosure(number, clock_);
        visits_.at(frame.step.atom).finished = true;
        Branch branch = frame.step.link == Link::LigandPoint ? writeEtaGroup(frame) : writeSmileAtom(frame);
        if (branch.text.size() > longestBranch) branch.text.resize(longestBranch);
        return branch;
    }

    Branch writeEtaGroup(const Frame& frame) const {
        const int size = entries_[frame.step.atom].ligands.count;
        std::string text = formatText("e%d{", size);
        for (const Branch& member : frame.branches) text += member.text;
        return {text + '}', size};
    }

    Branch writeSmileAtom(Frame& frame) {
        std::string text = atomText(entries_[frame.step.atom], frame.step.link);
        auto& closures = visits_.at(frame.step.atom).closures;
        std::ranges::sort(closures, {}, &Closure::number);
        for (const Closure& closure : closures) text += closure.bondPrefix + closureText(closure.number);

        std::ranges::sort(frame.branches, compareSmileBranches);
        for (const Branch& branch : frame.branches) {
            const bool continuesChain = &branch == &frame.branches.back() && frame.step.link != Link::Member;
            text += continuesChain ? branch.text : '(' + branch.text + ')';
        }
        return {text};
    }

    Entries entries_;
    std::vector<Frame> path_;
    std::unordered_map<int, Visit> visits_;
    ClosureNumbers numbers_;
    int clock_ = 0;
};

/// The atom itself when it has no other neighbour.
int neighbourOtherThan(Entries entries, int atom, int excluded) {
    const BondingEntry& entry = entries[atom];
    for (const NeighbourList* list : {&entry.singles, &entry.doubles, &entry.triples}) {
        for (const int neighbour : *list) {
            if (neighbour != excluded) return neighbour;
        }
    }
    return atom;
}

/// Moves inwards from the end of a backbone, so that the code opens with neither a hydrogen nor a ligand point.
int startAtom(Entries entries, int atom) {
    int previous = noAtom;
    for (const int connections : {1, 2, 2, 1}) {
        if (entries[atom].nConn != connections) continue;
        previous = std::exchange(atom, neighbourOtherThan(entries, atom, connections == 2 ? previous : noAtom));
    }
    return atom;
}

}  // namespace

std::string writeSmileCode(Entries entries, int start) {
    constexpr std::string_view ellipsis = "...";
    const std::string code = SmileWriter(entries).write(start);
    return code.size() <= longestCode ? code : code.substr(0, longestCode - ellipsis.size()).append(ellipsis);
}

State reportLineNotation(const TypingRun& run) {
    if (!run.prints(run.ctx.nAtoms < fewAtoms ? TypingReport::Summary : highestPrintLevel)) return State::Success;
    return guardAllocation("Unable to allocate memory for SMILE conversion\n", [&] {
        for (const FragmentOrder& order : run.fragmentOrders) {
            const std::string code = writeSmileCode(run.entries, startAtom(run.entries, order.backbone.front()));
            mmPrintf(" SMILE(cv) code      : %s\n", code.c_str());
            setProp(propertyList(), {.propName = "SMILE_CV", .isString = true, .texts = {code}});
        }
    });
}

}  // namespace qlmin
