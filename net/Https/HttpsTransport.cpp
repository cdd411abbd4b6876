/*
 * Holds the process-wide source of transport settings behind a mutex. Loads the trusted
 * authorities into a TLS context from the system store plus the optional extra file.
 */
#include "Https/HttpsTransport.hpp"

#include <mutex>
#include <utility>

#include <boost/beast/core/error.hpp>

#include "Https/CaFile.hpp"
#include "Https/HttpsExceptions.hpp"
#include "Https/TlsContext.hpp"

namespace {

std::mutex transportMutex;
std::function<HttpsTransport()>& TransportSource() {
    static std::function<HttpsTransport()> source;
    return source;
}

}  // namespace

void SetHttpsTransportSource(std::function<HttpsTransport()> source) {
    std::lock_guard lock(transportMutex);
    TransportSource() = std::move(source);
}

HttpsTransport CurrentHttpsTransport() {
    std::function<HttpsTransport()> source;
    {
        std::lock_guard lock(transportMutex);
        // The source is copied under the lock and called outside it, so it may run long or set a
        // new source without deadlocking.
        source = TransportSource();
    }
    return source ? source() : HttpsTransport{};
}

void LoadRootCertificates(boost::asio::ssl::context& context) {
    mirlec::network::TrustSystemAuthorities(context.native_handle());
    // A machine without a system store still trusts the extra file below.
    const std::string extra = CurrentHttpsTransport().extraCaFile;
    if (extra.empty()) return;
    boost::beast::error_code ec;
    context.load_verify_file(extra, ec);
    // The TLS library's error is replaced by a report naming the file and why it could not be
    // loaded.
    if (ec)
        throw mirlec::network::SecurityException(
            GS::UniString(mirlec::network::CaFileLoadFailure(extra), CC_UTF8));
}
