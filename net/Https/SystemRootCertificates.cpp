#include "Https/SystemRootCertificates.hpp"

#include <filesystem>

#include "Windows/CertificateStoreApi.hpp"

namespace mirlec::network {

std::vector<std::vector<unsigned char>> SystemRootCertificates() {
    std::vector<std::vector<unsigned char>> certificates;
    // The store's name as the wide call takes it on either platform.
    const std::filesystem::path name("ROOT");
    const HCERTSTORE store = CertOpenSystemStoreW(0, name.c_str());
    if (store == nullptr) return certificates;
    for (PCCERT_CONTEXT certificate = CertEnumCertificatesInStore(store, nullptr);
         certificate != nullptr; certificate = CertEnumCertificatesInStore(store, certificate)) {
        if ((certificate->dwCertEncodingType & X509_ASN_ENCODING) == 0 ||
            certificate->pbCertEncoded == nullptr)
            continue;
        certificates.emplace_back(certificate->pbCertEncoded,
                                  certificate->pbCertEncoded + certificate->cbCertEncoded);
    }
    CertCloseStore(store, 0);
    return certificates;
}

}  // namespace mirlec::network
