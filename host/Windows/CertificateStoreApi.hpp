#pragma once

#include <cstdint>

#include "Windows/Handles.hpp"

// The system's certificate stores of Windows, as the add-on reads the trusted root authorities.
// On Windows the system's own calls. On Linux the stand-in's "ROOT" store holds the
// certificates of the system's bundle (/etc/ssl/certs/ca-certificates.crt), read when the store
// is opened; a test can have it hold others and restrict what a root is trusted for, as an
// administrator does through a certificate's enhanced-key-usage property
// (Windows/detail/CertificateStoreTesting.hpp).

#ifdef _WIN32

#include <wincrypt.h>

#else

using HCERTSTORE = void*;
using HCRYPTPROV_LEGACY = std::uintptr_t;

struct CERT_INFO;
using PCERT_INFO = CERT_INFO*;

// One certificate of a store; pCertInfo (the decoded fields) is always null in the stand-in.
struct CERT_CONTEXT {
    DWORD dwCertEncodingType;
    BYTE* pbCertEncoded;
    DWORD cbCertEncoded;
    PCERT_INFO pCertInfo;
    HCERTSTORE hCertStore;
};
using PCCERT_CONTEXT = const CERT_CONTEXT*;

inline constexpr DWORD X509_ASN_ENCODING = 0x1;
inline constexpr DWORD PKCS_7_ASN_ENCODING = 0x10000;

using HRESULT = Int32;
// A certificate without any enhanced-key-usage restriction; also the end of a store's list.
inline constexpr HRESULT CRYPT_E_NOT_FOUND = static_cast<HRESULT>(0x80092004u);

// The purposes a certificate may serve, as object identifiers in dotted text.
struct CERT_ENHKEY_USAGE {
    DWORD cUsageIdentifier;
    LPSTR* rgpszUsageIdentifier;
};
using PCERT_ENHKEY_USAGE = CERT_ENHKEY_USAGE*;

inline constexpr char szOID_PKIX_KP_SERVER_AUTH[] = "1.3.6.1.5.5.7.3.1";
inline constexpr char szOID_PKIX_KP_EMAIL_PROTECTION[] = "1.3.6.1.5.5.7.3.4";

// "ROOT" only (provider 0); null with ERROR_FILE_NOT_FOUND for another name, with
// ERROR_GEN_FAILURE when a failure is injected for "CertOpenSystemStoreW". A bundle that cannot
// be read makes an empty store.
HCERTSTORE CertOpenSystemStoreW(HCRYPTPROV_LEGACY provider, LPCWSTR subsystemProtocol);

// The certificate after `previous` (the first for null), which is let go of; null after the
// last. A certificate lives until it is let go of this way or its store is closed.
PCCERT_CONTEXT CertEnumCertificatesInStore(HCERTSTORE store, PCCERT_CONTEXT previous);

BOOL CertCloseStore(HCERTSTORE store, DWORD flags);

// The purposes Windows lets the certificate serve (flags 0): those of its enhanced-key-usage
// extension and of its enhanced-key-usage property, the ones both list when it has both. With
// `usage` null, the size needed into `*size`; with too small a size, that size and
// ERROR_MORE_DATA. No identifier with the last error CRYPT_E_NOT_FOUND: it has neither, so any
// purpose; no identifier with the last error 0: it serves none.
BOOL CertGetEnhancedKeyUsage(PCCERT_CONTEXT certificate, DWORD flags, PCERT_ENHKEY_USAGE usage,
                             DWORD* size);

#endif
