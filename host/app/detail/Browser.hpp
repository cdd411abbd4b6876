#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace devhost {

// Plays the user's web browser opening an address on this machine: one plain HTTP GET to
// 127.0.0.1 or localhost (the add-on's loopback login server), each step bounded. A refused
// connection is tried again for up to `waitForServer` (a server thread may still be starting).
// Answers a line for the transcript: the status and reason, or why there was no answer.
std::string BrowseLoopback(const std::string& url, std::chrono::milliseconds waitForServer);

// Plays the system browser opening an address, as a login does: follows it and the redirects it
// answers (at most 5), only on this machine (127.0.0.1 or localhost): an https address with the
// host's HTTP client (TLS, the peer checked against the system's authorities and the PEM file
// named by VESSIK_CA_FILE), a plain http one with BrowseLoopback; any other is not requested.
// Answers one transcript line per request: "GET <address> -> <status>", the address without its
// query, which may carry a login's code.
std::vector<std::string> FollowInBrowser(const std::string& url);

}  // namespace devhost
