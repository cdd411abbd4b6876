#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vessik::cloud {

// The certificate a server presents.
enum class LeafKind {
    Good,        // for DNS "localhost" and IP 127.0.0.1, signed by the test CA, valid now
    Expired,     // as Good, but its validity ended yesterday
    WrongName,   // signed by the test CA and valid, but only for DNS "wrong.example"
    SelfSigned,  // for localhost and 127.0.0.1, valid, but signed by its own key only
};

std::string_view ToString(LeafKind kind);

// A certificate chain (leaf first, then the CA when the CA signed it) and its private key.
struct CertifiedKey {
    std::string chainPem;
    std::string privateKeyPem;
};

// A certificate authority made at run time (EC P-256 keys, SHA-256 signatures) together with
// one leaf of every LeafKind. Nothing is read from or written to disk unless asked.
class TestCa {
public:
    TestCa();

    const std::string& CaCertificatePem() const { return caPem_; }
    const CertifiedKey& Leaf(LeafKind kind) const;

    // Writes the CA certificate as PEM: the file clients trust as their extra CA file.
    // Throws std::runtime_error when the file cannot be written.
    void WriteCaPem(const std::filesystem::path& file) const;

private:
    std::string caPem_;
    CertifiedKey leaves_[4];
};

}  // namespace vessik::cloud
