/*
 * Checks the table-driven CRC of RTU frames in two ways. Fixed frames are compared with known
 * check bytes, which would catch a mistake shared by both calculations; a sweep of two-byte inputs
 * is then compared with BitwiseCrc, which uses no tables.
 */
#include <gtest/gtest.h>

#include "transactions/Crc.h"
#include "transactions/serial_frames.h"

namespace {

struct CrcCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    std::uint8_t First;
    std::uint8_t Second;
};

class CrcTest : public testing::TestWithParam<CrcCase> {};

TEST_P(CrcTest, GivesTheWireBytes)
{
    const CrcCase& c = GetParam();
    const Crc::Bytes crc = Crc::Compute(c.Bytes.data(), c.Bytes.size());
    EXPECT_EQ(crc.First, c.First);
    EXPECT_EQ(crc.Second, c.Second);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, CrcTest,
    testing::Values(
        CrcCase{"ReadTenHoldingRegisters", {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}, 0xC5, 0xCD},
        CrcCase{"ReadThreeHoldingRegistersOfSlave17", {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}, 0x76,
                0x87},
        CrcCase{"ReadOneInputRegisterOfSlave17", {0x11, 0x04, 0x00, 0x08, 0x00, 0x01}, 0xB2, 0x98},
        CrcCase{"WriteOneCoilOfSlave17", {0x11, 0x05, 0x00, 0xAC, 0xFF, 0x00}, 0x4E, 0x8B},
        CrcCase{"NoBytesLeavesTheStartValue", {}, 0xFF, 0xFF}),
    [](const testing::TestParamInfo<CrcCase>& info) { return std::string(info.param.Name); });

// Every entry of both tables, against the CRC computed bit by bit: a
// single wrong table byte shows up as a wrong CRC for some two-byte input.
TEST(CrcTables, AgreeWithTheBitwiseCrcForEveryIndex)
{
    // Eight shifts of BitwiseCrc's loop turn 1 into 0xC0C1: HighTable holds its low-order byte
    // 0xC1, LowTable its high-order byte 0xC0.
    EXPECT_EQ(Crc::HighTable[0], 0x00);
    EXPECT_EQ(Crc::HighTable[1], 0xC1);
    EXPECT_EQ(Crc::LowTable[1], 0xC0);
    // The start value 0xFFFF makes the first byte's index 0xFF ^ a, so 256 values of a reach every
    // index once.
    for (int a = 0; a < 256; ++a) {
        for (int b : {0x00, 0x5A, 0xFF}) {
            const std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(a),
                                                     static_cast<std::uint8_t>(b)};
            SCOPED_TRACE(testing::Message() << "bytes " << a << " " << b);
            const std::uint16_t expected = BitwiseCrc(bytes);
            const Crc::Bytes crc = Crc::Compute(bytes.data(), bytes.size());
            // First is the low-order byte, sent first: 0xCDC5 goes out as C5 CD.
            EXPECT_EQ(crc.First, expected & 0xFF);
            EXPECT_EQ(crc.Second, expected >> 8);
        }
    }
}

}  // namespace
