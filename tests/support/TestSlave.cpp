/*
 * Launches the slave process with arguments built from the options, learns its TCP port from the
 * READY line, and then observes it along two paths. Writes are parsed from a record file that the
 * slave fills, while the live map is read over TCP through ReadSlaveMap. Map reads need a
 * successful start and end with Stop; the record stays readable after it.
 */
#include "support/TestSlave.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>


#ifndef QUORVANE_TEST_SLAVE
#error "QUORVANE_TEST_SLAVE must name the modbus_test_slave binary"
#endif

namespace {
// A loaded 2-core machine under a sanitizer can take a while to start a
// process; this is only an upper bound on waiting for READY.
constexpr int ReadyLimitMs = 20000;
}  // namespace

TestSlave::TestSlave() : TestSlave(Options{}) {}

TestSlave::TestSlave(const Options& options) : SlaveId(options.Slave)
{
    RecordPath = Files.Path("writes");
    // Creates the file empty, so that reading the record before the first write gives an empty
    // list and an unusable path is reported here.
    std::ofstream(RecordPath).flush();
    if (!std::ifstream(RecordPath)) {
        Problem = "cannot make the record file " + RecordPath;
        return;
    }

    std::vector<std::string> args = {QUORVANE_TEST_SLAVE};
    auto add = [&](const std::string& option, const std::string& value) {
        args.push_back(option);
        args.push_back(value);
    };
    if (!options.Device.empty()) {
        add("--rtu", options.Device);
        add("--baud", std::to_string(options.Baud));
        add("--parity", std::string(1, options.Parity));
    }
    // Passed in RTU mode too, since ReadMap goes over TCP in both modes.
    add("--tcp", "0");
    add("--slave", std::to_string(options.Slave));
    if (options.OnlyOwnId) args.push_back("--only-own-id");
    if (options.AnswerDelayMs > 0) add("--answer-delay-ms", std::to_string(options.AnswerDelayMs));
    if (options.DropFirst > 0) add("--drop-first", std::to_string(options.DropFirst));
    if (options.DropEvery > 0) add("--drop-every", std::to_string(options.DropEvery));
    for (const char* map : {"--coils", "--inputs", "--holding", "--input-registers"})
        add(map, std::to_string(options.MapSize));
    add("--record", RecordPath);
    for (const auto& extra : options.ExtraArgs) args.push_back(extra);

    if (!Process.Start(args, "READY", ReadyLimitMs)) {
        Problem = Process.Error();
        return;
    }
    // The first line says where it serves.
    std::string line = Process.Output();
    // Without a newline, find gives npos and min keeps the whole text.
    line.resize(std::min(line.find('\n'), line.size()));
    std::istringstream words(line);
    std::string ready, first, second;
    words >> ready >> first >> second;
    // The port is the second word over TCP, as in "READY 40001", but the third when a device is
    // given.
    const std::string& portWord = options.Device.empty() ? first : second;
    if (ready != "READY" || portWord.empty()) {
        Problem = "unexpected first line from the test slave: " + line;
        return;
    }
    TcpPort = static_cast<std::uint16_t>(std::stoi(portWord));
    IsReady = true;
}

TestSlave::~TestSlave() { Stop(); }

bool TestSlave::Stop()
{
    // Cleared first, so ReadMap refuses from here on instead of contacting a stopped slave.
    IsReady = false;
    return Process.Stop();
}

std::vector<std::string> TestSlave::WriteLines() const
{
    std::vector<std::string> lines;
    std::ifstream in(RecordPath);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The first three words are decimal and the rest hexadecimal: "1 16 10 000A 0014" gives unit 1,
// function 16, address 10 and the values 10 and 20.
std::vector<TestSlave::RecordedWrite> TestSlave::Writes() const
{
    std::vector<RecordedWrite> writes;
    for (const auto& line : WriteLines()) {
        std::istringstream words(line);
        RecordedWrite w;
        words >> w.Unit >> w.Function >> w.Address;
        for (std::string v; words >> v;)
            w.Values.push_back(static_cast<std::uint16_t>(std::stoul(v, nullptr, 16)));
        writes.push_back(std::move(w));
    }
    return writes;
}

// Shared by the four readers; Value is a byte for bits and 16 bits wide for registers. A failed
// read leaves count zeros in values, and a slave that is not ready leaves Problem as it was.
template <typename Value>
bool TestSlave::ReadMap(SlaveMapKind kind, int address, int count, std::vector<Value>& values)
{
    values.assign(static_cast<std::size_t>(count), 0);
    if (!IsReady) return false;
    std::vector<std::uint16_t> read;
    if (!ReadSlaveMap(TcpPort, SlaveId, kind, address, count, read, Problem)) {
        Problem = "reading the slave's map: " + Problem;
        return false;
    }
    // Fits exactly, because a successful ReadSlaveMap leaves count elements in read.
    std::copy(read.begin(), read.end(), values.begin());
    return true;
}

bool TestSlave::ReadHolding(int address, int count, std::vector<std::uint16_t>& values)
{
    return ReadMap(SlaveMapKind::Holding, address, count, values);
}

bool TestSlave::ReadInputRegisters(int address, int count, std::vector<std::uint16_t>& values)
{
    return ReadMap(SlaveMapKind::InputRegisters, address, count, values);
}

bool TestSlave::ReadCoils(int address, int count, std::vector<std::uint8_t>& values)
{
    return ReadMap(SlaveMapKind::Coils, address, count, values);
}

bool TestSlave::ReadDiscreteInputs(int address, int count, std::vector<std::uint8_t>& values)
{
    return ReadMap(SlaveMapKind::DiscreteInputs, address, count, values);
}
