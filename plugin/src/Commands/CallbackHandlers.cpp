/*
 * Finds a module command's pointer parameter by name in the host's parameter handle; a null
 * handle, a failed count or no match gives null.
 */
#include "Commands/CallbackHandlers.hpp"

#include <cstring>

#include "ACAPI/ModuleCommand.hpp"

void* CallbackHandlers::GetPointerParameter(std::string name, GSHandle params) {
    if (params == nullptr) return nullptr;
    Int32 count = 0;
    if (ACAPI_ModuleCommand_GetParamNum(params, &count) != NoError) return nullptr;
    // From the last parameter to the first: a later parameter of the same name wins.
    for (Int32 index = count; index >= 1; --index) {
        API_MDCLParameter parameter{};
        parameter.index = index;
        if (ACAPI_ModuleCommand_GetParameter(params, &parameter) != NoError) continue;
        // strnlen stops at the field's end, and equal lengths plus memcmp make the match exact, so
        // "results" never matches "result".
        const std::size_t length = strnlen(parameter.name, sizeof parameter.name);
        if (parameter.type == MDCLPar_pointer && length == name.size() &&
            std::memcmp(parameter.name, name.data(), length) == 0)
            return parameter.ptr_par;
    }
    return nullptr;
}
