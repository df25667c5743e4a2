// The time-outs a Windows COM port's reads run with, by the kind of read:
// every one of them is a case ReadFile's rules bound, and a wait of 0
// reads nothing at all. Pure values: checked on both systems.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/serial/CommTimeouts.h"

namespace {

constexpr std::uint32_t MaxDword = 0xFFFFFFFFu;

// What ReadFile does with a port's read time-outs, by the documented
// cases; empty when no case says (then only the total of multiplier x
// bytes + constant bounds it, for a constant of 0 and a multiplier of
// MAXDWORD some 49 days).
std::string DocumentedRead(const CommTimeouts& t)
{
    if (t.ReadIntervalTimeout == MaxDword && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0) {
        return "returns at once with what is queued";
    }
    if (t.ReadIntervalTimeout == MaxDword && t.ReadTotalTimeoutMultiplier == MaxDword &&
        t.ReadTotalTimeoutConstant > 0 && t.ReadTotalTimeoutConstant < MaxDword) {
        return "returns with the first byte, or empty after the constant";
    }
    return {};
}

TEST(CommTimeouts, QueuedReadsReturnAtOnce)
{
    const CommTimeouts t = CommTimeoutsForQueuedReads();
    EXPECT_EQ(DocumentedRead(t), "returns at once with what is queued");
}

struct WaitCase {
    const char* Name;
    std::uint32_t WaitMs;
    std::optional<std::uint32_t> Constant;  // none: no read at all
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.Name; }

class CommTimeoutsForAWait : public testing::TestWithParam<WaitCase> {};

TEST_P(CommTimeoutsForAWait, AreADocumentedCaseOrNoReadAtAll)
{
    const WaitCase& c = GetParam();
    const std::optional<CommTimeouts> t = CommTimeoutsForWait(c.WaitMs);
    ASSERT_EQ(t.has_value(), c.Constant.has_value());
    if (!t) return;
    EXPECT_EQ(DocumentedRead(*t), "returns with the first byte, or empty after the constant");
    EXPECT_EQ(t->ReadTotalTimeoutConstant, *c.Constant);
}

INSTANTIATE_TEST_SUITE_P(Table, CommTimeoutsForAWait,
                         testing::Values(WaitCase{"Zero", 0, std::nullopt}, WaitCase{"OneMs", 1, 1u},
                                         WaitCase{"ATimeOut", 1000, 1000u},
                                         WaitCase{"TheLongestThereIs", MaxDword - 1, MaxDword - 1},
                                         WaitCase{"Endless", MaxDword, MaxDword - 1}),
                         [](const testing::TestParamInfo<WaitCase>& info) { return info.param.Name; });

// Writes are bounded whatever the read: a line held by flow control must
// not hold the poller.
TEST(CommTimeouts, WritesAreAlwaysBounded)
{
    for (const std::optional<CommTimeouts>& t : {std::optional(CommTimeoutsForQueuedReads()), CommTimeoutsForWait(1),
                                                 CommTimeoutsForWait(MaxDword)}) {
        ASSERT_TRUE(t.has_value());
        EXPECT_NE(t->WriteTotalTimeoutConstant + t->WriteTotalTimeoutMultiplier, 0u);
        EXPECT_LT(t->WriteTotalTimeoutConstant, MaxDword);
        EXPECT_LT(t->WriteTotalTimeoutMultiplier, MaxDword);
    }
}

}  // namespace
