#pragma once

#include <string>

namespace mirlec::addon {

// The page the browser gets when it comes back with a sign-in the add-on no longer waits for
// while the add-on holds a token (the tab of the login that brought it, reloaded or gone back
// to): the add-on is signed in and nothing needs doing. Nothing on it sends the browser
// elsewhere.
std::string SignedInPage();

}  // namespace mirlec::addon
