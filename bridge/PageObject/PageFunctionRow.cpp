#include "PageObject/PageFunctionRow.hpp"

#include <optional>
#include <utility>

#include "Callbacks/BrowserCallbacksJS.hpp"
#include "Shared/Boundary.hpp"

namespace mirlec::controllers {

GS::Ref<JS::Base> PageFunctionRow::Invoke(const PageContext& page,
                                          GS::Ref<JS::Base> argument) const noexcept {
    // Engaged with the function's answer, which may itself be no value; empty on failure.
    using Answered = std::optional<GS::Ref<JS::Base>>;
    Answered answer = shared::RunGuarded(name, shared::ToUserReport, Answered(),
                                         [&] { return Answered(call(page, std::move(argument))); });
    if (answer) return std::move(*answer);
    try {
        return BrowserCallbacksJS::EmptyResult();
    } catch (...) {
        return {};  // not even an empty value could be made
    }
}

}  // namespace mirlec::controllers
