#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace vhost::browser {

// Makes the NSS certificate database of a private home folder (<home>/.pki/nssdb) that trusts
// one certificate authority for TLS servers, with certutil (Debian: libnss3-tools). Chromium on
// Linux takes such an authority as a trust anchor and still checks names, validity and chains.
// certutil runs by absolute path with an argument vector (no shell), bounded by `timeout`.
// Throws GS::GeneralException with the cause.
void CreateNssTrustStore(const std::filesystem::path& home, const std::string& caPem,
                         std::chrono::milliseconds timeout);

}  // namespace vhost::browser
