#include "ztEngine/RoutedHttpRequest.hpp"

namespace mirlec::ztEngine {

void RoutedHttpRequest::SetBody(const char* data, unsigned int length) {
    if (data == nullptr || length == 0) {
        body.clear();
        return;
    }
    body.assign(data, length);  // assign copes with data pointing into body itself
}

}  // namespace mirlec::ztEngine
