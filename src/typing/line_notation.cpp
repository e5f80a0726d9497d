// Writes the line notation. A first walk follows the notation's rules: it knows only the atoms on its path and those
// that close a ring, and gives each closure the lowest number that is free. Where that walk would write an atom twice,
// or a digit that reads as another closure, a second walk, which marks every atom that it meets, writes the code.
#include "typing/line_notation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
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

/// One end of a ring closure. A multiple bond carries its prefix at one end only.
struct Closure {
    int number;
    int partner;
    const char* bondPrefix;
};

/// A closure between two aromatic atoms is aromatic without saying so.
const char* closurePrefix(Entries entries, int atom, Step step) {
    return isAromatic(entries[atom]) && isAromatic(entries[step.atom]) ? "" : bondPrefix(step.link);
}

/// Neighbours in the order in which the notation writes them: the eta groups, then the single, double, triple,
/// quadruple and aromatic bonds. Ligand points and hydrogens on nothing else stand for no branch.
std::vector<Step> neighbourSteps(Entries entries, int atom) {
    const BondingEntry& entry = entries[atom];
    std::vector<Step> steps;
    for (const int point : entry.singles) {
        if (entries[point].element == Element::Dummy) steps.push_back({point, Link::LigandPoint});
    }
    const auto add = [&](const NeighbourList& neighbours, Link link) {
        for (const int other : neighbours) {
            const BondingEntry& neighbour = entries[other];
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

struct Branch {
    std::string text;
    int groupSize = 0;  ///< of an eta group
    int node = -1;      ///< where the first walk keeps what the branch says about its closures
};

/// Eta groups come first, the small before the large; then the other branches, the short before the long.
bool compareSmileBranches(const Branch& a, const Branch& b) {
    const auto key = [](const Branch& branch) {
        const bool plain = branch.groupSize == 0;
        return std::tuple(plain, plain ? branch.text.size() : branch.groupSize, std::string_view(branch.text));
    };
    return key(a) < key(b);
}

/// How an atom's closure digits are ordered: the first walk sorts them with its branches, as text ("%192"); the second
/// walk has always written them by number ("2%19"), and codes that it wrote are kept as they were.
enum class ClosureOrder { Text, Number };

/// An atom with its closure digits and its branches: every branch but the last in parentheses, and inside an eta
/// group the last one too.
std::string writeSmileAtom(std::string text, std::vector<Closure>& closures, std::vector<Branch>& branches,
                           bool inGroup, ClosureOrder order) {
    if (order == ClosureOrder::Text) {
        std::ranges::sort(closures, {}, [](const Closure& closure) { return std::to_string(closure.number); });
    } else {
        std::ranges::sort(closures, {}, &Closure::number);
    }
    for (const Closure& closure : closures) text += closure.bondPrefix + closureText(closure.number);
    std::ranges::sort(branches, compareSmileBranches);
    for (const Branch& branch : branches) {
        const bool continuesChain = &branch == &branches.back() && !inGroup;
        text += continuesChain ? branch.text : '(' + branch.text + ')';
    }
    if (text.size() > longestBranch) text.resize(longestBranch);
    return text;
}

std::string writeEtaGroup(int size, const std::vector<Branch>& members) {
    std::string text = formatText("e%d{", size);
    for (const Branch& member : members) text += member.text;
    text += '}';
    if (text.size() > longestBranch) text.resize(longestBranch);
    return text;
}

/// The open ring closures. Each gets the lowest free number, which is free again once both ends are written, so
/// "c1ccc(cc1)c1ccccc1" closes both rings with 1.
class RingClosures {
public:
    static constexpr int exhausted = 99;

    RingClosures() { pairs_.fill({noAtom, noAtom}); }

    int takeRingClosure(int earlier, int atom) {
        const int index = std::countr_one(inUse_);
        if (index == capacity) return exhausted;
        inUse_ |= 1U << index;
        pairs_[index] = {earlier, atom};
        return index + 1;
    }

    /// 0 when the pair's number is free already; `exhausted` when the pair never had one.
    int releaseRingClosure(int earlier, int atom) {
        const auto index = std::ranges::find(pairs_, std::pair{earlier, atom}) - pairs_.begin();
        if (index == capacity) return exhausted;
        const uint32_t bit = 1U << index;
        if ((inUse_ & bit) == 0) return 0;
        inUse_ &= ~bit;
        return static_cast<int>(index) + 1;
    }

private:
    static constexpr int capacity = 32;
    uint32_t inUse_ = 0;
    std::array<std::pair<int, int>, capacity> pairs_;
};

/// Branches are sorted after they are written, so a number that is free while one branch is written may be in use
/// where another one is read. The walk keeps, for every atom, what it has put in the code, and reads the digits back.
class PathWalk {
public:
    explicit PathWalk(Entries entries)
        : entries_(entries), timesOnPath_(entries.size()), written_(entries.size()), marks_(entries.size()) {}

    /// Nothing when the code would not read as the molecule.
    std::optional<std::string> write(int start) {
        written_[start] = true;
        frames_.push_back({{start, Link::Single}, 0, 0, neighbourSteps(entries_, start)});
        while (true) {
            if (frames_.back().next < frames_.back().steps.size()) {
                const std::size_t at = frames_.size() - 1;
                if (!follow(at, frames_[at].steps[frames_[at].next++])) return std::nullopt;
                continue;
            }
            Branch branch = leave();
            if (frames_.empty()) return readsBack(branch.node) ? std::optional(std::move(branch.text)) : std::nullopt;
            frames_.back().branches.push_back(std::move(branch));
        }
    }

private:
    /// An atom being written, or an eta group. A member of a group is written with the size of its group.
    struct Frame {
        Step step;
        int groupSize;
        std::size_t pathBefore;
        std::vector<Step> steps;
        std::size_t next = 0;
        std::vector<Branch> branches;
        std::vector<Closure> closures;
    };

    /// What an atom or a group puts in the code, for reading its digits back.
    struct Node {
        int atom;
        std::vector<Closure> closures;
        std::vector<int> children;
    };

    void pushOnPath(int atom) {
        path_.push_back(atom);
        ++timesOnPath_[atom];
    }

    bool amongLast(std::size_t count, int atom) const {
        const auto last = std::span(path_).last(std::min(count, path_.size()));
        return std::ranges::find(last, atom) != last.end();
    }

    bool follow(std::size_t at, Step step) {
        const int atom = frames_[at].step.atom;
        if (frames_[at].step.link == Link::LigandPoint) return enter(step, frames_[at].groupSize, path_.size());
        if (step.link == Link::LigandPoint) {
            const NeighbourList& members = entries_[step.atom].ligands;
            Frame group{step, members.count, path_.size()};
            pushOnPath(atom);
            for (const int member : members) {
                pushOnPath(member);
                group.steps.push_back({member, Link::Member});
            }
            frames_.push_back(std::move(group));
            return true;
        }
        if (!path_.empty() && step.atom == path_.back()) return true;
        if (timesOnPath_[step.atom] > 0) {
            if (amongLast(static_cast<std::size_t>(frames_[at].groupSize), step.atom)) return true;
            const int number = closures_.takeRingClosure(step.atom, atom);
            marks_[atom] = number;
            frames_[at].closures.push_back({number, step.atom, closurePrefix(entries_, atom, step)});
            return number != RingClosures::exhausted;
        }
        if (marks_[step.atom] != 0) {
            const int number = closures_.releaseRingClosure(atom, step.atom);
            frames_[at].closures.push_back({number, step.atom, ""});
            return number != 0 && number != RingClosures::exhausted;
        }
        const std::size_t pathBefore = path_.size();
        pushOnPath(atom);
        return enter(step, 0, pathBefore);
    }

    /// A member of an eta group that is already written, or that closes a ring, would not be written in its group.
    bool enter(Step step, int groupSize, std::size_t pathBefore) {
        if (written_[step.atom] || marks_[step.atom] != 0) return false;
        written_[step.atom] = true;
        frames_.push_back({step, groupSize, pathBefore, neighbourSteps(entries_, step.atom)});
        return true;
    }

    Branch leave() {
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        for (; path_.size() > frame.pathBefore; path_.pop_back()) --timesOnPath_[path_.back()];
        Branch branch;
        if (frame.step.link == Link::LigandPoint) {
            branch = {writeEtaGroup(frame.groupSize, frame.branches), frame.groupSize};
        } else {
            const std::string text = atomText(entries_[frame.step.atom], frame.step.link);
            branch.text = writeSmileAtom(text, frame.closures, frame.branches, frame.step.link == Link::Member,
                                         ClosureOrder::Text);
        }
        branch.node = static_cast<int>(nodes_.size());
        Node& node = nodes_.emplace_back(Node{frame.step.atom, std::move(frame.closures), {}});
        for (const Branch& written : frame.branches) node.children.push_back(written.node);
        return branch;
    }

    /// Reads the digits in the order of the text: each must close the ring that it opened.
    bool readsBack(int root) const {
        std::array<std::pair<int, int>, RingClosures::exhausted> open;
        open.fill({noAtom, noAtom});
        const auto readsRings = [&](int at) {
            return std::ranges::all_of(nodes_[at].closures, [&](const Closure& closure) {
                std::pair<int, int>& held = open[closure.number];
                const std::pair<int, int> ring = std::minmax(nodes_[at].atom, closure.partner);
                if (held.first != noAtom) return std::exchange(held, {noAtom, noAtom}) == ring;
                held = ring;
                return true;
            });
        };
        std::vector<std::pair<int, std::size_t>> stack{{root, 0}};
        if (!readsRings(root)) return false;
        while (!stack.empty()) {
            auto& [at, next] = stack.back();
            if (next == nodes_[at].children.size()) {
                stack.pop_back();
            } else if (const int child = nodes_[at].children[next++]; readsRings(child)) {
                stack.emplace_back(child, 0);
            } else {
                return false;
            }
        }
        return true;
    }

    Entries entries_;
    std::vector<Frame> frames_;
    std::vector<int> path_;
    std::vector<int> timesOnPath_;
    std::vector<bool> written_;
    std::vector<int> marks_;  ///< the last closure number that an atom took
    RingClosures closures_;
    std::vector<Node> nodes_;
};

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

/// Enters each atom once: the members of an eta group are met, all of them, when their metal is entered, so a bridge
/// between two groups closes a ring instead of writing its far end twice. A closure number stays taken until the
/// atom that opened it is finished.
class VisitWalk {
public:
    explicit VisitWalk(Entries entries) : entries_(entries) {}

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
        std::vector<Step> steps = neighbourSteps(entries_, atom);
        std::erase_if(steps, [&](Step step) {
            if (step.link != Link::LigandPoint) return false;
            if (!visits_.try_emplace(step.atom).second) return true;
            for (const int member : entries_[step.atom].ligands) {
                visits_.try_emplace(member, Visit{atom, path_.size() - 1, step.atom});
            }
            return false;
        });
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
        here.closures.push_back({number, step.atom, closurePrefix(entries_, atom, step)});
    }

    Branch leave() {
        Frame frame = std::move(path_.back());
        path_.pop_back();
        ++clock_;
        for (const int number : frame.numbersHeld) numbers_.releaseRingClosure(number, clock_);
        Visit& visit = visits_.at(frame.step.atom);
        visit.finished = true;
        if (frame.step.link == Link::LigandPoint) {
            const int size = entries_[frame.step.atom].ligands.count;
            return {writeEtaGroup(size, frame.branches), size};
        }
        const std::string text = atomText(entries_[frame.step.atom], frame.step.link);
        return {writeSmileAtom(text, visit.closures, frame.branches, frame.step.link == Link::Member,
                               ClosureOrder::Number)};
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
    std::optional<std::string> usual = PathWalk(entries).write(start);
    const std::string code = usual ? *std::move(usual) : VisitWalk(entries).write(start);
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
