#pragma once

#include <string>

#include "HTTP/Client/ClientConnection.hpp"

// Settings of the stand-in's connections that no host interface has: devhost's browser bounds
// its steps and trusts the stand-in cloud's test authority with them.
namespace HTTP::Client::detail {

void SetTimeouts(ClientConnection& connection, const Timeouts& timeouts);
// A PEM file of further authorities to trust; empty for the system store alone.
void SetExtraCertificateAuthorityFile(ClientConnection& connection, const std::string& path);

}  // namespace HTTP::Client::detail
