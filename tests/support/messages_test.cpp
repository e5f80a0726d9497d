// Text on its way to the host, and the allocation total.
#include "support/messages.h"

#include <gtest/gtest.h>

#include <climits>

#include "common/fixtures.h"
#include "support/allocation.h"

namespace qlmin::test {
namespace {

// Sends text and states through the host's callbacks and reads the allocation total as text.
// CapturedOutput collects what mmPrintf delivers: a text that is too long still arrives with its
// first 2046 characters, but the return value is negative.
TEST(Messages, AreCutAt2046Characters) {
    CapturedOutput output;
    EXPECT_EQ(mmPrintf("%2046d", 1), 2046);
    EXPECT_EQ(output.take().size(), 2046U);
    EXPECT_LT(mmPrintf("%3000d", 1), 0);
    EXPECT_EQ(output.take().size(), 2046U);
}

TEST(Messages, AreDroppedWithoutCallbacks) {
    EXPECT_EQ(isMMOutputSet(), 0);
    EXPECT_EQ(mmPrintf("lost\n"), 5);
    EXPECT_EQ(mmFatalExit(State::OutOfMemory), 0);

    MMSetExitCB([](int32_t state) { return state + 1; });
    // The callback's own result is handed back, here the state 12 plus 1.
    EXPECT_EQ(mmFatalExit(State::OutOfMemory), 13);
    // The callback would outlast this test, so it is taken out again.
    MMSetExitCB(nullptr);
}

std::string allocationTotal() {
    std::string text(16, '\0');
    text.resize(fprintMallocRSize(text.data()));
    return text;
}

TEST(AllocationTotal, ChangesUnitsAndDoesNotOverflow) {
    while (allocationTotal() != "  0 bytes") addAllocR(INT_MIN);
    // Freeing does not lower the total, so the 1023 bytes stay counted.
    std::free(mallocR(1023));
    EXPECT_EQ(allocationTotal(), "1023 bytes");
    addAllocR(1);
    EXPECT_EQ(allocationTotal(), "  1.00 Kb");
    addAllocR(1535 * 1024);
    EXPECT_EQ(allocationTotal(), "  1.50 Mb");
    // 2000 times 2^30 bytes is far beyond 32 bits; the earlier 1.50 Mb disappear in the rounding.
    for (int i = 0; i < 2000; ++i) addAllocR(1 << 30);
    EXPECT_EQ(allocationTotal(), "2000.00 Gb");
}

}  // namespace
}  // namespace qlmin::test
