#pragma once

#include <boost/asio/ssl/context.hpp>
#include <memory>
#include <string>

namespace HTTP::Client {

// The verified TLS client context for one set of trusted authorities: the system's, plus the PEM
// file `extraCaFile` when it is not empty. Made once per set for the whole process and shared by
// every connection (its settings never change once made; host names are checked per connection):
// TLS 1.2 or newer, the peer always verified. The system's authorities are looked up in the
// hashed certificate directory when a certificate needs one, so no bundle is parsed up front.
// A changed extra file makes a new context. Raises SecurityException when the extra file cannot
// be loaded. Thread-safe.
std::shared_ptr<boost::asio::ssl::context> SharedTlsContext(const std::string& extraCaFile);

}  // namespace HTTP::Client
