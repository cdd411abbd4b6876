/*
 * Dispatches ACAPI_ProjectOperation_Save by file type to an IFC writer, a PDF writer for the front
 * layout, or the front-window picture saver. Each path sits behind its own injected-failure key,
 * checked after the shared entry check. The IFC and PDF paths validate their inputs and check that
 * the target's folder exists. Each builds its text from the current model, writes it over any
 * existing file, and records one line on the save channel. Nothing is recorded when the write
 * fails.
 */
#include "ACAPI/ProjectOperation.hpp"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "GSRoot/TimeFunctions.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/IfcWriter.hpp"
#include "Host/detail/Model.hpp"
#include "Host/detail/PdfWriter.hpp"
#include "Host/detail/PictureSave.hpp"
#include "InputOutput/FileSystem.hpp"

namespace {

// Prefixes the user-given id and a space when there is one. For example, uiId "A-01" and name
// "Ground" give "A-01 Ground", while an empty uiId gives just "Ground".
GS::UniString DisplayNameOf(const vhost::NavigatorItem& item) {
    GS::UniString name;
    if (!item.uiId.empty()) name = GS::UniString(item.uiId, CC_UTF8) + " ";
    return name + item.name;
}

GSErrCode SaveIfc(const IO::Location& file, const API_SavePars_Ifc* pars) {
    if (pars == nullptr) return APIERR_BADPARS;
    // Only sub-type 0 is written. elementsSet 0, 1 and 2 all pass the range check, and anything
    // else is APIERR_BADPARS.
    if (pars->subType != 0) return APIERR_NOTSUPPORTED;
    if (pars->elementsSet < 0 || pars->elementsSet > 2) return APIERR_BADPARS;
    const GSHandle reference = pars->translatorIdentifier.innerReference;
    Int32 translatorId = 0;
    // The translator identifier must be a handle of exactly sizeof(Int32) bytes, so an 8-byte
    // handle is rejected. memcpy reads the id without assuming the handle's bytes are aligned for
    // Int32.
    if (reference == nullptr || BMGetHandleSize(reference) != sizeof translatorId) {
        return APIERR_BADPARS;
    }
    std::memcpy(&translatorId, *reference, sizeof translatorId);
    const vhost::Model& model = vhost::Host::Current()->GetModel();
    const vhost::IfcTranslator* translator = model.FindIfcTranslator(translatorId);
    if (translator == nullptr) return APIERR_BADPARS;

    const std::filesystem::path& path = file.ToStdPath();
    std::error_code ec;
    // Only the parent folder must exist; the file itself may be new. The error_code overload keeps
    // is_directory from throwing, and any error reads as "not a directory".
    if (path.empty() || !std::filesystem::is_directory(path.parent_path(), ec)) {
        return IO::LocationNotFound;
    }
    vhost::IfcFileInfo info;
    info.fileName = path.filename().string();
    info.translatorName = translator->name;
    info.elementsSet = pars->elementsSet;
    info.time = TIGetTime();
    // viewName stays empty when the front window's view is not a navigator item.
    if (const vhost::NavigatorItem* view = model.FindNavigatorItem(model.GetFrontWindow().view)) {
        info.viewName = DisplayNameOf(*view);
    }
    // trunc replaces any earlier file. The stream is tested after close, so a failure to open,
    // write or flush all end as APIERR_GENERAL.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << vhost::WriteIfcText(model, info);
    out.close();
    if (!out) return APIERR_GENERAL;
    vhost::Record(vhost::channel::Save, "ifc " + path.string() + " view \"" +
                                            info.viewName.ToUtf8() + "\" translator \"" +
                                            translator->name.ToUtf8() + "\"");
    return NoError;
}

GSErrCode SavePdf(const IO::Location& file) {
    const vhost::Model& model = vhost::Host::Current()->GetModel();
    const vhost::FrontWindow& front = model.GetFrontWindow();
    const vhost::NavigatorItem* layout = model.FindNavigatorItem(front.view);
    // The front window must be a layout window whose view is a layout item. This is checked before
    // the path, so a wrong window wins over a missing folder.
    if (front.kind != APIWind_LayoutID || layout == nullptr ||
        layout->itemType != API_LayoutNavItem) {
        return APIERR_BADWINDOW;
    }
    const std::filesystem::path& path = file.ToStdPath();
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_directory(path.parent_path(), ec)) {
        return IO::LocationNotFound;
    }
    std::vector<vhost::PdfFrame> frames;
    // A layout without its own database yields no frames, yet its blank page is still written.
    if (!layout->database.IsNull()) {
        // Each element of the layout's database that carries drawing data becomes one frame, in
        // the model's element order.
        for (const auto& [guid, element] : model.Elements()) {
            if (element.database != layout->database || !element.drawing) continue;
            const vhost::DrawingData& drawing = *element.drawing;
            vhost::PdfFrame frame;
            // Layout coordinates are metres of paper; the frame's size is in millimetres.
            frame.width = drawing.frameWidth * vhost::PointsPerMillimetre;
            frame.height = drawing.frameHeight * vhost::PointsPerMillimetre;
            // The position is the drawing's centre in metres of paper, so it is scaled to
            // millimetres and then to points, and half the frame is subtracted. For example, a 100
            // mm wide frame at pos.x 0.2 m has its left edge at (200 − 50) mm, which is 150 ×
            // PointsPerMillimetre.
            frame.x = drawing.pos.x * 1000.0 * vhost::PointsPerMillimetre - frame.width / 2.0;
            frame.y = drawing.pos.y * 1000.0 * vhost::PointsPerMillimetre - frame.height / 2.0;
            frame.label = drawing.name;
            frames.push_back(frame);
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The page size is the layout's paper size in millimetres converted to points. The layout's
    // display name goes to the writer as well.
    out << vhost::WritePdf(layout->paperWidth * vhost::PointsPerMillimetre,
                           layout->paperHeight * vhost::PointsPerMillimetre, frames,
                           DisplayNameOf(*layout).ToUtf8());
    out.close();
    if (!out) return APIERR_GENERAL;
    vhost::Record(vhost::channel::Save, "pdf " + path.string() + " layout \"" +
                                            DisplayNameOf(*layout).ToUtf8() + "\" drawings " +
                                            std::to_string(frames.size()));
    return NoError;
}

}  // namespace

// The file-type failure key is taken after the shared entry check and the null checks, but before
// the type's own parameter checks. The third argument is ignored. An unknown type returns
// APIERR_NOTSUPPORTED without consulting any file-type key.
GSErrCode ACAPI_ProjectOperation_Save(const API_FileSavePars* fileSavePars,
                                      const void* saveParsSpecific, const void*) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_ProjectOperation_Save")) return err;
    if (fileSavePars == nullptr || fileSavePars->file == nullptr) return APIERR_BADPARS;
    switch (fileSavePars->fileTypeID) {
        case APIFType_IfcFile:
            if (const GSErrCode err =
                    vhost::TakeInjectedFailure("ACAPI_ProjectOperation_Save:ifc")) {
                return err;
            }
            return SaveIfc(*fileSavePars->file,
                           static_cast<const API_SavePars_Ifc*>(saveParsSpecific));
        case APIFType_PdfFile:
            if (const GSErrCode err =
                    vhost::TakeInjectedFailure("ACAPI_ProjectOperation_Save:pdf")) {
                return err;
            }
            return SavePdf(*fileSavePars->file);
        case APIFType_TIFFFile:
            if (const GSErrCode err =
                    vhost::TakeInjectedFailure("ACAPI_ProjectOperation_Save:picture")) {
                return err;
            }
            // The parameters pointer is passed on unchecked; the picture saver decides what a null
            // or mismatched record means.
            return vhost::SaveFrontWindowPicture(
                *fileSavePars->file, static_cast<const API_SavePars_Picture*>(saveParsSpecific));
        default:
            return APIERR_NOTSUPPORTED;
    }
}
