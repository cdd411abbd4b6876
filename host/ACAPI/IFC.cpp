/*
 * Lists the model's IFC translators in the model's order. Each entry gets its name and a new host
 * handle holding a copy of the translator's id bytes.
 */
#include "ACAPI/IFC.hpp"

#include "ACAPI/APIErrors.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/Model.hpp"

GSErrCode ACAPI_IFC_GetIFCExportTranslatorsList(
    GS::Array<API_IFCTranslatorIdentifier>& translators) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_IFC_GetIFCExportTranslatorsList")) {
        return err;
    }
    GS::Array<API_IFCTranslatorIdentifier> list;
    for (const vhost::IfcTranslator& t : vhost::Host::Current()->GetModel().IfcTranslators()) {
        API_IFCTranslatorIdentifier entry;
        if (BMPtrToHandle(&t.id, &entry.innerReference, sizeof t.id) != NoError) {
            // On an allocation failure the handles made so far are released and the caller's array
            // is left as it was; the array is replaced only when every entry succeeded.
            for (API_IFCTranslatorIdentifier& made : list) BMKillHandle(&made.innerReference);
            return APIERR_MEMFULL;
        }
        entry.name = t.name;
        list.Push(entry);
    }
    translators = list;
    return NoError;
}
