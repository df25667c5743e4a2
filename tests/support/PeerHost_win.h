#pragma once
// Under Wine: the line to peer_host (see ChildProcess.h), which runs on
// the Linux side. A connection serves a client once it has shown the
// token that the environment variable QUORVANE_PEER_TOKEN gives.
#include <string>

// One request on a connection of its own, and the one line answered.
// False (problem set) when the host could not be asked.
bool AskPeerHost(const std::string& request, std::string& answer, std::string& problem);
