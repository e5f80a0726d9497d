// The minimizer's table of cycles, line by line.
#include "minimizer/cycle_table.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <sstream>

#include "common/fixtures.h"

namespace qlmin::test {
namespace {

/// The last line of what `print` wrote, without its line end.
template <typename Print>
std::string lastLine(Print print) {
    const CapturedOutput output;
    print();
    std::string text = output.text();
    EXPECT_TRUE(text.ends_with('\n')) << text;
    text.pop_back();
    return text.substr(text.rfind('\n') + 1);
}

TEST(CycleTable, ClosingLineKeepsTheEnergyApartFromGmax) {
    const struct {
        double energy, gmax;
        const char* unchanged;  ///< a line that read correctly before the energy was kept apart
    } cases[] = {
        {-1903.94027, 4e-4, nullptr},
        {0.66577071418, 1e-8, nullptr},
        {-0.046, 1e-7, nullptr},
        {24.3, 4e-4, "  12   24.30000000   0.0004                      "},
        {0, 3e-5, "  12    0.0          3e-05                      "},
    };
    for (const auto& [energy, gmax, unchanged] : cases) {
        Cycle cycle{.iteration = 12, .energy = energy};
        cycle.gradient.maxAtom = gmax;
        const std::string line = lastLine([&] { printLastLine(1, cycle, 0, MinimizerStatus::Converged); });

        // Read back as a user would: the cycle, the energy and Gmax as three numbers apart.
        std::istringstream fields(line);
        int iteration = 0;
        std::string energyText, gmaxText, rest;
        fields >> iteration >> energyText >> gmaxText;
        EXPECT_EQ(iteration, 12) << line;
        EXPECT_DOUBLE_EQ(std::strtod(energyText.c_str(), nullptr), energy) << line;
        EXPECT_DOUBLE_EQ(std::strtod(gmaxText.c_str(), nullptr), gmax) << line;
        EXPECT_FALSE(fields >> rest) << line;
        if (unchanged != nullptr) {
            EXPECT_EQ(line, unchanged);
        }
    }
}

}  // namespace
}  // namespace qlmin::test
