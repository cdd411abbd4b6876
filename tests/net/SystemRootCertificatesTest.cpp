// Builds for Windows too (GoogleTest and a product header only): under Wine the store is Wine's
// own, filled from the Linux machine's authorities; on Linux the stand-in serves the system's
// bundle.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Https/SystemRootCertificates.hpp"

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

}  // namespace
