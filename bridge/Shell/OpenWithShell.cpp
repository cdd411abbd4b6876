#include "Shell/OpenWithShell.hpp"

#include <algorithm>
#include <string_view>

#include "ACAPI/Reporting.hpp"
#include "Shared/NativeText.hpp"
#include "Url/Url.hpp"
#include "Windows/ShellApi.hpp"

namespace {

bool IsSchemeText(std::string_view text) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    return !text.empty() && letter(text.front()) &&
           std::all_of(text.begin(), text.end(), [&](char c) {
               return letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
           });
}

// The scheme the address is written with (as written), or the empty text when it has none.
std::string_view SchemeOf(std::string_view address) {
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos) return {};
    const std::string_view scheme = address.substr(0, colon);
    return IsSchemeText(scheme) ? scheme : std::string_view();
}

bool IsWebAddress(const std::string& address) {
    const auto url = mirlec::network::ParseUrl(address);
    return url && (url->scheme == "http" || url->scheme == "https");
}

}  // namespace

void OpenWithShell(std::string operation, std::string file) {
    if (!IsWebAddress(file)) {
        // Only the scheme is named: the rest of an address may carry a sign-in's parameters.
        const std::string scheme(SchemeOf(file));
        if (scheme.empty()) {
            DBPrintf("shell: an address without a scheme is not opened\n");
        } else {
            DBPrintf(
                "shell: an address with the scheme \"%s\" is not opened (only well-formed "
                "http and https addresses are)\n",
                scheme.c_str());
        }
        return;
    }
    // The wide call: the 8-bit one would read the UTF-8 text in the system code page.
    const auto wideOperation = mirlec::shared::NativeText(operation);
    const auto wideFile = mirlec::shared::NativeText(file);
    if (!wideOperation || !wideFile) {
        DBPrintf("shell: an address that is not UTF-8 text is not opened\n");
        return;
    }
    ShellExecuteW(nullptr, wideOperation->c_str(), wideFile->c_str(), nullptr, nullptr,
                  SW_SHOWNORMAL);
}
