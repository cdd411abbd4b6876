#pragma once

// The records of the export pages: the publication request, the lists the "Export" window offers,
// the proposed model name and the status of every exported file.

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"
#include "Json/Record.hpp"

namespace mirlec::services::RawExporterns::Web {

using Mirlec::Json::ArrayProperty;
using Mirlec::Json::DateTime;
using Mirlec::Json::Property;

// What the "Export" page asks to publish; any member may be absent.
class Export : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> TranslatorId{"TranslatorId"};
    Property<GS::UniString> IfcId{"IfcId"};
    Property<GS::UniString> ModelName{"ModelName"};
    Property<Int32> RevisionId{"RevisionId"};
    ArrayProperty<Int32> Disciplines{"Disciplines"};
    ArrayProperty<GS::UniString> Pdfs{"Pdfs"};
    Property<Int32> TargetFolderId{"TargetFolderId"};

    MIRLEC_JSON_MEMBERS(TranslatorId, IfcId, ModelName, RevisionId, Pdfs, Disciplines,
                        TargetFolderId)
};

// A translator, view or layout the page may choose.
class NameId : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> Id{"Id"};
    Property<GS::UniString> Name{"Name"};

    MIRLEC_JSON_MEMBERS(Id, Name)
};

// A service model the publication may add a revision to.
class NameIdDate : public Mirlec::Json::BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<GS::UniString> Name{"Name"};
    Property<Int32> FolderId{"FolderId"};
    Property<DateTime> LastUpdated{"LastUpdated"};

    MIRLEC_JSON_MEMBERS(Id, Name, LastUpdated, FolderId)
};

// One exported file on the "Export Overview" page.
class ResultItem : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> Name{"Name"};
    Property<GS::UniString> Extension{"Extension"};
    Property<GS::UniString> Progress{"Progress"};

    MIRLEC_JSON_MEMBERS(Extension, Progress, Name)
};

}  // namespace mirlec::services::RawExporterns::Web

namespace mirlec::webmodels::response {

// The proposed model name, and the model of that name when the project has one.
class Export : public Mirlec::Json::BaseObject {
public:
    Mirlec::Json::Property<GS::UniString> ModelName{"ModelName"};
    Mirlec::Json::Property<Int32> RevisionId{"RevisionId"};

    MIRLEC_JSON_MEMBERS(ModelName, RevisionId)
};

}  // namespace mirlec::webmodels::response
