/*
 * Builds module command calls the way a calling add-on would. ParamList wraps the host's
 * parameter-list handle and NewResult makes the answer object a handler fills in. CallWithInput
 * ties the two together: it adds "result" and, when given, "parameterJson", calls the handler,
 * then copies the returned code and the result's ready, ok and text into an Answer. HostFixture
 * gives each test a fresh host, with helpers to add elements to its project and to write guids as
 * text.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "ACAPI/ModuleCommand.hpp"
#include "Commands/CommandResult.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/Model.hpp"
#include "Testing/detail/HostTest.hpp"

namespace vessik::plugintest {

// A module command parameter list, built the way a calling add-on builds one.
class ParamList {
public:
    // The handle is created here and disposed in the destructor; copying is deleted so that only
    // one object ever disposes a given handle.
    ParamList() { ACAPI_ModuleCommand_CreateParamList(&handle); }
    ~ParamList() { ACAPI_ModuleCommand_DisposeParamList(&handle); }
    ParamList(const ParamList&) = delete;
    ParamList& operator=(const ParamList&) = delete;

    ParamList& Pointer(const char* name, void* value) {
        API_MDCLParameter parameter{};
        // The `{}` initialisation zeroes the name, and copying at most size minus one bytes keeps
        // its last byte zero, so the name is always terminated; a longer name is cut short.
        std::strncpy(parameter.name, name, sizeof parameter.name - 1);
        parameter.type = MDCLPar_pointer;
        parameter.ptr_par = value;
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; a failed add is recorded and chaining continues.
        EXPECT_EQ(ACAPI_ModuleCommand_AddParameter(handle, &parameter), NoError);
        return *this;
    }
    ParamList& Integer(const char* name, Int32 value) {
        API_MDCLParameter parameter{};
        std::strncpy(parameter.name, name, sizeof parameter.name - 1);
        parameter.type = MDCLPar_int;
        parameter.int_par = value;
        EXPECT_EQ(ACAPI_ModuleCommand_AddParameter(handle, &parameter), NoError);
        return *this;
    }

    GSHandle Get() const { return handle; }

private:
    GSHandle handle = nullptr;
};

// The answer object a calling add-on owns.
inline std::unique_ptr<CommandResult> NewResult() {
    // Fresh mutex and condition objects are filled in so a handler finds them set; ready, ok and
    // text are read only after the handler returns.
    auto result = std::make_unique<CommandResult>();
    result->mutex = std::make_shared<std::mutex>();
    result->condition = std::make_shared<std::condition_variable>();
    return result;
}

// One command call with its answer.
struct Answer {
    // Defaults stand for a result the handler never touched.
    GSErrCode returned = NoError;
    bool ready = false;
    bool ok = false;
    std::string text;
};

using Handler = GSErrCode(GSHandle, GSPtr, bool);

// Calls `handler` with "result" and, when given, "parameterJson".
inline Answer CallWithInput(Handler* handler, const std::string* input) {
    auto result = NewResult();
    ParamList params;
    params.Pointer("result", result.get());
    // The parameter slot holds a non-const void pointer, hence the const_cast on the caller's
    // string.
    if (input != nullptr) params.Pointer("parameterJson", const_cast<std::string*>(input));
    Answer answer;
    answer.returned = handler(params.Get(), nullptr, false);
    answer.ready = result->ready;
    answer.ok = result->value.ok;
    answer.text = result->value.text;
    return answer;
}

inline Answer Call(Handler* handler, const std::string& input) {
    return CallWithInput(handler, &input);
}

inline Answer CallWithoutInput(Handler* handler) {
    return CallWithInput(handler, nullptr);
}

// A fresh host per test, with helpers over its project.
class HostFixture : public vhost::testing::HostTest {
protected:
    vhost::Model& Project() { return TheHost().GetModel(); }

    // Elements go on layer 1 unless a test asks for another layer.
    GS::Guid Add(API_ElemTypeID type, Int32 layer = 1) {
        vhost::ElementSpec spec;
        spec.type = type;
        spec.layer = layer;
        return Project().AddElement(spec);
    }

    // The UTF-8 text form of a guid, the form used in the JSON inputs and in the expected answers.
    static std::string Text(const GS::Guid& guid) { return guid.ToUniString().ToUtf8(); }
};

}  // namespace vessik::plugintest
