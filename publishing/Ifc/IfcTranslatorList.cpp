#include "Ifc/IfcTranslatorList.hpp"

#include "GSRoot/MemoryManager.hpp"

bool IsGeneralExportTranslator(const API_IFCTranslatorIdentifier& translator) {
    // Equality is all the host's comparison promises a meaning for; the name is matched exactly.
    return translator.name.IsEqual("General Export");
}

namespace mirlec::publishing {

IfcTranslatorList::IfcTranslatorList() {
    ACAPI_IFC_GetIFCExportTranslatorsList(entries);
}

IfcTranslatorList::~IfcTranslatorList() {
    for (API_IFCTranslatorIdentifier& entry : entries) BMKillHandle(&entry.innerReference);
}

const API_IFCTranslatorIdentifier* IfcTranslatorList::FindGeneralExport() const {
    for (const API_IFCTranslatorIdentifier& entry : entries)
        if (IsGeneralExportTranslator(entry)) return &entry;
    return nullptr;
}

}  // namespace mirlec::publishing
