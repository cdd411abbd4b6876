// The Windows test build holds the add-on's code that needs no TLS library. What that code calls
// of its neighbours over TLS (the HTTPS exchange, the service's client) is built and tested on
// Linux only; here it is stood in for so that the programs link, and any use of the service
// fails loudly. Tests under Wine never reach it.

#include "GSRoot/GSException.hpp"
#include "Https/HttpsRequest.hpp"
#include "Pellaro/PellaroClient.hpp"

// The settings reader hands the HTTPS exchange its settings source; there is no exchange here.
void SetHttpsTransportSource(std::function<HttpsTransport()>) {}

namespace mirlec::services {

std::shared_ptr<PellaroClient> PellaroClient::GetInstance() {
    throw GS::GeneralException("the service's client is not built for the Windows tests");
}

std::optional<pellaro::models::Viewpoint> PellaroClient::GetViewpoint(const GS::UniString&, Int32,
                                                                      Int32, Int32) {
    throw GS::GeneralException("the service's client is not built for the Windows tests");
}

DownloadedFile PellaroClient::DownloadFile(const pellaro::models::Image&) {
    throw GS::GeneralException("the service's client is not built for the Windows tests");
}

}  // namespace mirlec::services

// Boost.Asio's TLS error category, which the settings reader's header brings in, names the TLS
// library's error texts; no such error arises here.
extern "C" const char* ERR_reason_error_string(unsigned long) {
    return nullptr;
}
