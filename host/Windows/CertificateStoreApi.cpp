#include "Windows/CertificateStoreApi.hpp"

#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Host/detail/HostLog.hpp"
#include "Windows/RegistryApi.hpp"
#include "Windows/detail/CertificateStoreTesting.hpp"

namespace {

constexpr const char* systemBundle = "/etc/ssl/certs/ca-certificates.crt";

using Usages = std::optional<std::vector<std::string>>;

std::mutex bundleMutex;
std::filesystem::path rootBundle;
// Keyed by a certificate's exact DER bytes; a certificate absent here has no property.
std::map<std::vector<BYTE>, std::vector<std::string>> usageProperties;

// contexts[i] and properties[i] describe encoded[i]; encoded is filled once before any context is
// made, so the pbCertEncoded pointers into it stay valid for the Store's life.
struct Store {
    std::vector<std::vector<BYTE>> encoded;
    std::vector<CERT_CONTEXT> contexts;
    std::vector<Usages> properties;  // each certificate's enhanced-key-usage property
};

// The purposes the certificate's own enhanced-key-usage extension lists; none when it has none.
Usages ExtensionUsages(const CERT_CONTEXT& context) {
    const unsigned char* at = context.pbCertEncoded;
    X509* certificate = d2i_X509(nullptr, &at, static_cast<long>(context.cbCertEncoded));
    if (certificate == nullptr) return std::nullopt;
    Usages usages;
    if (auto* list = static_cast<EXTENDED_KEY_USAGE*>(
            X509_get_ext_d2i(certificate, NID_ext_key_usage, nullptr, nullptr))) {
        // An extension that lists nothing still gives an engaged, empty list, which later
        // restricts the certificate to no purpose.
        usages.emplace();
        for (int i = 0; i < sk_ASN1_OBJECT_num(list); ++i) {
            char text[128];
            // The final argument 1 asks for dotted numeric text, never a short name, matching the
            // szOID_ constants.
            if (OBJ_obj2txt(text, sizeof text, sk_ASN1_OBJECT_value(list, i), 1) > 0)
                usages->emplace_back(text);
        }
        EXTENDED_KEY_USAGE_free(list);
    }
    X509_free(certificate);
    return usages;
}

// The DER bytes of each certificate in a PEM file, in file order.
std::vector<std::vector<BYTE>> ReadBundle(const std::filesystem::path& file) {
    std::vector<std::vector<BYTE>> certificates;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(file.c_str(), "rb"),
                                                                 std::fclose);
    if (!stream) return certificates;
    // Reading stops once PEM_read_X509 finds no further certificate it can parse.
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
    usageProperties.clear();
}

void SetRootStoreUsageProperty(const std::vector<unsigned char>& der, Usages usages) {
    std::lock_guard lock(bundleMutex);
    // An empty optional removes the property; an engaged empty list keeps one that allows no
    // purpose.
    if (usages)
        usageProperties[der] = std::move(*usages);
    else
        usageProperties.erase(der);
}

}  // namespace vhost::windows

HCERTSTORE CertOpenSystemStoreW(HCRYPTPROV_LEGACY provider, LPCWSTR subsystemProtocol) {
    if (provider != 0 || subsystemProtocol == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // LPCWSTR is a char string here, so the name compares as bytes and case matters.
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
    auto* store = new Store{ReadBundle(bundle), {}, {}};
    std::lock_guard lock(bundleMutex);
    for (auto& der : store->encoded) {
        store->contexts.push_back(
            {X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()), nullptr, store});
        const auto property = usageProperties.find(der);
        store->properties.push_back(property == usageProperties.end() ? Usages()
                                                                      : Usages(property->second));
    }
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
        SetLastError(static_cast<DWORD>(CRYPT_E_NOT_FOUND));
        return nullptr;
    }
    return &kept->contexts[next];
}

BOOL CertCloseStore(HCERTSTORE store, DWORD) {
    // Frees every context at once; deleting null does nothing, so a null store also answers 1.
    delete static_cast<Store*>(store);
    return 1;
}

BOOL CertGetEnhancedKeyUsage(PCCERT_CONTEXT certificate, DWORD flags, PCERT_ENHKEY_USAGE usage,
                             DWORD* size) {
    if (certificate == nullptr || certificate->hCertStore == nullptr || size == nullptr ||
        flags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto* store = static_cast<const Store*>(certificate->hCertStore);
    const auto index = static_cast<std::size_t>(certificate - store->contexts.data());
    const Usages extension = ExtensionUsages(*certificate);
    const Usages& property = store->properties[index];
    // Extension {serverAuth, emailProtection} with property {serverAuth} gives {serverAuth}, in
    // the extension's order; when only one of them exists, that one is used as is.
    Usages usages = extension ? extension : property;
    if (extension && property)
        std::erase_if(*usages, [&](const std::string& oid) {
            return std::find(property->begin(), property->end(), oid) == property->end();
        });
    // The record, then the pointers, then the texts they point to.
    const std::vector<std::string> listed = usages.value_or(std::vector<std::string>());
    // Two 17-character identifiers on a 64-bit build need 16 bytes for the record, 16 for the
    // pointers and 36 for the texts: 68.
    std::size_t needed = sizeof(CERT_ENHKEY_USAGE) + listed.size() * sizeof(LPSTR);
    for (const std::string& oid : listed) needed += oid.size() + 1;
    const DWORD room = *size;
    *size = static_cast<DWORD>(needed);
    if (usage != nullptr) {
        if (room < needed) {
            SetLastError(static_cast<DWORD>(ERROR_MORE_DATA));
            return 0;
        }
        auto* pointers = reinterpret_cast<LPSTR*>(usage + 1);
        char* text = reinterpret_cast<char*>(pointers + listed.size());
        usage->cUsageIdentifier = static_cast<DWORD>(listed.size());
        usage->rgpszUsageIdentifier = listed.empty() ? nullptr : pointers;
        for (std::size_t i = 0; i < listed.size(); ++i) {
            pointers[i] = text;
            std::memcpy(text, listed[i].c_str(), listed[i].size() + 1);
            text += listed[i].size() + 1;
        }
    }
    // CRYPT_E_NOT_FOUND only when neither extension nor property exists; an empty intersection
    // sets 0, meaning no purpose.
    SetLastError(usages ? 0 : static_cast<DWORD>(CRYPT_E_NOT_FOUND));
    return 1;
}
