// The RTU transactions against a peer the test plays on a pty: the exact
// request bytes, every answer check and which code wins, the argument
// checks, and answers that arrive in pieces, late, or as noise.
#include <atomic>

#include "support/LineOnTime.h"
#include "transactions/exception_codes.h"
#include "transactions/serial_frames.h"
#include "transactions/serial_peer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Transaction = std::function<ResultCode(SerialPort&)>;

// Each pair is sent as it stands, high byte first: RegisterValue appears on the line as 12 34. FF
// 00 is the value Modbus defines for switching a single coil on.
const std::uint8_t OnValue[2] = {0xFF, 0x00};
const std::uint8_t RegisterValue[2] = {0x12, 0x34};
// Room for the 10 coils the write cases send: 8 in the first byte, 2 in the second.
const std::uint8_t CoilBytes[2] = {0xCD, 0x01};
const std::uint8_t RegisterBytes[6] = {0x00, 0x0A, 0x01, 0x02, 0xAB, 0xCD};

// Binds the arguments now and takes the port later: the case tables are built outside the fixture,
// whose Port exists only while a test runs. The copy capture is needed because these parameters
// are gone by then.
Transaction ReadRegisters(std::uint8_t f, std::uint8_t slave, std::uint32_t start, std::uint32_t n)
{
    return [=](SerialPort& p) { return p.ReadRegisters(f, slave, start, n); };
}
Transaction ReadBits(std::uint8_t f, std::uint8_t slave, std::uint32_t start, std::uint32_t n)
{
    return [=](SerialPort& p) { return p.ReadBits(f, slave, start, n); };
}
// The transaction keeps the pointer, not the two bytes behind it, so value must outlive the case.
// The constants at the top of this namespace do.
Transaction WriteSingle(std::uint8_t f, std::uint8_t slave, std::uint16_t start,
                        const std::uint8_t* value)
{
    return [=](SerialPort& p) { return p.WriteSingle(f, slave, start, value); };
}
// byteCount and coils are passed separately, so a case can make either one illegal, such as 0
// bytes for 8 coils.
Transaction WriteCoils(std::uint8_t f, std::uint8_t slave, std::uint16_t start,
                       std::uint8_t byteCount, std::uint16_t coils)
{
    return [=](SerialPort& p) {
        return p.WriteMultipleCoils(f, slave, start, CoilBytes, byteCount, coils);
    };
}
// data is kept as a pointer too. An array local to a table function would be gone when the test
// runs, which is why the 123-register case has its own lambda.
Transaction WriteRegisters(std::uint8_t f, std::uint8_t slave, std::uint16_t start,
                           const std::uint8_t* data, std::uint16_t n)
{
    return [=](SerialPort& p) { return p.WriteMultipleRegisters(f, slave, start, data, n); };
}

// ---------------------------------------------------------------------------
// Request frames of every function, and the good answer each one takes.

struct FrameCase {
    const char* Name;
    Transaction Run;
    Bytes Request;  // as it must appear on the line
    Bytes Answer;   // a good answer
};

class RequestFrame : public SerialPeerTest, public testing::WithParamInterface<FrameCase> {};

TEST_P(RequestFrame, GoesOutExactlyAndItsGoodAnswerSucceeds)
{
    const FrameCase& c = GetParam();
    // The peer must know how many bytes to wait for before it answers, so the length of the
    // expected request is passed along with the answer.
    const ResultCode result =
        Exchange([&] { return c.Run(Port); }, c.Request.size(), c.Answer);
    // Request is what the peer read from the line and LastRequest what the port recorded.
    // Comparing both with the table catches a port that logs something other than what it sends.
    EXPECT_EQ(Request, c.Request);
    EXPECT_EQ(result, Result::Success);
    EXPECT_EQ(Port.LastRequest, c.Request);
    EXPECT_EQ(Port.LastResponse, c.Answer);
    // Looks at the first Answer.size() bytes of the buffer; whatever lies behind them does not
    // matter.
    EXPECT_TRUE(std::equal(c.Answer.begin(), c.Answer.end(), Port.ReceiveBuffer()));
}

std::vector<FrameCase> FrameCases()
{
    // 123 registers of 2 bytes are 246 zero bytes, and 1968 coils at 8 to a byte are 246 bytes as
    // well, so both byte count fields below hold 0xF6.
    Bytes wideRegisters(123 * 2);
    Bytes wideCoils(1968 / 8, 0xA5);
    // Start numbers count from 1 and the line carries one less: 20 goes out as 0x0013, 65536 as
    // 0xFFFF. A read answer is 5 bytes longer than its data (slave, function, byte count, two of
    // CRC), so 127 registers give 254 + 5 = 259 and 2040 coils 255 + 5 = 260. Bits round up to
    // whole bytes: 9 inputs take 2. The first read and the single coil write spell out their CRC
    // bytes, so the port's CRC is also held against numbers that do not come from WithCrc.
    return {
        {"ReadTenHoldingRegisters", ReadRegisters(3, 1, 1, 10),
         {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}, ReadAnswer(1, 3, 20)},
        {"ReadInputRegistersOfSlave200", ReadRegisters(4, 200, 9, 1),
         WithCrc({200, 0x04, 0x00, 0x08, 0x00, 0x01}), ReadAnswer(200, 4, 2)},
        {"Read127RegistersTakesA259ByteAnswer", ReadRegisters(3, 1, 65536, 127),
         WithCrc({0x01, 0x03, 0xFF, 0xFF, 0x00, 0x7F}), ReadAnswer(1, 3, 254)},
        {"ReadCoils", ReadBits(1, 0x11, 20, 37), WithCrc({0x11, 0x01, 0x00, 0x13, 0x00, 0x25}),
         ReadAnswer(0x11, 1, 5)},
        {"ReadNineDiscreteInputsTakesTwoBytes", ReadBits(2, 1, 1, 9),
         WithCrc({0x01, 0x02, 0x00, 0x00, 0x00, 0x09}), ReadAnswer(1, 2, 2)},
        {"Read2040CoilsTakesA260ByteAnswer", ReadBits(1, 1, 100, 2040),
         WithCrc({0x01, 0x01, 0x00, 0x63, 0x07, 0xF8}), ReadAnswer(1, 1, 255)},
        {"WriteSingleCoil", WriteSingle(5, 0x11, 0xAD, OnValue),
         {0x11, 0x05, 0x00, 0xAC, 0xFF, 0x00, 0x4E, 0x8B},
         {0x11, 0x05, 0x00, 0xAC, 0xFF, 0x00, 0x4E, 0x8B}},
        {"WriteSingleRegister", WriteSingle(6, 7, 2, RegisterValue),
         WithCrc({0x07, 0x06, 0x00, 0x01, 0x12, 0x34}), WithCrc({0x07, 0x06, 0x00, 0x01, 0x12, 0x34})},
        {"WriteMultipleCoils", WriteCoils(15, 0x11, 20, 2, 10),
         WithCrc({0x11, 0x0F, 0x00, 0x13, 0x00, 0x0A, 0x02, 0xCD, 0x01}),
         WithCrc({0x11, 0x0F, 0x00, 0x13, 0x00, 0x0A})},
        {"WriteThreeRegistersSends19Bytes", WriteRegisters(16, 1, 2, RegisterBytes, 3),
         WithCrc({0x01, 0x10, 0x00, 0x01, 0x00, 0x03, 0x06, 0x00, 0x0A, 0x01, 0x02, 0xAB, 0xCD}),
         WithCrc({0x01, 0x10, 0x00, 0x01, 0x00, 0x03})},
        {"Write123RegistersSends255Bytes",
         [wideRegisters](SerialPort& p) {
             // The lambda holds its own copy of the vector, so data() is still valid after
             // FrameCases has returned.
             return p.WriteMultipleRegisters(16, 1, 1, wideRegisters.data(), 123);
         },
         [&] {
             // Seven bytes come before the data: slave, function, address, quantity 0x007B = 123
             // and byte count 0xF6 = 246. With the CRC that makes 7 + 246 + 2 = 255.
             Bytes b = {0x01, 0x10, 0x00, 0x00, 0x00, 0x7B, 0xF6};
             b.insert(b.end(), wideRegisters.begin(), wideRegisters.end());
             return WithCrc(b);
         }(),
         WithCrc({0x01, 0x10, 0x00, 0x00, 0x00, 0x7B})},
        {"Write1968CoilsSends255Bytes",
         [wideCoils](SerialPort& p) {
             return p.WriteMultipleCoils(15, 1, 1, wideCoils.data(), 246, 1968);
         },
         [&] {
             // The quantity 0x07B0 is 1968, and the byte count is again 0xF6 = 246, so this frame
             // is 255 bytes long too.
             Bytes b = {0x01, 0x0F, 0x00, 0x00, 0x07, 0xB0, 0xF6};
             b.insert(b.end(), wideCoils.begin(), wideCoils.end());
             return WithCrc(b);
         }(),
         WithCrc({0x01, 0x0F, 0x00, 0x00, 0x07, 0xB0})},
    };
}

INSTANTIATE_TEST_SUITE_P(EveryFunction, RequestFrame, testing::ValuesIn(FrameCases()),
                         [](const testing::TestParamInfo<FrameCase>& info) {
                             // The name becomes part of the test's name, so it has to be unique
                             // within its table and made of letters, digits and underscores.
                             return std::string(info.param.Name);
                         });

// ---------------------------------------------------------------------------
// Answer checks: what each faulty answer gives, and which fault wins.

struct AnswerCase {
    const char* Name;
    Transaction Run;
    // Bytes the peer reads before it answers: 8 for reads and single writes, 9 plus the data for
    // multiple writes. Three registers give 9 + 6 = 15, ten coils 9 + 2 = 11.
    std::size_t RequestLength;
    Bytes Answer;
    // Either one of the Result constants or, for an exception answer, the plain code it carried,
    // such as 2.
    ResultCode Expected;
};

class AnswerCheck : public SerialPeerTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerCheck, GivesItsResultCode)
{
    const AnswerCase& c = GetParam();
    EXPECT_EQ(Exchange([&] { return c.Run(Port); }, c.RequestLength, c.Answer), c.Expected);
    // A refused answer is still kept byte for byte; in the time-out case both sides are empty.
    EXPECT_EQ(Port.LastResponse, c.Answer);
}

// Spoils the CRC and leaves the rest of the frame good. The frame needs at least two bytes, and
// its two CRC bytes must differ, or the swap changes nothing.
Bytes SwapLastTwo(Bytes b)
{
    std::swap(b[b.size() - 1], b[b.size() - 2]);
    return b;
}

std::vector<AnswerCase> AnswerCases()
{
    // An exception answer has 5 bytes and the function with its top bit set: 3 becomes 0x83. The
    // first two cases carry no proper CRC and the second names slave 9, yet their codes still come
    // through.
    const Transaction read2 = ReadRegisters(3, 1, 1, 2);  // good answer: 9 bytes
    const Transaction writeSingle = WriteSingle(6, 1, 5, RegisterValue);
    const Transaction writeRegisters = WriteRegisters(16, 1, 5, RegisterBytes, 3);
    // The cases with several faults fix the order of the checks: slave, function, count, CRC. To
    // get that far an answer needs the expected length, so the wrong byte count cases claim 2 data
    // bytes but send 4, which keeps them at 9 bytes. Of the echo of a write, the value or quantity
    // must match while the address may differ: start 5 goes out as 0x0004, and an echo of 0x0063
    // still succeeds.
    return {
        {"ExceptionCodeIsPassedOn", read2, 8, {0x01, 0x83, 0x02, 0x00, 0x00}, 2},
        {"ExceptionNeedsNeitherSlaveNorCrc", read2, 8, {0x09, 0x83, 0x04, 0x12, 0x34}, 4},
        {"ExceptionOfAnotherFunctionIsIllegal", read2, 8, WithCrc({0x01, 0x84, 0x02}),
         Result::IllegalResponse},
        {"ShortAnswerIsIllegal", read2, 8, WithCrc({0x01, 0x03, 0x02, 0x00, 0x01}),
         Result::IllegalResponse},
        {"LongerAnswerIsIllegal", read2, 8, ReadAnswer(1, 3, 6), Result::IllegalResponse},
        {"WrongSlave", read2, 8, ReadAnswer(2, 3, 4), Result::WrongSlaveAddress},
        {"WrongFunction", read2, 8, ReadAnswer(1, 4, 4), Result::WrongFunction},
        {"WrongByteCount", read2, 8, WithCrc({0x01, 0x03, 0x02, 0x00, 0x01, 0x00, 0x02}),
         Result::WrongCount},
        {"SwappedCrc", read2, 8, SwapLastTwo(ReadAnswer(1, 3, 4)), Result::CrcError},
        {"SlaveWinsOverFunctionAndCrc", read2, 8, SwapLastTwo(ReadAnswer(7, 4, 4)),
         Result::WrongSlaveAddress},
        {"FunctionWinsOverCountAndCrc", read2, 8,
         SwapLastTwo(WithCrc({0x01, 0x04, 0x02, 0x00, 0x01, 0x00, 0x02})), Result::WrongFunction},
        {"CountWinsOverCrc", read2, 8,
         SwapLastTwo(WithCrc({0x01, 0x03, 0x02, 0x00, 0x01, 0x00, 0x02})), Result::WrongCount},
        {"SingleWriteEchoingAnotherValue", writeSingle, 8,
         WithCrc({0x01, 0x06, 0x00, 0x04, 0x12, 0x35}), Result::WrongCount},
        {"SingleWriteEchoingAnotherAddressIsFine", writeSingle, 8,
         WithCrc({0x01, 0x06, 0x00, 0x63, 0x12, 0x34}), Result::Success},
        {"MultipleWriteEchoingAnotherQuantity", writeRegisters, 15,
         WithCrc({0x01, 0x10, 0x00, 0x04, 0x00, 0x02}), Result::WrongCount},
        {"MultipleWriteEchoingAnotherAddressIsFine", writeRegisters, 15,
         WithCrc({0x01, 0x10, 0x01, 0x00, 0x00, 0x03}), Result::Success},
        {"CoilWriteEchoingAnotherQuantity", WriteCoils(15, 1, 1, 2, 10), 11,
         WithCrc({0x01, 0x0F, 0x00, 0x00, 0x00, 0x0B}), Result::WrongCount},
        {"NothingIsATimeOut", read2, 8, {}, Result::TimeOut},
        // The wire carries only the low 16 bits of the quantity; an answer
        // to those (here: no bits at all) is not an answer to the quantity asked.
        {"CutWireQuantityNeverSucceeds", ReadBits(1, 1, 1, 0xFFFFFFF9u), 8, WithCrc({0x01, 0x01, 0x00}),
         Result::IllegalResponse},
    };
}

INSTANTIATE_TEST_SUITE_P(Table, AnswerCheck, testing::ValuesIn(AnswerCases()),
                         [](const testing::TestParamInfo<AnswerCase>& info) {
                             return std::string(info.param.Name);
                         });

class ExceptionCode : public SerialPeerTest, public testing::WithParamInterface<ExceptionCodeCase> {};

TEST_P(ExceptionCode, BecomesTheResultUnlessItIsOneOfTheMastersOwn)
{
    // Slave 1 refusing function 3 (0x83 = 0x80 + 3) with the code from the table. Code and
    // Expected are separate fields because the result need not be the same number.
    const Bytes answer = WithCrc({0x01, 0x83, GetParam().Code});
    EXPECT_EQ(Exchange([&] { return Port.ReadRegisters(3, 1, 1, 2); }, 8, answer), GetParam().Expected);
    EXPECT_EQ(Port.LastResponse, answer);
}

INSTANTIATE_TEST_SUITE_P(Table, ExceptionCode, testing::ValuesIn(ExceptionCodeCases),
                         [](const testing::TestParamInfo<ExceptionCodeCase>& info) {
                             return std::string(info.param.Name);
                         });

// ---------------------------------------------------------------------------
// Argument checks: refused calls send nothing and leave the last frames.

struct RefusedCase {
    const char* Name;
    Transaction Run;
};

class RefusedCall : public SerialPeerTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedCall, SendsNothingAndKeepsTheLastFrames)
{
    const Bytes good = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD};
    // A good exchange comes first, so that LastRequest and LastResponse hold something the refused
    // call could spoil. Comparing two empty frames would prove little.
    ASSERT_EQ(Exchange([&] { return Port.ReadRegisters(3, 1, 1, 10); }, 8, ReadAnswer(1, 3, 20)),
              Result::Success);
    // Copies, because the call under test works on the same port and could change the members.
    const Bytes lastRequest = Port.LastRequest;
    const Bytes lastResponse = Port.LastResponse;

    // Called directly and not through Exchange: no request should reach the peer, so there is
    // nothing for it to wait for or answer.
    EXPECT_EQ(GetParam().Run(Port), Result::WrongParameters);
    EXPECT_EQ(Port.LastRequest, lastRequest);
    EXPECT_EQ(Port.LastResponse, lastResponse);

    // Had the refused call sent anything, the peer would read it first.
    ASSERT_EQ(Exchange([&] { return Port.ReadRegisters(3, 1, 1, 10); }, 8, ReadAnswer(1, 3, 20)),
              Result::Success);
    // The peer takes 8 bytes, so stray bytes from the refused call would stand at the front of
    // Request and break this comparison.
    EXPECT_EQ(Request, good);
}

// A case spoils one argument and leaves the others legal, so the refusal can be put down to it;
// 1969 coils also need 247 bytes instead of 246. The upper limits are tested from both sides: 127
// registers read, 123 registers written and 1968 coils written succeed among the frame cases,
// while one more of each is refused here.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedCall,
    testing::Values(
        RefusedCase{"ReadRegistersQuantity0", ReadRegisters(3, 1, 1, 0)},
        RefusedCase{"ReadRegistersQuantity128", ReadRegisters(3, 1, 1, 128)},
        RefusedCase{"ReadRegistersFunction1", ReadRegisters(1, 1, 1, 10)},
        RefusedCase{"ReadRegistersSlave0", ReadRegisters(3, 0, 1, 10)},
        RefusedCase{"ReadRegistersStart0", ReadRegisters(4, 1, 0, 10)},
        RefusedCase{"ReadBitsQuantity0", ReadBits(1, 1, 1, 0)},
        RefusedCase{"ReadBitsFunction3", ReadBits(3, 1, 1, 8)},
        RefusedCase{"ReadBitsSlave0", ReadBits(2, 0, 1, 8)},
        RefusedCase{"ReadBitsStart0", ReadBits(2, 1, 0, 8)},
        RefusedCase{"WriteSingleFunction16", WriteSingle(16, 1, 1, RegisterValue)},
        RefusedCase{"WriteSingleSlave0", WriteSingle(5, 0, 1, OnValue)},
        RefusedCase{"WriteSingleStart0", WriteSingle(6, 1, 0, RegisterValue)},
        RefusedCase{"WriteCoilsByteCount0", WriteCoils(15, 1, 1, 0, 8)},
        RefusedCase{"WriteCoilsFunction16", WriteCoils(16, 1, 1, 2, 10)},
        RefusedCase{"WriteCoilsSlave0", WriteCoils(15, 0, 1, 2, 10)},
        RefusedCase{"WriteCoilsStart0", WriteCoils(15, 1, 0, 2, 10)},
        RefusedCase{"WriteRegistersQuantity0", WriteRegisters(16, 1, 1, RegisterBytes, 0)},
        // The most one write may carry: 123 registers, 1968 coils.
        RefusedCase{"WriteRegistersQuantity124", WriteRegisters(16, 1, 1, RegisterBytes, 124)},
        RefusedCase{"WriteCoilsCount1969", WriteCoils(15, 1, 1, 247, 1969)},
        RefusedCase{"WriteRegistersFunction15", WriteRegisters(15, 1, 1, RegisterBytes, 3)},
        RefusedCase{"WriteRegistersSlave0", WriteRegisters(16, 0, 1, RegisterBytes, 3)},
        RefusedCase{"WriteRegistersStart0", WriteRegisters(16, 1, 0, RegisterBytes, 3)}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------
// Answers the driver hands over in pieces, with trailing bytes, or late.

struct PiecesCase {
    const char* Name;
    std::vector<AnswerPiece> Pieces;
};

class AnswerInPieces : public SerialPeerTest, public testing::WithParamInterface<PiecesCase> {};

// Judged only where the peer's pauses stayed as short as meant.
TEST_P(AnswerInPieces, IsReadAsOneAnswer)
{
    const Bytes whole = ReadAnswer(1, 3, 20);
    RunWhileTheLineKeepsTime([&] {
        EXPECT_EQ(Exchange([&] { return Port.ReadRegisters(3, 1, 1, 10); }, 8, GetParam().Pieces),
                  Result::Success);
        // For the case with trailing bytes this is the real check: 28 bytes are sent, but the
        // response must be the 25 that belong to the answer.
        EXPECT_EQ(Port.LastResponse, whole);
        return LatePieces;
    });
}

// Cuts whole into pieces of the given sizes and makes the rest the last piece: {3, 10} of 25 bytes
// gives 3, 10 and 12. The sizes must not add up to more than whole holds, since the iterators are
// not checked against its end.
std::vector<AnswerPiece> Split(const Bytes& whole, std::vector<std::size_t> sizes, int pauseMs)
{
    std::vector<AnswerPiece> pieces;
    std::size_t at = 0;
    for (std::size_t size : sizes) {
        // The first piece goes without a pause, so the gaps lie between pieces and not before the
        // answer.
        pieces.push_back({Bytes(whole.begin() + at, whole.begin() + at + size), at ? pauseMs : 0});
        at += size;
    }
    // Skipped when the sizes already cover everything, as in the byte by byte case; otherwise an
    // empty piece would follow.
    if (at < whole.size()) pieces.push_back({Bytes(whole.begin() + at, whole.end()), pauseMs});
    return pieces;
}

std::vector<PiecesCase> PiecesCases()
{
    const Bytes whole = ReadAnswer(1, 3, 20);
    // The parentheses matter: this is 25 sizes of 1, while braces would make a list of the two
    // sizes 25 and 1.
    std::vector<std::size_t> ones(whole.size(), 1);
    Bytes withTail = whole;
    withTail.insert(withTail.end(), {0x00, 0xFF, 0x55});
    return {
        {"SplitInTheHeader", Split(whole, {1}, 5)},
        {"SplitAfterTheHeader", Split(whole, {3, 10}, 5)},
        {"SplitBeforeTheCrc", Split(whole, {whole.size() - 2}, 5)},
        {"ByteByByte", Split(whole, ones, 1)},
        {"TrailingBytesStayBehind", {{withTail, 0}}},
    };
}

INSTANTIATE_TEST_SUITE_P(Table, AnswerInPieces, testing::ValuesIn(PiecesCases()),
                         [](const testing::TestParamInfo<PiecesCase>& info) {
                             return std::string(info.param.Name);
                         });

TEST_F(SerialPeerTest, TimeOutLeavesAnEmptyResponseAndTheRequest)
{
    // Taken before the request goes out, so the measured time covers the whole wait. The steady
    // clock does not jump when the system time is set.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Exchange([&] { return Port.ReadBits(1, 1, 1, 8); }, 8, Bytes{}), Result::TimeOut);
    // A lower bound only: the wait may never be cut short.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(Port.TimeoutMs));
    EXPECT_TRUE(Port.LastResponse.empty());
    // The request did go out, so it stays on record although no answer came.
    EXPECT_EQ(Port.LastRequest, Request);
}

TEST_F(SerialPeerTest, LateAnswerIsDiscardedBeforeTheNextRequest)
{
    ASSERT_EQ(Exchange([&] { return Port.ReadRegisters(3, 1, 1, 10); }, 8, Bytes{}),
              Result::TimeOut);
    // The first answer comes after the time-out and waits at the port.
    Peer.Write(ReadAnswer(1, 3, 20));
    // Without this wait the old answer could still be on its way when the next request clears the
    // port, and would then arrive as if it were the new answer.
    ASSERT_TRUE(Peer.WaitDelivered(5000));

    // Differs from the late answer in length (9 bytes against 25) and in data, so taking the old
    // one could not pass for success.
    Bytes second = {0x01, 0x03, 0x04, 0xAA, 0xBB, 0xCC, 0xDD};
    second = WithCrc(second);
    EXPECT_EQ(Exchange([&] { return Port.ReadRegisters(3, 1, 1, 2); }, 8, second),
              Result::Success);
    EXPECT_EQ(Port.LastResponse, second);
    EXPECT_EQ(Request, WithCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x02}));
}

TEST_F(SerialPeerTest, ALineFullOfNoiseEndsTheReceive)
{
    // Atomic because this thread sets it while the noise thread reads it.
    std::atomic<bool> stop{false};
    std::thread noise([&] {
        Bytes chunk(64);
        // Steps of 37 cut to a byte give 0, 37, 74 and so on, wrapping at i = 7 to 259 - 256 = 3.
        // No value repeats within the 64 bytes.
        for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<std::uint8_t>(i * 37);
        while (!stop) {
            Peer.Write(chunk);
            Peer.Read(4096, 0);  // take the requests so the line never fills
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Run directly on the port, since the noise thread is using the peer. One read and one write
    // are tried, as their answers are checked differently.
    for (const Transaction& t : {ReadRegisters(3, 1, 1, 10), WriteSingle(6, 1, 1, RegisterValue)}) {
        const ResultCode result = t(Port);
        // Which fault is reported depends on where in the noise the receive begins, so only the
        // two impossible results are ruled out: noise is no good answer, and a line that keeps
        // delivering is not silent.
        EXPECT_NE(result, Result::Success);
        EXPECT_NE(result, Result::TimeOut);
        EXPECT_LE(Port.LastResponse.size(), sizeof Port.RxBuffer);
    }
    uint32_t count = 0;
    // Asks for as much as the whole buffer holds while the noise still runs, so the receive has to
    // end by itself and not because the line went quiet.
    EXPECT_TRUE(Port.ReceiveFrame(count, sizeof Port.RxBuffer));
    EXPECT_GT(count, 0u);
    // The thread uses stop and Peer by reference and must be joined before they go. Destroying a
    // thread that was not joined ends the program, so the checks above are EXPECT: a failing
    // ASSERT would return before this point.
    stop = true;
    noise.join();
}

}  // namespace
