#include "Https/SystemRootCertificates.hpp"

#include <filesystem>
#include <string_view>

#include "Windows/CertificateStoreApi.hpp"

namespace mirlec::network {

namespace {

// Whether Windows trusts the root to vouch for servers: the purposes its enhanced-key-usage
// extension and property leave it (an administrator may restrict a root to e-mail or code
// signing) include server authentication, or nothing restricts them. The TLS library never sees
// the property, so a root it is handed is trusted for everything.
bool TrustedForServers(PCCERT_CONTEXT certificate) {
    DWORD size = 0;
    if (!CertGetEnhancedKeyUsage(certificate, 0, nullptr, &size) ||
        size < sizeof(CERT_ENHKEY_USAGE))
        return false;
    std::vector<unsigned char> room(size);
    auto* usage = reinterpret_cast<PCERT_ENHKEY_USAGE>(room.data());
    // With no purpose listed, the last error tells "any purpose" from "none".
    SetLastError(0);
    if (!CertGetEnhancedKeyUsage(certificate, 0, usage, &size)) return false;
    if (usage->cUsageIdentifier == 0)
        return GetLastError() == static_cast<DWORD>(CRYPT_E_NOT_FOUND);
    for (DWORD i = 0; i < usage->cUsageIdentifier; ++i) {
        const char* purpose = usage->rgpszUsageIdentifier[i];
        if (purpose != nullptr && std::string_view(purpose) == szOID_PKIX_KP_SERVER_AUTH)
            return true;
    }
    return false;
}

}  // namespace

std::vector<std::vector<unsigned char>> SystemRootCertificates() {
    std::vector<std::vector<unsigned char>> certificates;
    // The store's name as the wide call takes it on either platform.
    const std::filesystem::path name("ROOT");
    const HCERTSTORE store = CertOpenSystemStoreW(0, name.c_str());
    if (store == nullptr) return certificates;
    for (PCCERT_CONTEXT certificate = CertEnumCertificatesInStore(store, nullptr);
         certificate != nullptr; certificate = CertEnumCertificatesInStore(store, certificate)) {
        if ((certificate->dwCertEncodingType & X509_ASN_ENCODING) == 0 ||
            certificate->pbCertEncoded == nullptr || !TrustedForServers(certificate))
            continue;
        certificates.emplace_back(certificate->pbCertEncoded,
                                  certificate->pbCertEncoded + certificate->cbCertEncoded);
    }
    CertCloseStore(store, 0);
    return certificates;
}

}  // namespace mirlec::network
