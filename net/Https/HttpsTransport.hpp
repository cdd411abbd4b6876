#pragma once

#include <boost/asio/ssl/context.hpp>
#include <chrono>
#include <functional>
#include <string>

// On Windows, Boost.Asio brings in <windows.h>, which names GetMessage GetMessageA; the host's
// exception keeps its GetMessage for every file that reads a failure after this header.
#ifdef GetMessage
#undef GetMessage
#endif

// How long each step of an exchange may take. The read time-out bounds a stall, not the answer:
// each wait for the answer's next bytes, and each period in which an answer that has begun brings
// fewer than 1 KiB.
struct HttpsTimeouts {
    std::chrono::milliseconds connect{30000};
    std::chrono::milliseconds handshake{30000};
    std::chrono::milliseconds read{30000};
};

// What every exchange takes from the deployment: the PEM file of authorities trusted besides the
// system's (none when empty) and the time-outs.
struct HttpsTransport {
    std::string extraCaFile;
    HttpsTimeouts timeouts;
};

// Where the exchanges read their transport settings from, once per exchange (whoever owns the
// deployment's settings sets it; without a source the built-in values above hold).
void SetHttpsTransportSource(std::function<HttpsTransport()> source);

// The settings the source gives now (the built-in values without a source).
HttpsTransport CurrentHttpsTransport();

// Trusts the system's authorities plus the deployment's extra CA file. Raises
// mirlec::network::SecurityException (of the host family) when the extra file cannot be loaded.
void LoadRootCertificates(boost::asio::ssl::context& context);
