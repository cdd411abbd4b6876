#pragma once

#include "ACAPI/IFC.hpp"
#include "GSRoot/Array.hpp"

// True for the host's IFC export translator named "General Export".
bool IsGeneralExportTranslator(const API_IFCTranslatorIdentifier& translator);

namespace mirlec::publishing {

// The host's IFC export translators, read once at construction. The list owns the identifier
// handles of its entries and releases them when it goes; whoever keeps a translator beyond the
// list's life duplicates its handle.
class IfcTranslatorList {
public:
    // An empty list when the host cannot list its translators.
    IfcTranslatorList();
    ~IfcTranslatorList();
    IfcTranslatorList(const IfcTranslatorList&) = delete;
    IfcTranslatorList& operator=(const IfcTranslatorList&) = delete;

    const GS::Array<API_IFCTranslatorIdentifier>& Entries() const { return entries; }

    // The first entry named "General Export", or null.
    const API_IFCTranslatorIdentifier* FindGeneralExport() const;

private:
    GS::Array<API_IFCTranslatorIdentifier> entries;
};

}  // namespace mirlec::publishing
