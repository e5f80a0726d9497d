// The safeguarded choice of a line search's next trial; see Moré and Thuente, ACM Trans. Math. Softw. 20, 286 (1994).
#pragma once

namespace qlmin {

struct Trial {
    double step = 0, energy = 0, slope = 0;
};

struct SearchInterval {
    Trial best, other;
    bool bracketed = false;  ///< a minimum lies between the two
};

struct StepRange {
    double min, max;
};

/// How a trial compares with the best end of the interval; the paper's four cases.
enum class StepCase { Inconsistent = 0, Higher = 1, SlopeTurned = 2, Flatter = 3, Steeper = 4 };

struct NextStep {
    double step;
    StepCase stepCase;
};

/// Takes the trial into the interval and proposes the next step. An inconsistent trial changes nothing.
NextStep lineSearchStep(SearchInterval& interval, Trial trial, StepRange range);

}  // namespace qlmin
