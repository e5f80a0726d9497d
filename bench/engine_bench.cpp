// Where a run spends its time: on a drug of 40 atoms, a peptide of 163, and on ever more water.
#include <benchmark/benchmark.h>

#include "common/fixtures.h"
#include "energy/calc_eg.h"
#include "energy/pcg_hessian.h"
#include "minimizer/sparse_factor.h"

namespace qlmin::test {
namespace {

/// Off its minimum, as a sketched or docked structure would be.
Structure drug() {
    std::mt19937 random(1);
    return jiggled(molecule("celecoxib"), 0.03, random);
}

int argumentOf(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

bool ran(benchmark::State& state, TestMolecule& subject) {
    if (subject.run() == QLMIN_SUCCESS) return true;
    state.SkipWithError("the run failed");
    return false;
}

/// From an empty record to the result.
void timeRuns(benchmark::State& state, const Structure& structure, const char* keywords) {
    while (state.KeepRunning()) {
        TestMolecule subject(structure, keywords);
        if (ran(state, subject)) state.counters["cycles"] = subject->cyclesUsed;
    }
}

void timeEvaluations(benchmark::State& state, const Structure& structure, const char* keywords, uint32_t request) {
    TestMolecule subject(structure, keywords);
    if (!ran(state, subject)) return;
    while (state.KeepRunning()) calcCartesian(subject.context(), subject.coordinates(), request);
}

void setUpDrug(benchmark::State& state, const char* forceField) { timeRuns(state, drug(), forceField); }
BENCHMARK_CAPTURE(setUpDrug, mmff94, "MMFF94");
BENCHMARK_CAPTURE(setUpDrug, sybyl, "SYBYL");
BENCHMARK_CAPTURE(setUpDrug, x, "XONLY");

void evaluateDrug(benchmark::State& state, uint32_t request) { timeEvaluations(state, drug(), "LONGVDW", request); }
BENCHMARK_CAPTURE(evaluateDrug, energy, Request::Energy);
BENCHMARK_CAPTURE(evaluateDrug, gradient, Request::Gradient);
BENCHMARK_CAPTURE(evaluateDrug, hessian, Request::Hessian);

void optimiseDrug(benchmark::State& state) { timeRuns(state, drug(), "OPT"); }
BENCHMARK(optimiseDrug)->Unit(benchmark::kMillisecond);

/// Ten residues from an embedded, unrelaxed start; above 75 atoms an optimisation goes through the coarse stages.
void optimisePeptide(benchmark::State& state) { timeRuns(state, molecule("decapeptide"), "OPT"); }
BENCHMARK(optimisePeptide)->Unit(benchmark::kMillisecond);

void optimiseWaters(benchmark::State& state) { timeRuns(state, waters(argumentOf(state)), "OPT OPTCYCLE=5000"); }
BENCHMARK(optimiseWaters)->Arg(64)->Unit(benchmark::kMillisecond);

void factoriseWaters(benchmark::State& state) {
    TestMolecule subject(waters(argumentOf(state)), "NOSYMTRY");
    if (!ran(state, subject)) return;
    calcCartesian(subject.context(), subject.coordinates(), Request::Hessian);
    PcgHessian matrix;
    buildPcgPattern(matrix, subject.context());
    fillPcgValues(matrix, subject.context());
    SparseFactor factor = symbolicFactor(ODRV(matrix));
    while (state.KeepRunning()) modifiedCholeskyFactor(factor, matrix);
}
BENCHMARK(factoriseWaters)->Arg(14)->Arg(200)->Unit(benchmark::kMicrosecond);

// Growth with size. Without multipoles every pair is visited; with them the work is nearly linear.
void setUpWaters(benchmark::State& state, const char* keywords) {
    timeRuns(state, waters(argumentOf(state)), keywords);
}
BENCHMARK_CAPTURE(setUpWaters, direct, "")->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(setUpWaters, multipoles, "FARMPM")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void evaluateWaters(benchmark::State& state, const char* keywords) {
    timeEvaluations(state, waters(argumentOf(state)), keywords, Request::Gradient);
}
BENCHMARK_CAPTURE(evaluateWaters, direct, "")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(evaluateWaters, multipoles, "FARMPM")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qlmin::test
