/*
 * Builds a certificate authority and four server certificates in memory with OpenSSL, and hands
 * them out as PEM text. Each OpenSSL object lives in a unique_ptr with a matching free function,
 * and every failing call throws std::runtime_error through Fail or Check. The constructor makes
 * the CA first, because three of the leaves are signed with its key and name and carry its PEM
 * after their own. Leaf only indexes the finished array, and WriteCaPem is the one step that
 * touches disk.
 */
#include "TestCa.hpp"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <memory>
#include <stdexcept>

namespace vessik::cloud {

namespace {

// A deleter whose free function is a template argument, so each pointer alias below has a
// stateless deleter and needs no function pointer stored beside it.
template <auto Free>
struct FreeWith {
    template <typename T>
    void operator()(T* p) const {
        Free(p);
    }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, FreeWith<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, FreeWith<X509_free>>;
using BioPtr = std::unique_ptr<BIO, FreeWith<BIO_free>>;
using KeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, FreeWith<EVP_PKEY_CTX_free>>;
using BnPtr = std::unique_ptr<BIGNUM, FreeWith<BN_free>>;

[[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(std::string("test CA: ") + what);
}

// OpenSSL calls used here return 1 on success and 0 or a negative value on failure, so anything
// not positive throws.
void Check(int ok, const char* what) {
    if (ok <= 0) Fail(what);
}

// A fresh EC key on the P-256 curve (prime256v1); the generated key is adopted by KeyPtr, and the
// context is freed on every path, including a throw.
KeyPtr MakeKey() {
    KeyCtxPtr ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr));
    if (!ctx) Fail("key context");
    Check(EVP_PKEY_keygen_init(ctx.get()), "keygen init");
    Check(EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx.get(), NID_X9_62_prime256v1), "curve");
    EVP_PKEY* raw = nullptr;
    Check(EVP_PKEY_keygen(ctx.get(), &raw), "keygen");
    return KeyPtr(raw);
}

struct CertSpec {
    std::string commonName;
    std::string subjectAltName;  // empty: none
    // Seconds added to the current time, so negative values lie in the past: -3600 means one hour
    // ago.
    long notBeforeSeconds = 0;   // relative to now
    long notAfterSeconds = 0;
    bool isCa = false;
};

void AddExtension(X509* cert, X509V3_CTX* ctx, int nid, const std::string& value) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value.c_str());
    if (ext == nullptr) Fail("extension");
    // X509_add_ext keeps its own copy, so the local extension is freed before the result is
    // checked and is not leaked when adding fails.
    const int ok = X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
    Check(ok, "add extension");
}

// Makes a certificate for `key`, signed by `issuerKey` under `issuer` (null: self-signed).
CertPtr MakeCert(const CertSpec& spec, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey) {
    CertPtr cert(X509_new());
    if (!cert) Fail("new certificate");
    // Versions count from zero, so 2 marks an X.509 v3 certificate, which the extensions below
    // need.
    Check(X509_set_version(cert.get(), 2), "version");

    unsigned char serialBytes[16];
    // BN_bin2bn reads these 16 bytes big-endian, so byte 0 holds the sign bit of the serial.
    Check(RAND_bytes(serialBytes, sizeof serialBytes), "serial");
    serialBytes[0] &= 0x7f;  // a positive serial
    BnPtr serial(BN_bin2bn(serialBytes, sizeof serialBytes, nullptr));
    if (!serial || !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())))
        Fail("serial");

    if (!X509_gmtime_adj(X509_getm_notBefore(cert.get()), spec.notBeforeSeconds) ||
        !X509_gmtime_adj(X509_getm_notAfter(cert.get()), spec.notAfterSeconds))
        Fail("validity");
    Check(X509_set_pubkey(cert.get(), key), "public key");

    X509_NAME* name = X509_get_subject_name(cert.get());
    Check(X509_NAME_add_entry_by_txt(
              name, "O", MBSTRING_ASC,
              reinterpret_cast<const unsigned char*>("Vessik stand-in cloud"), -1, -1, 0),
          "organisation");
    Check(X509_NAME_add_entry_by_txt(
              name, "CN", MBSTRING_ASC,
              reinterpret_cast<const unsigned char*>(spec.commonName.c_str()), -1, -1, 0),
          "common name");
    // With no issuer the certificate names and signs itself: its issuer name is its own subject.
    X509* signer = issuer != nullptr ? issuer : cert.get();
    Check(X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)), "issuer");

    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context names the signer and the subject, so "hash" can compute the subject key
    // identifier from the public key set above, and "keyid:always" can copy the issuer's
    // identifier.
    X509V3_set_ctx(&ctx, signer, cert.get(), nullptr, nullptr, 0);
    if (spec.isCa) {
        AddExtension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert.get(), &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert.get(), &ctx, NID_key_usage, "critical,digitalSignature");
        AddExtension(cert.get(), &ctx, NID_ext_key_usage, "serverAuth");
    }
    AddExtension(cert.get(), &ctx, NID_subject_key_identifier, "hash");
    // Self-signed certificates get no authority key identifier; a signed leaf takes the CA's,
    // which the CA got from its own subject key identifier line when it was made.
    if (issuer != nullptr)
        AddExtension(cert.get(), &ctx, NID_authority_key_identifier, "keyid:always");
    if (!spec.subjectAltName.empty())
        AddExtension(cert.get(), &ctx, NID_subject_alt_name, spec.subjectAltName);

    // Signed with the issuer's key when there is one, else with the certificate's own key.
    if (X509_sign(cert.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256()) <= 0)
        Fail("sign");
    return cert;
}

std::string ToPem(X509* cert) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio) Fail("bio");
    Check(PEM_write_bio_X509(bio.get(), cert), "write certificate");
    char* data = nullptr;
    // The data pointer points into the BIO's buffer, so it is copied into the string before the
    // BIO is freed.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string ToPem(EVP_PKEY* key) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio) Fail("bio");
    Check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr),
          "write key");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

constexpr long kHour = 3600;
constexpr long kDay = 24 * kHour;
// The subject alternative names of the localhost leaves, in OpenSSL's configuration syntax.
const char* const kLocalNames = "DNS:localhost,IP:127.0.0.1";

}  // namespace

std::string_view ToString(LeafKind kind) {
    switch (kind) {
        case LeafKind::Good:
            return "good";
        case LeafKind::Expired:
            return "expired";
        case LeafKind::WrongName:
            return "wrong-name";
        case LeafKind::SelfSigned:
            return "self-signed";
    }
    // Reached only for a value outside the four enumerators.
    return "unknown";
}

TestCa::TestCa() {
    KeyPtr caKey = MakeKey();
    CertPtr ca =
        MakeCert({"Vessik Test CA", "", -kDay, 365 * kDay, true}, caKey.get(), nullptr, nullptr);
    caPem_ = ToPem(ca.get());

    auto signedLeaf = [&](const CertSpec& spec) {
        KeyPtr key = MakeKey();
        CertPtr cert = MakeCert(spec, key.get(), ca.get(), caKey.get());
        // The chain is the leaf's PEM followed by the CA's, leaf first.
        return CertifiedKey{ToPem(cert.get()) + caPem_, ToPem(key.get())};
    };
    leaves_[static_cast<int>(LeafKind::Good)] =
        signedLeaf({"localhost", kLocalNames, -kHour, 30 * kDay, false});
    leaves_[static_cast<int>(LeafKind::Expired)] =
        signedLeaf({"localhost", kLocalNames, -30 * kDay, -kDay, false});
    leaves_[static_cast<int>(LeafKind::WrongName)] =
        signedLeaf({"wrong.example", "DNS:wrong.example", -kHour, 30 * kDay, false});

    KeyPtr selfKey = MakeKey();
    CertPtr self = MakeCert({"localhost", kLocalNames, -kHour, 30 * kDay, false}, selfKey.get(),
                            nullptr, nullptr);
    // Its chain holds only its own certificate; no CA PEM follows.
    leaves_[static_cast<int>(LeafKind::SelfSigned)] = {ToPem(self.get()), ToPem(selfKey.get())};
}

const CertifiedKey& TestCa::Leaf(LeafKind kind) const {
    // The array index is the enumerator's value, Good 0 through SelfSigned 3.
    return leaves_[static_cast<int>(kind)];
}

void TestCa::WriteCaPem(const std::filesystem::path& file) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << caPem_;
    // Closing before the check makes a failed flush count as a failed write.
    out.close();
    if (!out) throw std::runtime_error("test CA: cannot write " + file.string());
}

}  // namespace vessik::cloud
