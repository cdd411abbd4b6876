/*
 * Returns a fixed HTML page saying the add-on is signed in. It takes no input and holds no links.
 */
#include "Login/SignedInPage.hpp"

namespace mirlec::addon {

std::string SignedInPage() {
    return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Signed "
           "in</title></head><body><h1>Signed in</h1><p>The add-on is signed in; nothing needs "
           "doing.</p><p>You can close this page.</p></body></html>";
}

}  // namespace mirlec::addon
