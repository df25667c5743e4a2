/*
 * Runs FillReadPlan on each table row and compares the blocks, in order, with the row's start and
 * quantity pairs. The rows expect at most 125 registers or 2000 bits per block, and both addresses
 * and lengths wrap at 65536.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "pollers/ReadPlan.h"

namespace {

struct PlanCase {
    const char* Name;
    ReadRange Range;
    // A start past 65535 wraps: 65500 + 125 = 65625, less 65536, gives 89.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> Blocks;  // start, quantity
    // GoogleTest finds this by argument-dependent lookup and prints the name in failure messages.
    friend void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.Name; }
};

class ReadPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ReadPlanTest, SplitsTheRangeIntoReadsOfAtMostOneRequest)
{
    const PlanCase& c = GetParam();
    ReadPlan plan;
    FillReadPlan(plan, c.Range);
    // Collected as pairs so one comparison covers count, order and values; an empty plan matches
    // an empty row.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> blocks;
    for (const ReadBlock& block : plan) {
        blocks.emplace_back(block.StartAddress, block.Quantity);
        EXPECT_EQ(block.Function, c.Range.FunctionIndex + 1);
        // Only the low eight bits count, so 257 expects slave 1.
        EXPECT_EQ(block.SlaveAddress, static_cast<std::uint8_t>(c.Range.SlaveAddress));
    }
    EXPECT_EQ(blocks, c.Blocks);
}

// FunctionIndex, SlaveAddress, StartAddress, Length
const PlanCase PlanCases[] = {
    {"HoldingRegisters300", {2, 1, 1, 300}, {{1, 125}, {126, 125}, {251, 50}}},
    {"Coils5000", {0, 1, 10, 5000}, {{10, 2000}, {2010, 2000}, {4010, 1000}}},
    {"InputRegistersOneFullBlock", {3, 1, 1, 125}, {{1, 125}}},
    {"InputRegisters127", {3, 1, 1, 127}, {{1, 125}, {126, 2}}},
    {"DiscreteInputsOneFullBlock", {1, 1, 1, 2000}, {{1, 2000}}},
    {"DiscreteInputs2001", {1, 1, 1, 2001}, {{1, 2000}, {2001, 1}}},
    {"StartWrapsAt65536", {2, 1, 65500, 254}, {{65500, 125}, {89, 125}, {214, 4}}},
    {"BitsWrapToo", {0, 1, 65535, 2002}, {{65535, 2000}, {1999, 2}}},
    {"LengthZero", {2, 1, 1, 0}, {}},
    {"Length65536IsZero", {2, 1, 1, 65536}, {}},
    {"Length65537IsOne", {2, 1, 7, 65537}, {{7, 1}}},
    {"SlaveLowEightBits", {2, 257, 1, 1}, {{1, 1}}},
};

// The names become part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Ranges, ReadPlanTest, ::testing::ValuesIn(PlanCases),
                         [](const ::testing::TestParamInfo<PlanCase>& info) { return info.param.Name; });

}  // namespace
