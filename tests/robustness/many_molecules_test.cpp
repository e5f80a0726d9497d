// A host that works through a library of compounds: no molecule may feel those that came before it.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <numeric>

#include "common/fixtures.h"
#include "forcefield/parameter_text.h"
#include "forcefield/sandwich.h"
#include "robustness/heap.h"

namespace qlmin::test {
namespace {

constexpr int nJobs = 200;
constexpr int nRounds = 5;

struct Job {
    Structure structure;
    std::string keywords;
};

struct Outcome {
    // Stays in place if a child process dies before it stores its result, so a crash is not taken
    // for a success.
    int state = QLMIN_UNSUPPORTED;
    double energy = 0;
};

Outcome outcomeOf(const Job& job) {
    TestMolecule subject(job.structure, job.keywords);
    // Braces evaluate from left to right, so the run is over before its energy is read.
    return {subject.run(), subject->finalEnergy};
}

/// Each in a copy of this process, which under CTest has yet to use the library.
std::vector<Outcome> outcomesAlone(std::span<const Job> jobs) {
    const std::size_t size = jobs.size() * sizeof(Outcome);
    // Shared memory, because what a child writes to ordinary memory after fork() stays in its own
    // copy.
    auto* shared =
        static_cast<Outcome*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    std::uninitialized_fill_n(shared, jobs.size(), Outcome{});
    constexpr std::size_t atOnce = 4;
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        // From the fifth job on, one child must end before the next starts, so at most four run at
        // once.
        if (k >= atOnce) wait(nullptr);
        if (fork() != 0) continue;
        shared[k] = outcomeOf(jobs[k]);
        // Leaves without running the exit handlers and static destructors that the child has
        // inherited from the parent.
        _exit(0);
    }
    while (wait(nullptr) > 0) continue;
    std::vector<Outcome> outcomes(shared, shared + jobs.size());
    munmap(shared, size);
    return outcomes;
}

/// Four metal halides. Between them the jobs hold more kinds of centre than there are x-types.
Structure metalHalides(std::mt19937& random) {
    const Vec3 corners[] = {{2.2, 0, 0}, {-2.1, 0.2, 0}, {0, 2.2, 0.1}, {0, -0.9, 2}, {0, -1, -2}};
    const std::array halogens{Element::F, Element::Cl, Element::Br};
    Structure structure{"halides"};
    for (const double x : {0, 8, 16, 24}) {
        const int centre = static_cast<int>(structure.atoms.size());
        structure.atoms.push_back({static_cast<int>(39 + random() % 10), {x, 0, 0}});  // yttrium to cadmium
        // Takes the first two to five corners. The bond is stored before its halogen, so the
        // current atom count is the index that the halogen is about to get.
        for (const Vec3 corner : std::span(corners).first(2 + random() % 4)) {
            structure.bonds.push_back({centre, static_cast<int>(structure.atoms.size())});
            structure.atoms.push_back({halogens[random() % halogens.size()], {x + corner.x, corner.y, corner.z}});
        }
    }
    return structure;
}

std::vector<Job> mixedJobs() {
    std::vector<Structure> ordinary{ferrocene()};
    for (const char* name : {"acetate", "aminofuroxan", "azaindolium", "bromosilane", "butanol", "caffeine", "ethane",
                             "ethanol", "glycine_zwitterion", "nitroaniline", "paracetamol", "water"}) {
        ordinary.push_back(molecule(name));
    }
    const std::array forceFields{"MMFF94", "MMFF94S", "MMFF94 MMFF_CN_TORSION_FIX", "MMFFUB", "SYBYL",
                                 "XONLY",  "CHARMM"};
    // Repeated empty strings weight the choice: on average half of the jobs get no addition here,
    // and two in five no solvent.
    const std::array estimates{"", "", " PURE", " PURE FMISSING"};
    const std::array solvents{"", "", " SOLVENT=SASA_FG", " SOLVENT=SM50R", " SOLVENT=SM50RCHEAP"};
    const std::array tasks{"", " NOSYMTRY", " FARMPM", " OPT OPTCYCLE=5"};

    std::mt19937 random(1);
    const auto any = [&](const auto& choices) { return choices[random() % choices.size()]; };
    std::vector<Job> jobs;
    while (jobs.size() < nJobs) {
        Job job{random() % 3 == 0 ? metalHalides(random) : any(ordinary), any(forceFields)};
        job.keywords += any(estimates);
        job.keywords += any(solvents);
        job.keywords += any(tasks);
        jobs.push_back(std::move(job));
    }
    return jobs;
}

TEST(ManyMolecules, GiveWhatEachGivesAloneAndMemoryStaysFlat) {
    const CharmmJob folder;
    const std::vector<Job> jobs = mixedJobs();
    // Must come before this process uses the library, since the children inherit whatever state it
    // holds by then.
    const std::vector<Outcome> alone = outcomesAlone(jobs);
    // Equal failures would also match below, so more than 100 of the 200 jobs must succeed alone.
    ASSERT_GT(std::ranges::count(alone, QLMIN_SUCCESS, &Outcome::state), nJobs / 2);

    std::vector<int> order(jobs.size());
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 random(2);
    HeapUse withCaches;
    for (int round = 0; round < nRounds; ++round) {
        // Each round shuffles the jobs again, so that a job comes after different predecessors.
        std::ranges::shuffle(order, random);
        for (const int k : order) {
            const Outcome outcome = outcomeOf(jobs[k]);
            ASSERT_EQ(outcome.state, alone[k].state) << jobs[k].structure.name << ' ' << jobs[k].keywords;
            ASSERT_EQ(outcome.energy, alone[k].energy) << jobs[k].structure.name << ' ' << jobs[k].keywords;
        }
        // By now each job has run once here and the caches are filled; the four rounds that follow
        // must not add a block.
        if (round == 0) withCaches = heapInUse();
    }
    EXPECT_EQ(heapInUse().blocks, withCaches.blocks);
    EXPECT_LT(heapInUse().bytes, withCaches.bytes + 1024);  // the heap may round a block up differently
}

}  // namespace
}  // namespace qlmin::test
