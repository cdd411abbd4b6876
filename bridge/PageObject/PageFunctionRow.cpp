#include "PageObject/PageFunctionRow.hpp"

#include <optional>
#include <utility>

#include "ACAPI/Reporting.hpp"
#include "Callbacks/BrowserCallbacksJS.hpp"
#include "GSRoot/GSException.hpp"
#include "Json/Report.hpp"
#include "Shared/Boundary.hpp"

namespace mirlec::controllers {

GS::Ref<JS::Base> PageFunctionRow::Invoke(const PageContext& page,
                                          GS::Ref<JS::Base> argument) const noexcept {
    // Engaged with the function's answer, which may itself be no value; empty on failure.
    using Answered = std::optional<GS::Ref<JS::Base>>;
    Answered answer = shared::RunGuarded(name, shared::ToUserReport, Answered(), [&] {
        try {
            return Answered(call(page, std::move(argument)));
        } catch (const page::UnreadableArgument& refusal) {
            if (refused == nullptr)
                throw GS::IllegalArgumentException(GS::UniString(name) +
                                                   " refused: " + refusal.GetMessage());
            // The debug output, not the user: a page that keeps passing what cannot be read
            // would raise a dialog per call.
            DBPrintf("%s refused: %s\n", name, refusal.GetMessage().ToUtf8().c_str());
            return Answered(refused());
        } catch (const page::DateNotHeld& refusal) {
            const GS::UniString message = GS::UniString(name) + ": " + refusal.GetMessage();
            if (refused == nullptr) throw GS::IllegalArgumentException(message);
            // The person, not only the debug output: the date is one they gave, and the page
            // would otherwise go on as if it had been used.
            ReportMessage("%s", message.ToUtf8().c_str());
            return Answered(refused());
        }
    });
    if (answer) return std::move(*answer);
    try {
        return BrowserCallbacksJS::EmptyResult();
    } catch (...) {
        return {};  // not even an empty value could be made
    }
}

}  // namespace mirlec::controllers
