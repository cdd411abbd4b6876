#pragma once

#include <chrono>
#include <string>

namespace devhost {

// Plays the user's web browser opening an address on this machine: one plain HTTP GET to
// 127.0.0.1 or localhost (the add-on's loopback login server), each step bounded. A refused
// connection is tried again for up to `waitForServer` (a server thread may still be starting).
// Answers a line for the transcript: the status and reason, or why there was no answer.
std::string BrowseLoopback(const std::string& url, std::chrono::milliseconds waitForServer);

}  // namespace devhost
