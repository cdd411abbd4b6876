// Builds for Windows too (GoogleTest and a product header only): under Wine the store is Wine's
// own, filled from the Linux machine's authorities; on Linux the stand-in serves the system's
// bundle (what a root is trusted for is tested on Linux in RootStorePurposeTest).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Https/SystemRootCertificates.hpp"
#ifdef _WIN32
#include <wincrypt.h>
#include <windows.h>
#endif

namespace {

TEST(SystemRootCertificatesTest, TheSystemStoreHoldsAWellKnownAuthority) {
    const auto certificates = mirlec::network::SystemRootCertificates();
    ASSERT_FALSE(certificates.empty());
    for (const auto& der : certificates) {
        ASSERT_GT(der.size(), 2u);
        EXPECT_EQ(der[0], 0x30);  // each a DER sequence
    }
    // Let's Encrypt's root, in every current system's store; its name is plain text in its DER.
    const std::string name = "ISRG Root X1";
    EXPECT_TRUE(std::any_of(certificates.begin(), certificates.end(), [&](const auto& der) {
        return std::search(der.begin(), der.end(), name.begin(), name.end()) != der.end();
    }));
}

#ifdef _WIN32
// A root an administrator restricted to e-mail through its enhanced-key-usage property is not
// taken. Windows asks the user before a root joins their store; Wine does not, so the test plants
// its own root there (self-signed, valid until 2126) and takes it out again. Wine keeps the
// property a root was first given in the user's store (later changes do not reach a store opened
// anew), so only this one restriction is planted here; the other cases are tested on Linux
// (RootStorePurposeTest).
TEST(SystemRootCertificatesTest, ARootRestrictedToEmailIsNotTaken) {
    const char* base64 =
        "MIIBlzCCAT2gAwIBAgIUdSUDOe3udH8UJ2Gm+VWfo8EqnrgwCgYIKoZIzj0EAwIwIDEeMBwGA1UE"
        "AwwVVmVzc2lrIFdpbmUgdGVzdCByb290MCAXDTI2MTIxNDA1MTM0NVoYDzIxMjYxMTIwMDUxMzQ1"
        "WjAgMR4wHAYDVQQDDBVWZXNzaWsgV2luZSB0ZXN0IHJvb3QwWTATBgcqhkjOPQIBBggqhkjOPQMB"
        "BwNCAAShoVwnroMSMBmBgX0QPRLqFsElCY0Xbb4o6vhaGfXDmUWrYUeV3wl9u9i0bJieypKQ98IV"
        "AbLtqmvXfikI3v1Oo1MwUTAdBgNVHQ4EFgQUJODI+JJn7hZxhtejLs393YwHh08wHwYDVR0jBBgw"
        "FoAUJODI+JJn7hZxhtejLs393YwHh08wDwYDVR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNIADBF"
        "AiEAwvGrzWna9dL/rkQyZUtNbeW8jybWDBUT4iq7qaZKU2ACIGnHjEvcshksR/IlR9F+Vo8lGIre"
        "nJOHS2VKsXH2hdjn";
    std::vector<unsigned char> der(1024);
    DWORD size = static_cast<DWORD>(der.size());
    ASSERT_TRUE(
        CryptStringToBinaryA(base64, 0, CRYPT_STRING_BASE64, der.data(), &size, nullptr, nullptr));
    der.resize(size);
    const auto taken = [&] {
        const auto certificates = mirlec::network::SystemRootCertificates();
        return std::find(certificates.begin(), certificates.end(), der) != certificates.end();
    };
    const auto open = [] {
        return CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER,
                             L"Root");
    };
    HCERTSTORE users = open();
    ASSERT_NE(users, nullptr);
    PCCERT_CONTEXT root = nullptr;
    ASSERT_TRUE(CertAddEncodedCertificateToStore(users, X509_ASN_ENCODING, der.data(), size,
                                                 CERT_STORE_ADD_USE_EXISTING, &root));
    char email[] = szOID_PKIX_KP_EMAIL_PROTECTION;
    LPSTR usages[] = {email};
    CERT_ENHKEY_USAGE usage{1, usages};
    EXPECT_TRUE(CertSetEnhancedKeyUsage(root, &usage));
    CertFreeCertificateContext(root);
    CertCloseStore(users, 0);

    EXPECT_FALSE(taken());

    users = open();
    ASSERT_NE(users, nullptr);
    if (CertAddEncodedCertificateToStore(users, X509_ASN_ENCODING, der.data(), size,
                                         CERT_STORE_ADD_USE_EXISTING, &root))
        CertDeleteCertificateFromStore(root);
    CertCloseStore(users, 0);
}
#endif

}  // namespace
