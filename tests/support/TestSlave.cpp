#include "support/TestSlave.h"

#include <modbus/modbus.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef QUORVANE_TEST_SLAVE
#error "QUORVANE_TEST_SLAVE must name the modbus_test_slave binary"
#endif

extern char** environ;

namespace {
// A loaded 2-core machine under a sanitizer can take a while to start a
// process; this is only an upper bound on waiting for READY.
constexpr int ReadyLimitMs = 20000;
constexpr int StopLimitMs = 5000;
}  // namespace

TestSlave::TestSlave() : TestSlave(Options{}) {}

TestSlave::TestSlave(const Options& options) : SlaveId(options.Slave)
{
    char pathTemplate[] = "/tmp/quorvane-slave-writes-XXXXXX";
    const int recordFd = mkstemp(pathTemplate);
    if (recordFd == -1) {
        Problem = "cannot make the record file: " + std::string(std::strerror(errno));
        return;
    }
    close(recordFd);
    RecordPath = pathTemplate;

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

    int pipeFds[2];
    if (pipe(pipeFds) == -1) {
        Problem = "pipe: " + std::string(std::strerror(errno));
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    StdoutFd = pipeFds[0];
    if (rc != 0) {
        Problem = "cannot start " + args[0] + ": " + std::strerror(rc);
        return;
    }
    Child = pid;

    // Read stdout up to the first line, which must be READY.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ReadyLimitMs);
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            Problem = "the test slave did not say READY in time";
            return;
        }
        pollfd p{StdoutFd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready == -1 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char chunk[256];
        const ssize_t n = read(StdoutFd, chunk, sizeof chunk);
        if (n <= 0) {
            Problem = "the test slave ended before it served (see its stderr)";
            return;
        }
        line.append(chunk, static_cast<std::size_t>(n));
    }
    line.resize(line.find('\n'));
    std::istringstream words(line);
    std::string ready, first, second;
    words >> ready >> first >> second;
    const std::string& portWord = options.Device.empty() ? first : second;
    if (ready != "READY" || portWord.empty()) {
        Problem = "unexpected first line from the test slave: " + line;
        return;
    }
    TcpPort = static_cast<std::uint16_t>(std::stoi(portWord));
    IsReady = true;
}

TestSlave::~TestSlave()
{
    Stop();
    if (StdoutFd != -1) close(StdoutFd);
    if (!RecordPath.empty()) unlink(RecordPath.c_str());
}

bool TestSlave::Stop()
{
    if (Child <= 0) return false;
    kill(Child, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StopLimitMs);
    for (;;) {
        const pid_t done = waitpid(Child, &status, WNOHANG);
        if (done == Child) break;
        if (done == -1 && errno != EINTR) {
            Child = -1;
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(Child, SIGKILL);
            waitpid(Child, &status, 0);
            Child = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Child = -1;
    IsReady = false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> TestSlave::WriteLines() const
{
    std::vector<std::string> lines;
    std::ifstream in(RecordPath);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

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

template <typename Read>
bool TestSlave::ReadMap(Read read)
{
    if (!IsReady) return false;
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", TcpPort);
    if (ctx == nullptr) {
        Problem = "modbus_new_tcp failed";
        return false;
    }
    modbus_set_slave(ctx, SlaveId);
    modbus_set_response_timeout(ctx, 5, 0);
    bool ok = modbus_connect(ctx) == 0 && read(ctx);
    if (!ok) Problem = std::string("reading the slave's map: ") + modbus_strerror(errno);
    modbus_close(ctx);
    modbus_free(ctx);
    return ok;
}

bool TestSlave::ReadHolding(int address, int count, std::vector<std::uint16_t>& values)
{
    values.assign(static_cast<std::size_t>(count), 0);
    return ReadMap([&](modbus_t* ctx) {
        return modbus_read_registers(ctx, address, count, values.data()) == count;
    });
}

bool TestSlave::ReadInputRegisters(int address, int count, std::vector<std::uint16_t>& values)
{
    values.assign(static_cast<std::size_t>(count), 0);
    return ReadMap([&](modbus_t* ctx) {
        return modbus_read_input_registers(ctx, address, count, values.data()) == count;
    });
}

bool TestSlave::ReadCoils(int address, int count, std::vector<std::uint8_t>& values)
{
    values.assign(static_cast<std::size_t>(count), 0);
    return ReadMap(
        [&](modbus_t* ctx) { return modbus_read_bits(ctx, address, count, values.data()) == count; });
}

bool TestSlave::ReadDiscreteInputs(int address, int count, std::vector<std::uint8_t>& values)
{
    values.assign(static_cast<std::size_t>(count), 0);
    return ReadMap([&](modbus_t* ctx) {
        return modbus_read_input_bits(ctx, address, count, values.data()) == count;
    });
}
