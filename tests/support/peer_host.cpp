// peer_host: starts the Linux test peers (socat, the timing relay, the test
// slaves) for tests that run under Wine, and stops them again.
//
//   peer_host            listens on 127.0.0.1, a port the system assigns,
//                        and prints "PEER_HOST <port>"
//
// One connection runs one child; the child is stopped when the connection
// ends. Requests and answers are lines:
//   START <limit-ms> TAB <ready-word> TAB <arg0> TAB <arg1> ...
//                 -> "OK <pid>" once a line of its output holds the word,
//                    or "ERR <why>"
//   OUTPUT        -> "<n>" and the n bytes it has printed so far
//   STOP          -> "EXIT 1" when it ended by itself with status 0, else
//                    "EXIT 0"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"

namespace {

bool SendAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadLine(int fd, std::string& line)
{
    line.clear();
    char c = 0;
    for (;;) {
        const ssize_t n = recv(fd, &c, 1, 0);
        if (n <= 0) return false;
        if (c == '\n') return true;
        line += c;
    }
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

std::string OneLine(std::string text)
{
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

void Serve(int connection)
{
    ChildProcess child;
    std::string line;
    while (ReadLine(connection, line)) {
        bool sent = false;
        if (line.rfind("START ", 0) == 0) {
            const std::vector<std::string> fields = Split(line.substr(6), '\t');
            if (fields.size() < 3) {
                sent = SendAll(connection, "ERR malformed START\n");
            } else {
                const std::vector<std::string> args(fields.begin() + 2, fields.end());
                if (child.Start(args, fields[1], std::stoi(fields[0]))) {
                    sent = SendAll(connection, "OK " + std::to_string(child.Pid()) + "\n");
                } else {
                    sent = SendAll(connection, "ERR " + OneLine(child.Error()) + "\n");
                }
            }
        } else if (line == "OUTPUT") {
            const std::string output = child.Output();
            sent = SendAll(connection, std::to_string(output.size()) + "\n" + output);
        } else if (line == "STOP") {
            sent = SendAll(connection, child.Stop() ? "EXIT 1\n" : "EXIT 0\n");
        } else {
            sent = SendAll(connection, "ERR unknown request\n");
        }
        if (!sent) break;
    }
    close(connection);
    // The child object stops what is still running.
}

}  // namespace

int main()
{
    signal(SIGPIPE, SIG_IGN);
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 64) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("peer_host: cannot listen on 127.0.0.1");
        return 1;
    }
    std::printf("PEER_HOST %u\n", ntohs(address.sin_port));
    std::fflush(stdout);
    for (;;) {
        const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        std::thread(Serve, connection).detach();
    }
}
