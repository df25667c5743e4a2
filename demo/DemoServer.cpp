/*
 * Serves one shared map to many TCP masters on a single thread. ServeTcp waits for the listener
 * and all clients together, and passes each readable client to AnswerOne, which receives, prints
 * and replies. The one libmodbus context is pointed at a socket before each use. A failed
 * allocation leaves Map null, so Ready has to be checked before serving.
 */
#include "DemoServer.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "DemoMap.h"
#include "DemoSystem.h"
#include "WriteWords.h"

const char* const DemoMapText =
    "Slave address 1 with 1000 coils, discrete inputs, holding registers\n"
    "(register n holds 1000 + n) and input registers (register n holds n),\n"
    "n counted from 0 on the wire. Each write it receives is printed here.\n"
    "Ctrl+C stops it.\n";

void Say(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    // Output to a pipe or file is fully buffered; without the flush a reader would see the lines
    // late.
    std::fflush(stdout);
}

DemoServer::DemoServer() : Map(MakeDemoMap(DemoObjects, DemoObjects, DemoObjects, DemoObjects)) {}

DemoServer::~DemoServer()
{
    if (Map != nullptr) modbus_mapping_free(Map);
}

bool DemoServer::AnswerOne(modbus_t* ctx)
{
    const int length = modbus_receive(ctx, Query);
    if (length == 0) return true;  // for another slave address: not ours to answer
    if (length < 0) return false;
    // Printed before the answer goes out, so that a master that got its
    // answer finds the line.
    Say(WriteInWords(Query, modbus_get_header_length(ctx), length));
    modbus_reply(ctx, Query, length, Map);
    return true;
}

int DemoServer::ServeTcp(int port)
{
    modbus_t* tcp = modbus_new_tcp("127.0.0.1", port);
    if (tcp == nullptr) {
        std::fprintf(stderr, "quorvane-demo-slave: %s\n", modbus_strerror(errno));
        return 1;
    }
    modbus_set_slave(tcp, 1);
    const int listener = modbus_tcp_listen(tcp, 16);
    if (listener == -1) {
        std::fprintf(stderr, "quorvane-demo-slave: cannot listen on 127.0.0.1:%d: %s\n", port,
                     modbus_strerror(errno));
        modbus_free(tcp);
        return 1;
    }
    // Asked of the socket, not taken from the argument: with port 0 only the system knows which
    // port it chose.
    const int bound = BoundPort(listener);
    Say("Demo slave: Modbus TCP on 127.0.0.1:" + std::to_string(bound) + "\n" + DemoMapText +
        "In Quorvane tick ModbusTCP, type 127.0.0.1 as the IP address and " + std::to_string(bound) +
        " as the port, and press Connect.\n");

    std::vector<int> clients;
    int status = 0;
    std::vector<int> ready;
    while (!StopRequested()) {
        // Rebuilt each round, since clients come and go. The loop below walks ready, a separate
        // list, so it may change clients meanwhile.
        std::vector<int> watched = clients;
        watched.push_back(listener);
        // A stop request also returns true, but with ready empty, so the loop below does nothing
        // and the while condition ends the serving with status 0.
        if (!WaitReadable(watched, ready)) {
            status = 1;
            break;
        }
        for (const int s : ready) {
            if (s == listener) {
                // The accept call overwrites this with the new client's socket, so it gets a copy
                // and listener keeps its value.
                int from = listener;
                const int client = modbus_tcp_accept(tcp, &from);
                if (client != -1) clients.push_back(client);
                continue;
            }
            // The context holds one socket at a time; receive, reply and close all act on the one
            // set here.
            modbus_set_socket(tcp, s);
            if (!AnswerOne(tcp)) {
                // Closed by the master, or a frame libmodbus could not
                // take: this connection is done either way.
                modbus_close(tcp);
                std::erase(clients, s);
            }
        }
    }
    for (const int s : clients) {
        modbus_set_socket(tcp, s);
        modbus_close(tcp);
    }
    // The accept call and the client loops moved the context to other sockets, so the listener is
    // put back to be closed. Freeing the context does not close a socket.
    modbus_set_socket(tcp, listener);
    modbus_close(tcp);
    modbus_free(tcp);
    return status;
}
