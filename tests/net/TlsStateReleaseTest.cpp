// Releasing the TLS state while a context it made is still held elsewhere (a kept connection
// holds one) must leave that context whole: its store refers to the deferred system-store
// lookup, which may go only once no store refers to it.

#include <gtest/gtest.h>

#include <memory>

#include "Https/TlsContext.hpp"

// The freed method would be read inside the TLS library, which the address sanitizer does not
// watch: freed memory reads back as it was and the call through it works. Filled on free (the
// sanitizer's quarantine keeps it from reuse meanwhile), a call through the freed method jumps
// to the fill and the program dies there. The program sets this default itself, so the case
// needs nothing of whoever runs it; a caller's ASAN_OPTIONS still add to it.
#if defined(__SANITIZE_ADDRESS__)
#define VK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VK_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef VK_ADDRESS_SANITIZER
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() {
    return "max_free_fill_size=4096:free_fill_byte=170";
}
#endif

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
