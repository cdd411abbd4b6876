#pragma once

#include <vector>

namespace mirlec::network {

// The system's trusted root authorities, each certificate as its DER bytes: Windows' "ROOT"
// store. Empty when the store cannot be opened. Needs nothing of the TLS library.
std::vector<std::vector<unsigned char>> SystemRootCertificates();

}  // namespace mirlec::network
