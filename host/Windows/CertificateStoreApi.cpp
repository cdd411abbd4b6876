#include "Windows/CertificateStoreApi.hpp"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Host/detail/HostLog.hpp"
#include "Windows/detail/CertificateStoreTesting.hpp"

namespace {

constexpr const char* systemBundle = "/etc/ssl/certs/ca-certificates.crt";

std::mutex bundleMutex;
std::filesystem::path rootBundle;

struct Store {
    std::vector<std::vector<BYTE>> encoded;
    std::vector<CERT_CONTEXT> contexts;
};

// The DER bytes of each certificate in a PEM file, in file order.
std::vector<std::vector<BYTE>> ReadBundle(const std::filesystem::path& file) {
    std::vector<std::vector<BYTE>> certificates;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(file.c_str(), "rb"),
                                                                 std::fclose);
    if (!stream) return certificates;
    while (X509* certificate = PEM_read_X509(stream.get(), nullptr, nullptr, nullptr)) {
        unsigned char* der = nullptr;
        const int length = i2d_X509(certificate, &der);
        if (length > 0) certificates.emplace_back(der, der + length);
        OPENSSL_free(der);
        X509_free(certificate);
    }
    return certificates;
}

}  // namespace

namespace vhost::windows {

void SetRootStoreBundle(const std::filesystem::path& bundle) {
    std::lock_guard lock(bundleMutex);
    rootBundle = bundle;
}

}  // namespace vhost::windows

HCERTSTORE CertOpenSystemStoreW(HCRYPTPROV_LEGACY provider, LPCWSTR subsystemProtocol) {
    if (provider != 0 || subsystemProtocol == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (std::string(subsystemProtocol) != "ROOT") {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (vhost::TakeInjectedFailure("CertOpenSystemStoreW") != NoError) {
        SetLastError(ERROR_GEN_FAILURE);
        return nullptr;
    }
    std::filesystem::path bundle;
    {
        std::lock_guard lock(bundleMutex);
        bundle = rootBundle.empty() ? std::filesystem::path(systemBundle) : rootBundle;
    }
    auto* store = new Store{ReadBundle(bundle), {}};
    for (auto& der : store->encoded)
        store->contexts.push_back(
            {X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()), nullptr, store});
    return store;
}

PCCERT_CONTEXT CertEnumCertificatesInStore(HCERTSTORE store, PCCERT_CONTEXT previous) {
    auto* kept = static_cast<Store*>(store);
    if (kept == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const std::size_t next =
        previous == nullptr ? 0 : static_cast<std::size_t>(previous - kept->contexts.data()) + 1;
    if (next >= kept->contexts.size()) {
        SetLastError(ERROR_FILE_NOT_FOUND);  // CRYPT_E_NOT_FOUND on Windows
        return nullptr;
    }
    return &kept->contexts[next];
}

BOOL CertCloseStore(HCERTSTORE store, DWORD) {
    delete static_cast<Store*>(store);
    return 1;
}
