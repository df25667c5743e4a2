// modbus_test_slave: a real Modbus slave for the tests, built on libmodbus.
//
//   modbus_test_slave --tcp PORT                 TCP on 127.0.0.1 (PORT 0: any free port)
//   modbus_test_slave --rtu DEVICE --baud N [--parity N|E|O] [--tcp PORT]
//
// With both --rtu and --tcp the same register map is served on both links,
// so a test can look at what an RTU master wrote through a TCP client.
//
// Options:
//   --slave ID            unit identifier / slave address (default 1)
//   --only-own-id         TCP: leave requests for other unit ids unanswered
//                         (RTU always answers its own address only)
//   --coils N --inputs N --holding N --input-registers N
//                         map sizes (default 1000 each); reading or writing
//                         past the end is answered with exception 2
//   --record FILE         append one line per write request received, before
//                         it is answered (see below); "-" is stderr
//   --say-writes FILE     the same, in words for a person (see below)
//   --answer-delay-ms MS  wait MS before answering every request
//   --drop-first N        leave the first N requests unanswered
//   --drop-every N        leave every Nth request unanswered (N, 2N, ...)
//
// Initial map: the demo slave's (demo/DemoMap.h): coil i = (i % 2 == 0),
// discrete input i = (i % 3 == 0), holding register i = 1000 + i, input
// register i = i (i is the 0-based wire address).
//
// Record line: "<unit> <function> <wire address> <values...>", all values
// hexadecimal: 4 digits per register for 06 and 16, the raw 16-bit value
// for 05 (FF00 / 0000), one "0"/"1" per coil for 15.
//
// In words: as the demo slave says them (demo/WriteWords.h): function,
// unit, the address as Quorvane's windows show it (coils 000001...,
// holding registers 400001...) and on the wire, values in decimal and
// hexadecimal:
//   write 06: unit 1, register 400005 (wire 4) = 4321 (0x10E1)
//   write 05: unit 1, coil 000003 (wire 2) = 1 (0xFF00)
//   write 15: unit 1, 10 coils 000001-000010 (wire 0-9) = 10110011 10 (bytes 0xCD 0x01)
//   write 16: unit 1, 2 registers 400001-400002 (wire 0-1):
//     register 400001 (wire 0) = 65535 (0xFFFF, signed -1)
//     register 400002 (wire 1) = 7 (0x0007)
//
// Once it serves it prints "READY <port>" (TCP), "READY <device>" (RTU) or
// "READY <device> <port>" (both) on stdout and flushes it. SIGTERM ends it
// cleanly with status 0.
#include <errno.h>
#include <modbus/modbus.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DemoMap.h"
#include "DemoSystem.h"
#include "WriteWords.h"

namespace {

struct Options {
    int TcpPort = -1;  // -1: no TCP
    std::string Device;
    int Baud = 9600;
    char Parity = 'N';
    int Slave = 1;
    bool OnlyOwnId = false;
    int Coils = 1000, Inputs = 1000, Holding = 1000, InputRegisters = 1000;
    std::string Record;
    std::string SayWrites;
    int AnswerDelayMs = 0;
    long DropFirst = 0;
    long DropEvery = 0;
};


[[noreturn]] void Usage(const char* why)
{
    std::fprintf(stderr, "modbus_test_slave: %s\n", why);
    std::fprintf(stderr,
                 "usage: modbus_test_slave (--tcp PORT | --rtu DEVICE --baud N [--parity N|E|O] "
                 "[--tcp PORT]) [--slave ID] [--only-own-id] [--coils N] [--inputs N] "
                 "[--holding N] [--input-registers N] [--record FILE] [--say-writes FILE] "
                 "[--answer-delay-ms MS] "
                 "[--drop-first N] [--drop-every N]\n");
    std::exit(2);
}

Options Parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage(("missing value after " + a).c_str());
            return argv[++i];
        };
        auto number = [&]() -> long {
            std::string v = value();
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || n < 0) Usage(("bad number for " + a).c_str());
            return n;
        };
        if (a == "--tcp") o.TcpPort = static_cast<int>(number());
        else if (a == "--rtu") o.Device = value();
        else if (a == "--baud") o.Baud = static_cast<int>(number());
        else if (a == "--parity") {
            std::string p = value();
            if (p != "N" && p != "E" && p != "O") Usage("parity is N, E or O");
            o.Parity = p[0];
        } else if (a == "--slave") o.Slave = static_cast<int>(number());
        else if (a == "--only-own-id") o.OnlyOwnId = true;
        else if (a == "--coils") o.Coils = static_cast<int>(number());
        else if (a == "--inputs") o.Inputs = static_cast<int>(number());
        else if (a == "--holding") o.Holding = static_cast<int>(number());
        else if (a == "--input-registers") o.InputRegisters = static_cast<int>(number());
        else if (a == "--record") o.Record = value();
        else if (a == "--say-writes") o.SayWrites = value();
        else if (a == "--answer-delay-ms") o.AnswerDelayMs = static_cast<int>(number());
        else if (a == "--drop-first") o.DropFirst = number();
        else if (a == "--drop-every") o.DropEvery = number();
        else Usage(("unknown option " + a).c_str());
    }
    if (o.TcpPort < 0 && o.Device.empty()) Usage("give --tcp PORT or --rtu DEVICE");
    if (o.TcpPort > 65535) Usage("port out of range");
    return o;
}

unsigned Get16(const uint8_t* p) { return (unsigned(p[0]) << 8) | p[1]; }

// One line per write request, written before the answer goes out so that a
// test that got its answer always finds the line.
void RecordWrite(FILE* out, const uint8_t* req, int headerLength, int length)
{
    if (out == nullptr || length < headerLength + 5) return;
    const uint8_t unit = req[headerLength - 1];
    const uint8_t* pdu = req + headerLength;
    const uint8_t fc = pdu[0];
    if (fc != 5 && fc != 6 && fc != 15 && fc != 16) return;
    std::string line = std::to_string(unit) + " " + std::to_string(fc) + " " +
                       std::to_string(Get16(pdu + 1));
    char word[8];
    if (fc == 5 || fc == 6) {
        std::snprintf(word, sizeof word, " %04X", Get16(pdu + 3));
        line += word;
    } else {
        const unsigned quantity = Get16(pdu + 3);
        const int byteCount = length - headerLength >= 6 ? pdu[5] : 0;
        const uint8_t* data = pdu + 6;
        const int available = length - headerLength - 6;
        for (unsigned k = 0; k < quantity; ++k) {
            if (fc == 15) {
                if (int(k / 8) >= byteCount || int(k / 8) >= available) break;
                line += (data[k / 8] >> (k % 8)) & 1 ? " 1" : " 0";
            } else {
                if (int(2 * k + 1) >= byteCount || int(2 * k + 1) >= available) break;
                std::snprintf(word, sizeof word, " %04X", Get16(data + 2 * k));
                line += word;
            }
        }
    }
    std::fprintf(out, "%s\n", line.c_str());
    std::fflush(out);
}

void SleepMs(int ms)
{
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) == -1 && errno == EINTR) {
    }
}

class Server {
public:
    Server(const Options& o, modbus_mapping_t* map, FILE* record, FILE* say)
        : O(o), Map(map), Record(record), Say(say)
    {
    }

    // Records, then answers (or on purpose does not answer) one request
    // already read into Query.
    void Handle(modbus_t* ctx, int length)
    {
        const int header = modbus_get_header_length(ctx);
        ++Requests;
        RecordWrite(Record, Query, header, length);
        if (Say != nullptr) {
            std::fputs(WriteInWords(Query, header, length).c_str(), Say);
            std::fflush(Say);
        }
        if (O.OnlyOwnId && Query[header - 1] != O.Slave) return;
        if (Requests <= O.DropFirst) return;
        if (O.DropEvery > 0 && Requests % O.DropEvery == 0) return;
        if (O.AnswerDelayMs > 0) SleepMs(O.AnswerDelayMs);
        modbus_reply(ctx, Query, length, Map);
    }

    uint8_t Query[MODBUS_TCP_MAX_ADU_LENGTH];

private:
    const Options& O;
    modbus_mapping_t* Map;
    FILE* Record;
    FILE* Say;
    long Requests = 0;
};

// An output file named by an option: "-" is stderr, empty is none.
bool OpenOutput(const std::string& name, FILE*& out)
{
    out = nullptr;
    if (name == "-") out = stderr;
    else if (!name.empty()) {
        out = std::fopen(name.c_str(), "a");
        if (out == nullptr) {
            std::fprintf(stderr, "modbus_test_slave: %s: %s\n", name.c_str(), std::strerror(errno));
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options o = Parse(argc, argv);

    // As the demo slave: SIGTERM and SIGINT end it, but only between two
    // requests (demo/DemoSystem.h).
    InstallStopHandlers();

    FILE* record = nullptr;
    FILE* say = nullptr;
    if (!OpenOutput(o.Record, record) || !OpenOutput(o.SayWrites, say)) return 1;

    modbus_mapping_t* map = MakeDemoMap(o.Coils, o.Inputs, o.Holding, o.InputRegisters);
    if (map == nullptr) {
        std::fprintf(stderr, "modbus_test_slave: map: %s\n", modbus_strerror(errno));
        return 1;
    }
    Server server(o, map, record, say);

    modbus_t* rtu = nullptr;
    int rtuFd = -1;
    if (!o.Device.empty()) {
        rtu = modbus_new_rtu(o.Device.c_str(), o.Baud, o.Parity, 8, 1);
        if (rtu == nullptr || modbus_set_slave(rtu, o.Slave) == -1 || modbus_connect(rtu) == -1) {
            std::fprintf(stderr, "modbus_test_slave: %s: %s\n", o.Device.c_str(),
                         modbus_strerror(errno));
            return 1;
        }
        rtuFd = modbus_get_socket(rtu);
    }

    modbus_t* tcp = nullptr;
    int listener = -1;
    int port = 0;
    if (o.TcpPort >= 0) {
        tcp = modbus_new_tcp("127.0.0.1", o.TcpPort);
        if (tcp == nullptr) {
            std::fprintf(stderr, "modbus_test_slave: tcp: %s\n", modbus_strerror(errno));
            return 1;
        }
        modbus_set_slave(tcp, o.Slave);
        listener = modbus_tcp_listen(tcp, 16);
        if (listener == -1) {
            std::fprintf(stderr, "modbus_test_slave: listen: %s\n", modbus_strerror(errno));
            return 1;
        }
        port = BoundPort(listener);
    }

    if (rtu != nullptr && tcp != nullptr) std::printf("READY %s %d\n", o.Device.c_str(), port);
    else if (rtu != nullptr) std::printf("READY %s\n", o.Device.c_str());
    else std::printf("READY %d\n", port);
    std::fflush(stdout);

    std::vector<int> clients;
    std::vector<int> watched, ready;
    int status = 0;
    while (!StopRequested()) {
        watched = clients;
        if (rtuFd >= 0) watched.push_back(rtuFd);
        if (listener >= 0) watched.push_back(listener);
        if (!WaitReadable(watched, ready)) {
            std::perror("modbus_test_slave: select");
            status = 1;
            break;
        }
        const auto isReady = [&](int fd) { return std::find(ready.begin(), ready.end(), fd) != ready.end(); };
        if (listener >= 0 && isReady(listener)) {
            const int c = accept(listener, nullptr, nullptr);
            if (c >= 0) clients.push_back(c);
        }
        for (std::size_t k = 0; k < clients.size();) {
            const int c = clients[k];
            if (!isReady(c)) {
                ++k;
                continue;
            }
            modbus_set_socket(tcp, c);
            const int rc = modbus_receive(tcp, server.Query);
            if (rc > 0) {
                server.Handle(tcp, rc);
                ++k;
            } else if (rc == 0) {
                ++k;
            } else {
                // Closed by the master, or a frame libmodbus could not take:
                // this connection is done either way.
                close(c);
                clients.erase(clients.begin() + static_cast<long>(k));
            }
        }
        if (rtuFd >= 0 && isReady(rtuFd)) {
            const int rc = modbus_receive(rtu, server.Query);
            if (rc > 0) {
                server.Handle(rtu, rc);
            } else if (rc == -1 && (errno == EIO || errno == EBADF || errno == ECONNRESET)) {
                // The other end of the line is gone for good (the relay
                // ended, the pty pair was closed; libmodbus reports the
                // hung-up line's empty read as ECONNRESET): nothing more
                // can arrive, and the line would stay "readable" for ever.
                std::fprintf(stderr, "modbus_test_slave: %s: %s\n", o.Device.c_str(),
                             modbus_strerror(errno));
                status = 1;
                break;
            } else if (rc == -1) {
                // A damaged or foreign frame: forget what is left of it.
                modbus_flush(rtu);
            }
        }
    }

    for (int c : clients) close(c);
    if (listener >= 0) close(listener);
    if (tcp != nullptr) {
        modbus_set_socket(tcp, -1);
        modbus_free(tcp);
    }
    if (rtu != nullptr) {
        modbus_close(rtu);
        modbus_free(rtu);
    }
    modbus_mapping_free(map);
    for (FILE* out : {record, say}) {
        if (out != nullptr && out != stderr) std::fclose(out);
    }
    return status;
}
