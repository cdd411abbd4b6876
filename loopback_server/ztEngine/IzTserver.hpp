#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ztEngine/IRoutedHttpRequest.hpp"

namespace mirlec::ztEngine {

using ErrorCallback = std::function<void(const std::string&)>;
// The route may choose the request's answer page (IRoutedHttpRequest::SetAnswerPage).
using RouteCallback = std::function<void(IRoutedHttpRequest&)>;

class IzTserver {
public:
    virtual bool StartServer(std::shared_ptr<ErrorCallback> onError,
                             std::shared_ptr<RouteCallback> onRoute) = 0;
    virtual bool StopServer() = 0;

protected:
    // The owner holds the implementation itself; deleting through this interface is not allowed.
    ~IzTserver() = default;
};

}  // namespace mirlec::ztEngine
