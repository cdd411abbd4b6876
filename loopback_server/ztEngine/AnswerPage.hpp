#pragma once

#include <string>

namespace mirlec::ztEngine {

// The page every request is answered with: it sends the browser straight on to the identity
// provider's "logged in" page, in English.
std::string make_answer_page(const std::string& identityProviderHost);

}  // namespace mirlec::ztEngine
