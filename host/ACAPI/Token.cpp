#include "ACAPI/Token.hpp"

#include "Host/detail/AddOnRegistry.hpp"
#include "Host/detail/Host.hpp"

API_Token ACAPI_GetToken() {
    // Without a host (or off its main thread) there is no token to give: the null one.
    if (vhost::EnterOperation("ACAPI_GetToken") != NoError) return API_Token{};
    return vhost::Host::Current()->AddOn().GetToken();
}
