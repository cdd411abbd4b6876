#pragma once

// Page handlers: the tokens and the host description a page asks for, and logging out.

#include "WebModels/PageAnswers.hpp"

namespace mirlec::services::WebIncommingInteractions {

// "getAuthInfos": the access and refresh tokens (empty texts without a login) and, with a login,
// the access token's validity. Only the add-on's own pages get the page object.
mirlec::webmodels::response::AuthenticationTokenInfo GetAuthInfos();

// "getArchicadVersion": the host's description (when the host gives one) and the operating
// system's version.
mirlec::webmodels::response::ArchicadInfo GetArchicadVersion();

// "logout": closes the windows (the main palette is only hidden, "Export Overview" stays), ends
// the session at the identity provider, forgets everything the session held but the page size
// and the clipping flag, deletes the main page's cookies, writes the settings file without the
// refresh token and removes every marker. True whatever the provider or the file write answered.
bool Logout();

}  // namespace mirlec::services::WebIncommingInteractions
