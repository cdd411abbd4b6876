/*
 * Builds the HTML page the browser gets after a failed sign-in. The cause is inserted into it as
 * escaped text.
 */
#include "Login/LoginFailurePage.hpp"

namespace mirlec::addon {

namespace {

// The cause comes from the identity provider's answer: it is shown as text, never as markup.
std::string EscapeHtml(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    // Each of the five characters that can open a tag or an entity, or end a quoted attribute,
    // becomes an entity. Every other byte, UTF-8 bytes included, is copied as it is. Example:
    // a<b"c becomes a&lt;b&quot;c.
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace

std::string LoginFailurePage(const std::string& cause) {
    // The escaped cause follows "Login failed: " and gets a closing full stop. An empty cause
    // gives "Login failed: .".
    return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Sign-in "
           "failed</title></head><body><h1>Sign-in failed</h1><p>Login failed: " +
           EscapeHtml(cause) +
           ".</p><p>Close this page and choose \"Login\" again.</p></body></html>";
}

}  // namespace mirlec::addon
