/*
 * Saves the front window as a 24-bit TIFF picture: the parameters are checked against the kind of
 * the front window, the target folder must exist, and the 3D or floor-plan window is rendered, or
 * a white sheet for other kinds, before the save is recorded on the save channel.
 */
#include "Host/detail/PictureSave.hpp"

#include <filesystem>
#include <string>

#include "ACAPI/APIErrors.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"
#include "Host/detail/Renderer.hpp"
#include "InputOutput/FileSystem.hpp"

namespace vhost {

GSErrCode SaveFrontWindowPicture(const IO::Location& file, const API_SavePars_Picture* pars) {
    if (pars == nullptr) return APIERR_BADPARS;
    // The TIFF writer takes 3-channel images only, so only source depth and 24-bit truecolour are
    // accepted.
    if (pars->colorDepth != APIColorDepth_FromSourceImage &&
        pars->colorDepth != APIColorDepth_TC24) {
        return APIERR_NOTSUPPORTED;
    }
    const Model& model = Host::Current()->GetModel();
    const API_WindowTypeID kind = model.GetFrontWindow().kind;
    // view2D must be set exactly when the front window is not the 3D window: a 3D front window
    // with view2D true gives APIERR_BADPARS.
    if (pars->view2D != (kind != APIWind_3DModelID)) return APIERR_BADPARS;

    const std::filesystem::path& path = file.ToStdPath();
    std::error_code ec;
    // Only the parent folder must exist; a bare file name has an empty parent, which is not a
    // directory, so it yields LocationNotFound, and the error_code overload reports problems there
    // instead of throwing.
    if (path.empty() || !std::filesystem::is_directory(path.parent_path(), ec)) {
        return IO::LocationNotFound;
    }
    Image image;
    if (kind == APIWind_3DModelID) {
        image = Render3DWindow(model, pars->keepSelectionHighlight);
    } else if (kind == APIWind_FloorPlanID) {
        image = RenderPlanWindow(model, pars->keepSelectionHighlight);
    } else {
        // Sections, details and layouts hold nothing the stand-in draws: an empty sheet of the
        // window's size.
        const PlanWindow& window = model.GetPlanWindow();
        image = Image(window.GetPixelWidth(), window.GetPixelHeight(), 3, 255);
    }
    // A failed TIFF write returns APIERR_GENERAL and records nothing.
    if (!WriteTiffFile(path, image)) return APIERR_GENERAL;
    // For example "picture out/a.tif 800x600 view2D on".
    Record(channel::Save, "picture " + path.string() + " " + std::to_string(image.width) + "x" +
                              std::to_string(image.height) + " view2D " +
                              (pars->view2D ? "on" : "off"));
    return NoError;
}

}  // namespace vhost
