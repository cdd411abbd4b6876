#pragma once

#include <string>

#include "GSRoot/Definitions.hpp"

// The module commands other add-ons call. Each takes its input and its answer object from the
// host's parameter list by name: "result" (a CommandResult*, always), "parameterJson" (a
// std::string*) or "navItem" (an API_Guid* the command takes over). Without "result" a command
// answers -7003 and does nothing; otherwise it gives exactly one answer through "result" and
// answers 0.
class CallbackHandlers {
public:
    // The value of the last pointer parameter (type 4) whose name is exactly `name`, or null.
    static void* GetPointerParameter(std::string name, GSHandle params);

    // KX01: the one selected element as JSON; empty text for none or several.
    static GSErrCode GetSelectedElement(GSHandle params, GSPtr resultData, bool silentMode);
    // KX02: every selected element as a JSON array; empty text for none.
    static GSErrCode GetSelectedElements(GSHandle params, GSPtr resultData, bool silentMode);
    // KX03: selects the element whose guid text is the input, and zooms to it.
    static GSErrCode SelectElement(GSHandle params, GSPtr resultData, bool silentMode);
    // KX04: selects the elements of a JSON array of guid texts, and zooms to them.
    static GSErrCode SelectElements(GSHandle params, GSPtr resultData, bool silentMode);
    // KX05: selects every element of the type whose number is the input text, and zooms.
    static GSErrCode SelectElementsOfType(GSHandle params, GSPtr resultData, bool silentMode);
    // KX06: selects every element of a JSON array of type numbers, and zooms.
    static GSErrCode SelectElementsOfTypes(GSHandle params, GSPtr resultData, bool silentMode);
    // KX09: saves the view of a navigator item as "export.ifc" in a new temporary folder.
    static GSErrCode ExportNavigatorItemToIfc(GSHandle params, GSPtr resultData, bool silentMode);
};

// What a command answers when the caller gave no "result" parameter.
constexpr GSErrCode CommandWithoutResultError = -7003;
