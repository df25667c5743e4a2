/*
 * Turns a failed TCP connect into a message for the user: what happened, the system's own words
 * and code, and for the known reasons what to try next. DescribeTcpConnectFailure picks the text
 * by reason and fills in host and port as given. It calls no socket function and keeps no state,
 * so it can be called from any thread.
 */
#include "platform/net/TcpConnectDiagnosis.h"

namespace {

using TcpSocket::ConnectReason;

// Host "plc" and port "502" give "plc port 502".
std::string Where(const std::string& host, const std::string& port) { return host + " port " + port; }

// "(Connection refused, error 111)"
std::string SystemSays(const TcpSocket::ConnectFailure& failure)
{
    const std::string code = "error " + std::to_string(failure.Error);
    // Without a text from the system the code stands alone: "(error 111)" in place of "(Connection
    // refused, error 111)".
    return "(" + (failure.ErrorText.empty() ? code : failure.ErrorText + ", " + code) + ")";
}

}  // namespace

std::string DescribeTcpConnectFailure(const std::string& host, const std::string& port,
                                      std::uint32_t timeoutMs, const TcpSocket::ConnectFailure& failure)
{
    // Built once for all the cases, which place it before the full stop or colon that ends their
    // first statement.
    const std::string said = SystemSays(failure);
    switch (failure.Reason) {
    case ConnectReason::None:
        // An empty string tells the caller that there is nothing to report.
        return {};
    case ConnectReason::Refused:
        return "Nothing listens on " + Where(host, port) + ": the connection was refused " + said +
               ".\nIs the slave running, and is the port right? Modbus TCP devices usually listen "
               "on port 502; a slave program on a computer may use another port.";
    // The one case that uses timeoutMs: the user needs the figure to judge whether a longer wait
    // could help.
    case ConnectReason::NoAnswer:
        return "No answer from " + Where(host, port) + " within the Timeout of " + std::to_string(timeoutMs) +
               " ms " + said +
               ".\nThe address may be wrong, a firewall may drop the connection, or the device may "
               "be off or on another network. Check the address and the device; \"ping " + host +
               "\" tells whether it answers at all. Over a slow link (a VPN, a mobile network) a "
               "longer Timeout may help.";
    case ConnectReason::NetworkUnreachable:
        return "The network of " + host + " cannot be reached from this computer, trying port " + port +
               " " + said +
               ".\nCheck the cable (or the wireless link), that this computer has an address in "
               "the same range as " + host +
               ", and that a route leads to that network (the gateway in the network settings).";
    case ConnectReason::HostUnreachable:
        return host + " cannot be reached, trying port " + port +
               ": nothing on the network answers for that address " + said +
               ".\nCheck the cable, that the device is on and has this address, that this "
               "computer's address is in the same range, and the route to it.";
    case ConnectReason::NoResources:
        // Several causes share this reason, so the text lists them and the system's words in said
        // tell which one it was.
        return "This computer could not open a connection to " + Where(host, port) + " " + said +
               ": a local address is in use, or it is out of ports, file descriptors or memory.\n"
               "Close programs that hold many connections, or wait a minute until closed "
               "connections are let go, then press Connect again.";
    case ConnectReason::Unresolved:
        return Where(host, port) + " could not be resolved " + said +
               ".\nType the device's IPv4 address as four numbers (such as 192.168.1.10) and the "
               "port as a number from 1 to 65535.";
    // Leaves the switch for the plain sentence below, which names the address and the error but
    // gives no advice. A value outside the enumeration would end there too.
    case ConnectReason::Other:
        break;
    }
    return "The connection to " + Where(host, port) + " failed " + said + ".";
}
