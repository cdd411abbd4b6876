/*
 * Builds the fixed answer page: a zero-delay meta refresh to the given host's LoggedIn page over
 * HTTPS, in English.
 */
#include "ztEngine/AnswerPage.hpp"

namespace mirlec::ztEngine {

std::string make_answer_page(const std::string& identityProviderHost) {
    return "<!doctype html><html lang=\"en\"><head><meta http-equiv=\"Refresh\" content=\"0; URL "
           "=https://" +
           identityProviderHost + "/Account/LoggedIn?ui_locales=en\" /></head></html>";
}

}  // namespace mirlec::ztEngine
