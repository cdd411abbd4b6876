/*
 * Checks TestCa with OpenSSL. Each kind of leaf certificate must verify, or fail with its own
 * error, against the authority's root alone. Every TestCa must build a distinct authority, and
 * WriteCaPem must write the CA PEM exactly and throw on a path it cannot create. FirstCert and
 * Verify turn the PEM texts into X509 objects and run a TLS-server verification on them.
 */
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <unistd.h>

#include "TestCa.hpp"

namespace vessik::cloud {
namespace {

using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// Parses only the first certificate in the PEM text, which for a chain is the leaf; the pointer is
// null when nothing parses.
CertPtr FirstCert(const std::string& pem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    return CertPtr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), &X509_free);
}

// Verifies the leaf of `kind` against the CA alone, for a DNS name or an IP address, the way
// a TLS client does; answers OpenSSL's verdict.
int Verify(const TestCa& ca, LeafKind kind, const std::string& name, bool isIp) {
    CertPtr root = FirstCert(ca.CaCertificatePem());
    CertPtr leaf = FirstCert(ca.Leaf(kind).chainPem);
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(),
                                                                  &X509_STORE_free);
    X509_STORE_add_cert(store.get(), root.get());
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(),
                                                                        &X509_STORE_CTX_free);
    // No untrusted intermediates are passed, so the leaf must be signed by the root directly.
    X509_STORE_CTX_init(ctx.get(), store.get(), leaf.get(), nullptr);
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
    // The server purpose makes OpenSSL check the leaf's key usage as a TLS client would.
    X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
    if (isIp)
        X509_VERIFY_PARAM_set1_ip_asc(param, name.c_str());
    else
        X509_VERIFY_PARAM_set1_host(param, name.c_str(), name.size());
    // X509_verify_cert answers 1 on success; otherwise the context's error code is the verdict,
    // compared against the X509_V_ constants in the rows.
    return X509_verify_cert(ctx.get()) == 1 ? X509_V_OK : X509_STORE_CTX_get_error(ctx.get());
}

TEST(TestCa, EachLeafFailsVerificationForItsOwnReason) {
    const TestCa ca;
    struct Row {
        LeafKind kind;
        const char* name;
        bool isIp;
        int verdict;
    };
    // The WrongName leaf verifies for wrong.example, so its other failures come from the name
    // alone; the Good rows cover both DNS and IP matching.
    const Row rows[] = {
        {LeafKind::Good, "localhost", false, X509_V_OK},
        {LeafKind::Good, "127.0.0.1", true, X509_V_OK},
        {LeafKind::Good, "example.test", false, X509_V_ERR_HOSTNAME_MISMATCH},
        {LeafKind::Expired, "localhost", false, X509_V_ERR_CERT_HAS_EXPIRED},
        {LeafKind::WrongName, "localhost", false, X509_V_ERR_HOSTNAME_MISMATCH},
        {LeafKind::WrongName, "127.0.0.1", true, X509_V_ERR_IP_ADDRESS_MISMATCH},
        {LeafKind::WrongName, "wrong.example", false, X509_V_OK},
        {LeafKind::SelfSigned, "localhost", false, X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Verify(ca, row.kind, row.name, row.isIp), row.verdict)
            << ToString(row.kind) << " for " << row.name;
}

TEST(TestCa, EveryRunMakesANewAuthorityAndWritesItsPem) {
    const TestCa first;
    const TestCa second;
    EXPECT_NE(first.CaCertificatePem(), second.CaCertificatePem());
    // A leaf of one authority is not trusted by the other.
    CertPtr leaf = FirstCert(first.Leaf(LeafKind::Good).chainPem);
    CertPtr otherRoot = FirstCert(second.CaCertificatePem());
    // X509_check_issued answers X509_V_OK only when the candidate issuer matches, so any other
    // value means the second root did not issue this leaf.
    EXPECT_NE(X509_check_issued(otherRoot.get(), leaf.get()), X509_V_OK);

    // The process id in the file name keeps concurrent runs from sharing a file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("vessik-cloud-ca-" + std::to_string(::getpid()) + ".pem");
    first.WriteCaPem(file);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), first.CaCertificatePem());
    std::filesystem::remove(file);
    // A path under directories that do not exist must throw rather than write nothing silently.
    EXPECT_THROW(first.WriteCaPem(file / "no" / "such" / "dir"), std::runtime_error);
}

}  // namespace
}  // namespace vessik::cloud
