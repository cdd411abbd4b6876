// Releasing the TLS state while a context it made is still held elsewhere (a kept connection
// holds one) must leave that context whole: its store refers to the deferred system-store
// lookup, which may go only once no store refers to it.

#include <gtest/gtest.h>

#include <memory>

#include "Https/TlsContext.hpp"

TEST(TlsStateRelease, AContextHeldAcrossTwoReleasesStaysUsableAndFreesCleanly) {
    auto held = mirlec::network::SharedTlsContext(std::string());
    ASSERT_NE(held, nullptr);
    mirlec::network::ReleaseTlsState();  // the held context keeps what its store refers to

    // A second context, made and dropped, then released: no context of this table is left, but
    // the first one still is.
    mirlec::network::SharedTlsContext(std::string()).reset();
    mirlec::network::ReleaseTlsState();

    // The held context's store is freed through the lookup's method: with the method gone this
    // calls freed memory.
    held.reset();
    mirlec::network::ReleaseTlsState();
    EXPECT_NE(mirlec::network::SharedTlsContext(std::string()), nullptr);
    mirlec::network::ReleaseTlsState();
}
