#pragma once

#include "GSRoot/Ref.hpp"
#include "JS/Base.hpp"
#include "PageObject/PageAdapter.hpp"
#include "PageObject/PageContext.hpp"

namespace mirlec::controllers {

// One function of the "ACAPI" page object.
struct PageFunctionRow {
    using Call = GS::Ref<JS::Base> (*)(const PageContext&, GS::Ref<JS::Base>);
    using Failure = GS::Ref<JS::Base> (*)();

    Int32 number;      // place in the object's registration order (PageFunctionTable)
    const char* name;  // the name the page calls
    Call call;         // reads the argument, runs the handler, writes the answer; may throw
    Failure refused;   // the answer when the argument cannot be read; null: that is a failure

    // Runs `call` as the page's call. Nothing leaves it: the browser control cannot act on an
    // exception. An argument that cannot be read is refused before anything is done: the page
    // gets `refused()` and the host's debug output the reason (without `refused`, it is a failure
    // as below, "<name> refused: <reason>"). A record argument with a date the host cannot hold
    // is refused alike, but reported to the user, "<name>: the date ... ". Any other failure is
    // reported once to the user as "failed\n <message>" and answered with an empty value.
    GS::Ref<JS::Base> Invoke(const PageContext& page, GS::Ref<JS::Base> argument) const noexcept;
};

// The row of a page function served by `Handler`, a plain function whose parameter and result
// types choose how the argument is read and the answer written (PageAdapter.hpp):
//     Row<&WebIncommingInteractions::EditDialogCancel>(48, "editDialogCancel")
template <auto Handler, AnswerForm Form = AnswerForm{}, ArgumentForm Read = ArgumentForm{}>
constexpr PageFunctionRow Row(Int32 number, const char* name) {
    return PageFunctionRow{number, name, &page::Call<Handler, Form, Read>,
                           Read.unreadableFails ? nullptr : &page::Refused<Handler, Form>};
}

}  // namespace mirlec::controllers
