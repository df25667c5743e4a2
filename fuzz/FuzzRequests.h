#pragma once
// One transaction of either link, drawn from the fuzzer's bytes.
#include <cstdint>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "platform/widgets/MessageBox.h"
#include "transactions/Pdu.h"

enum class Kind : std::uint8_t { ReadBits, ReadRegisters, WriteSingle, WriteCoils, WriteRegisters };

struct FuzzRequest {
    Kind What = Kind::ReadRegisters;
    std::uint8_t Function = 3;
    std::uint8_t Slave = 1;
    std::uint32_t Start = 1;
    std::uint32_t Quantity = 1;
    std::uint8_t ByteCount = 1;  // 15: coil data bytes
    std::uint8_t Value[2] = {0, 0};
    std::vector<std::uint8_t> Data;  // 512 bytes, as in a queued write
};

inline FuzzRequest TakeRequest(FuzzedDataProvider& in)
{
    FuzzRequest r;
    r.What = static_cast<Kind>(in.ConsumeIntegralInRange<int>(0, 4));
    // Mostly the function that belongs to the transaction; sometimes any,
    // to reach the argument checks.
    const bool anyFunction = in.ConsumeIntegralInRange<int>(0, 15) == 0;
    static const std::uint8_t Functions[5][2] = {{1, 2}, {3, 4}, {5, 6}, {15, 15}, {16, 16}};
    r.Function = anyFunction ? in.ConsumeIntegral<std::uint8_t>()
                             : Functions[static_cast<int>(r.What)][in.ConsumeBool()];
    r.Slave = in.ConsumeIntegral<std::uint8_t>();
    r.Start = in.ConsumeIntegralInRange<std::uint32_t>(0, 70000);
    switch (r.What) {
    case Kind::ReadBits: r.Quantity = in.ConsumeIntegralInRange<std::uint32_t>(0, 2100); break;
    case Kind::ReadRegisters: r.Quantity = in.ConsumeIntegralInRange<std::uint32_t>(0, 130); break;
    case Kind::WriteCoils: r.Quantity = in.ConsumeIntegralInRange<std::uint32_t>(0, 2100); break;
    case Kind::WriteRegisters: r.Quantity = in.ConsumeIntegralInRange<std::uint32_t>(0, 130); break;
    case Kind::WriteSingle: r.Quantity = 1; break;
    }
    r.ByteCount = in.ConsumeBool() ? static_cast<std::uint8_t>((r.Quantity + 7) / 8)
                                   : in.ConsumeIntegral<std::uint8_t>();
    r.Value[0] = in.ConsumeIntegral<std::uint8_t>();
    r.Value[1] = in.ConsumeIntegral<std::uint8_t>();
    r.Data.assign(512, 0xA5);
    return r;
}

// Length of the good answer's PDU (function code onwards).
inline std::size_t GoodAnswerPduLength(const FuzzRequest& r)
{
    switch (r.What) {
    case Kind::ReadBits: return 2 + (r.Quantity + 7) / 8;
    case Kind::ReadRegisters: return 2 + 2 * r.Quantity;
    default: return 5;
    }
}

// Whether a transaction must refuse the request before sending anything.
// The RTU reads take 32-bit start and quantity, the rest 16 bits (and the
// TCP register write an 8-bit count); start 0 has no wire address. A write
// carries at most 123 registers or 1968 coils.
inline bool MustRefuse(const FuzzRequest& r, bool tcp)
{
    const bool slaveOk = r.Slave != 0;
    const auto start16 = static_cast<std::uint16_t>(r.Start);
    const auto quantity16 = static_cast<std::uint16_t>(r.Quantity);
    const std::uint32_t readStart = tcp ? start16 : r.Start;
    const std::uint32_t readQuantity = tcp ? quantity16 : r.Quantity;
    switch (r.What) {
    case Kind::ReadBits:
        return !((r.Function == 1 || r.Function == 2) && slaveOk && readQuantity != 0 && readStart != 0);
    case Kind::ReadRegisters:
        return !((r.Function == 3 || r.Function == 4) && slaveOk && readQuantity >= 1 &&
                 readQuantity <= 127 && readStart != 0);
    case Kind::WriteSingle:
        return !((r.Function == 5 || r.Function == 6) && slaveOk && start16 != 0);
    case Kind::WriteCoils:
        return !(r.Function == 15 && slaveOk && r.ByteCount != 0 && start16 != 0 &&
                 quantity16 <= Pdu::MaxWriteCoils);
    case Kind::WriteRegisters: {
        const std::uint32_t count = tcp ? static_cast<std::uint8_t>(r.Quantity) : quantity16;
        return !(r.Function == 16 && slaveOk && count >= 1 && count <= Pdu::MaxWriteRegisters &&
                 start16 != 0);
    }
    }
    return true;
}

// One or two transactions in a row on the same link: the second meets
// whatever the first one's answer left behind.
inline std::vector<FuzzRequest> TakeRequests(FuzzedDataProvider& in)
{
    std::vector<FuzzRequest> requests(in.ConsumeIntegralInRange<std::size_t>(1, 2));
    for (auto& r : requests) r = TakeRequest(in);
    return requests;
}

inline int SilenceErrorBoxes()
{
    SetMessageBoxHandler([](const std::string&, const std::string&) {});
    return 0;
}
