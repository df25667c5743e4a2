// fault_slave: a Modbus TCP slave that misbehaves on purpose, following a
// script per connection. The answers themselves come from libmodbus on a
// simple map (the one modbus_test_slave serves), so a normal answer is
// right for every function; the script only says what happens to it.
//
//   fault_slave --port-file FILE [--slave ID] [--conn SCRIPT]...
//
// The k-th --conn gives the script of the k-th connection accepted; later
// connections, and requests past the end of a script, are answered
// normally. A script is a comma-separated list of actions, one per request
// in order; "ACTION*N" repeats one N times:
//
//   ok          answer normally
//   silent      read the request, never answer
//   close       close the connection instead of answering
//   reset       reset the connection (SO_LINGER 0) instead of answering
//   twice       send the answer two times, in one write
//   late:MS     answer after MS milliseconds
//   split:MS    send the first 5 bytes, then the rest MS milliseconds later
//   trickle:MS  send the answer one byte at a time, MS milliseconds apart
//   flood       send 1100 bytes of garbage instead of the answer
//   stream      send garbage instead of the answer, as fast as the master
//               takes it, until the master closes the connection
//   extra       send the answer followed by 1100 bytes of garbage, in one write
//   tid         the answer with another transaction identifier
//   id:N        the answer with transaction identifier N (a gateway that
//               does not echo it)
//   unit        the answer with another unit identifier
//   func        the answer with another function code
//   exc:N       the exception answer with code N
//
// Once it listens on 127.0.0.1 (a free port) it writes the port to FILE and
// then prints "READY <port>". Connections are served one at a time, as a
// poller makes them. SIGTERM ends it.
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Action {
    std::string Name = "ok";
    int Ms = 0;
};
using Script = std::vector<Action>;

[[noreturn]] void Usage(const std::string& why)
{
    std::fprintf(stderr, "fault_slave: %s\n", why.c_str());
    std::fprintf(stderr, "usage: fault_slave --port-file FILE [--slave ID] [--conn SCRIPT]...\n");
    std::exit(2);
}

Script ParseScript(const std::string& text)
{
    Script script;
    std::size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(start, end - start);
        int repeat = 1;
        if (const std::size_t star = word.find('*'); star != std::string::npos) {
            repeat = std::atoi(word.c_str() + star + 1);
            word.resize(star);
        }
        Action a;
        if (const std::size_t colon = word.find(':'); colon != std::string::npos) {
            a.Ms = std::atoi(word.c_str() + colon + 1);
            word.resize(colon);
        }
        a.Name = word;
        static const char* const Known[] = {"ok",   "silent", "close", "reset", "twice",
                                            "late", "split",  "trickle", "flood", "stream", "extra",
                                            "tid",  "id",     "unit",  "func",  "exc"};
        bool known = false;
        for (const char* k : Known) known = known || a.Name == k;
        if (!known || repeat < 1) Usage("unknown action '" + word + "'");
        script.insert(script.end(), static_cast<std::size_t>(repeat), a);
        start = end + 1;
    }
    return script;
}

void SleepMs(int ms)
{
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) == -1 && errno == EINTR) {
    }
}

bool ReadExactly(int fd, std::uint8_t* into, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = ::read(fd, into, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        into += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SendAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The answer libmodbus gives to the request: it writes it into one end of
// a socketpair, and we take it from the other.
class Answerer {
public:
    explicit Answerer(int slave)
    {
        Map = modbus_mapping_new(1000, 1000, 1000, 1000);
        for (int i = 0; i < 1000; ++i) {
            Map->tab_bits[i] = (i % 2 == 0) ? 1 : 0;
            Map->tab_input_bits[i] = (i % 3 == 0) ? 1 : 0;
            Map->tab_registers[i] = static_cast<std::uint16_t>(1000 + i);
            Map->tab_input_registers[i] = static_cast<std::uint16_t>(i);
        }
        Ctx = modbus_new_tcp("127.0.0.1", 0);
        modbus_set_slave(Ctx, slave);
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Pair) != 0) Usage("socketpair failed");
        modbus_set_socket(Ctx, Pair[0]);
    }

    std::vector<std::uint8_t> Normal(const std::vector<std::uint8_t>& request)
    {
        const int sent = modbus_reply(Ctx, request.data(), static_cast<int>(request.size()), Map);
        return Take(sent);
    }

    std::vector<std::uint8_t> Exception(const std::vector<std::uint8_t>& request, int code)
    {
        const int sent = modbus_reply_exception(Ctx, request.data(), static_cast<unsigned>(code));
        return Take(sent);
    }

private:
    std::vector<std::uint8_t> Take(int count)
    {
        std::vector<std::uint8_t> answer(count > 0 ? static_cast<std::size_t>(count) : 0);
        if (!answer.empty() && !ReadExactly(Pair[1], answer.data(), answer.size())) answer.clear();
        return answer;
    }

    modbus_mapping_t* Map = nullptr;
    modbus_t* Ctx = nullptr;
    int Pair[2] = {-1, -1};
};

enum class After { KeepOpen, Closed };

After Perform(int fd, const Action& a, const std::vector<std::uint8_t>& request, Answerer& answerer)
{
    if (a.Name == "silent") return After::KeepOpen;
    if (a.Name == "close") {
        ::close(fd);
        return After::Closed;
    }
    if (a.Name == "reset") {
        linger l{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd);
        return After::Closed;
    }
    const std::vector<std::uint8_t> garbage(1100, 0xEE);
    if (a.Name == "flood") {
        SendAll(fd, garbage);
        return After::KeepOpen;
    }
    if (a.Name == "stream") {
        const std::vector<std::uint8_t> torrent(1 << 20, 0xEE);
        while (SendAll(fd, torrent)) {
        }
        ::close(fd);
        return After::Closed;
    }
    std::vector<std::uint8_t> answer =
        a.Name == "exc" ? answerer.Exception(request, a.Ms) : answerer.Normal(request);
    if (answer.size() < 8) return After::KeepOpen;
    if (a.Name == "tid") answer[1] ^= 0x5A;
    if (a.Name == "id") {
        answer[0] = static_cast<std::uint8_t>(a.Ms >> 8);
        answer[1] = static_cast<std::uint8_t>(a.Ms);
    }
    if (a.Name == "unit") answer[6] ^= 0x01;
    if (a.Name == "func") answer[7] = answer[7] == 3 ? 4 : 3;
    if (a.Name == "twice") {
        const std::vector<std::uint8_t> once = answer;
        answer.insert(answer.end(), once.begin(), once.end());
    }
    if (a.Name == "extra") answer.insert(answer.end(), garbage.begin(), garbage.end());
    if (a.Name == "late") SleepMs(a.Ms);
    if (a.Name == "split") {
        SendAll(fd, {answer.begin(), answer.begin() + 5});
        SleepMs(a.Ms);
        SendAll(fd, {answer.begin() + 5, answer.end()});
    } else if (a.Name == "trickle") {
        for (std::size_t i = 0; i < answer.size(); ++i) {
            if (i > 0) SleepMs(a.Ms);
            if (!SendAll(fd, {answer[i]})) break;
        }
    } else {
        SendAll(fd, answer);
    }
    return After::KeepOpen;
}

// Serves one connection until the master closes it or the script does.
void Serve(int fd, const Script& script, Answerer& answerer)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    for (std::size_t n = 0;; ++n) {
        std::vector<std::uint8_t> request(7);
        if (!ReadExactly(fd, request.data(), 7)) break;
        const std::size_t following = (std::size_t{request[4]} << 8) | request[5];
        if (following < 2 || following > 300) break;  // not Modbus TCP: drop the connection
        request.resize(6 + following);
        if (!ReadExactly(fd, request.data() + 7, following - 1)) break;
        const Action action = n < script.size() ? script[n] : Action{};
        if (Perform(fd, action, request, answerer) == After::Closed) return;
    }
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string portFile;
    int slave = 1;
    std::vector<Script> scripts;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) Usage("missing value after " + a);
        const std::string value = argv[++i];
        if (a == "--port-file") portFile = value;
        else if (a == "--slave") slave = std::atoi(value.c_str());
        else if (a == "--conn") scripts.push_back(ParseScript(value));
        else Usage("unknown option " + a);
    }
    if (portFile.empty()) Usage("give --port-file");
    signal(SIGPIPE, SIG_IGN);

    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("fault_slave: listen");
        return 1;
    }
    const int port = ntohs(address.sin_port);
    FILE* out = std::fopen(portFile.c_str(), "w");
    if (out == nullptr) {
        std::perror("fault_slave: port file");
        return 1;
    }
    std::fprintf(out, "%d\n", port);
    std::fclose(out);
    std::printf("READY %d\n", port);
    std::fflush(stdout);

    Answerer answerer(slave);
    for (std::size_t k = 0;; ++k) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            std::perror("fault_slave: accept");
            return 1;
        }
        Serve(fd, k < scripts.size() ? scripts[k] : Script{}, answerer);
    }
}
