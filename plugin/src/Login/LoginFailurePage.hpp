#pragma once

#include <string>

namespace mirlec::addon {

// The page the browser gets when the sign-in it came back from failed: that it failed and why,
// with `cause` (UTF-8, the text the add-on reports; never a code, verifier, secret or token)
// escaped as HTML text. Nothing on it sends the browser elsewhere.
std::string LoginFailurePage(const std::string& cause);

}  // namespace mirlec::addon
