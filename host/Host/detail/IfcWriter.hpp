#pragma once

#include <string>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"

namespace vhost {

class Model;

// What an IFC file names besides the model's elements.
struct IfcFileInfo {
    std::string fileName;
    GS::UniString viewName;
    GS::UniString translatorName;
    Int32 elementsSet = 0;
    GSTime time = 0;
};

// A small, valid ISO-10303-21 (STEP) text of the model: the header names the view and the
// translator; the data holds the project and one building element proxy per element, each with
// the element's IFC global id and its guid as tag.
std::string WriteIfcText(const Model& model, const IfcFileInfo& info);

// A STEP string literal (with its quotes) of UTF-8 text: ' and \ doubled, other characters
// outside printable ASCII as \X2\...\X0\ (or \X4\...\X0\ beyond the basic plane).
std::string StepString(const std::string& utf8);

}  // namespace vhost
