#pragma once

#include <vector>

namespace mirlec::network {

// The system's root authorities trusted for server authentication, each certificate as its DER
// bytes: those of Windows' "ROOT" store whose enhanced-key-usage (extension and property) lists
// server authentication or restricts nothing. Empty when the store cannot be opened. Needs
// nothing of the TLS library.
std::vector<std::vector<unsigned char>> SystemRootCertificates();

}  // namespace mirlec::network
