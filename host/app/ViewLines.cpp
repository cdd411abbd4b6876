// Lines that shape what the 3D and plan windows show: element boxes and stories, the camera and
// projection, the cutting planes, the plan zoom, the stories, the geo-location, the project's
// file, and snapshots of the front window saved to a file.

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/HostFolders.hpp"
#include "ACAPI/Picture.hpp"
#include "ACAPI/ProjectOperation.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/Model.hpp"
#include "detail/Session.hpp"
#include "detail/Verbs.hpp"

namespace devhost {

namespace {

// Every angle a script line gives is in degrees and is converted here; 90 becomes pi/2.
constexpr double DegToRad = std::numbers::pi / 180.0;

// Rejects an empty word, trailing characters such as "1.5m", and infinite or NaN results. `*value`
// is left unchanged on failure.
bool ParseDouble(const std::string& text, double* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// The words [from, from + count) as numbers.
bool ParseDoubles(const std::vector<std::string>& words, std::size_t from, std::size_t count,
                  std::vector<double>* values) {
    // Fails when fewer than `count` words remain, and may leave `values` partly filled. A count of
    // 0 succeeds with an empty vector.
    values->clear();
    for (std::size_t i = from; i < from + count; ++i) {
        double v = 0.0;
        if (i >= words.size() || !ParseDouble(words[i], &v)) return false;
        values->push_back(v);
    }
    return true;
}

// Uses the stream's default precision of six significant digits.
std::string Point(double x, double y, double z) {
    std::ostringstream text;
    text << "(" << x << ", " << y << ", " << z << ")";
    return text.str();
}

// box <ref> <xMin> <yMin> <zMin> <xMax> <yMax> <zMax> [story <index>]
bool Box(Session& session, const ScriptLine& line) {
    const std::vector<std::string>& words = line.words;
    vhost::Model& model = session.GetHost().GetModel();
    GS::Guid guid;
    std::vector<double> v;
    Int32 story = 0;
    // The story form needs exactly 10 words. A 9-word line passes the verb's 8-to-10 limit but
    // fails here.
    const bool withStory = words.size() == 10;
    if (!ParseDoubles(words, 2, 6, &v) || (words.size() != 8 && !withStory) ||
        (withStory && (words[8] != "story" || !ParseInt(words[9], &story)))) {
        return session.Fail("box <element> <xMin> <yMin> <zMin> <xMax> <yMax> <zMax> [story <n>]");
    }
    // The reference goes through ResolveGuid, and the element must also exist in the model.
    if (!session.ResolveGuid(words[1], &guid) || model.FindElement(guid) == nullptr)
        return session.Fail("no such element " + words[1]);
    // API_Box3D takes its values in script order: xMin, yMin, zMin, xMax, yMax, zMax. The story is
    // set only after the box is accepted.
    if (!model.SetElementBox(guid, API_Box3D{v[0], v[1], v[2], v[3], v[4], v[5]}))
        return session.Fail("a box's minimum may not exceed its maximum");
    if (withStory) model.SetElementStory(guid, static_cast<Int16>(story));
    return true;
}

void PrintCamera(Session& session) {
    const API_3DProjectionInfo proj = session.GetHost().GetModel().Get3DWindow().GetProjection();
    const API_3DWindowInfo info = session.GetHost().GetModel().Get3DWindow().GetWindowInfo();
    std::ostream& out = session.Out();
    out << "  3D window " << info.hSize << "x" << info.vSize;
    if (proj.isPersp) {
        // The eye and target heights come from cameraZ and targetZ rather than from the positions.
        out << " perspective eye " << Point(proj.persp.pos.x, proj.persp.pos.y, proj.persp.cameraZ)
            << " target " << Point(proj.persp.target.x, proj.persp.target.y, proj.persp.targetZ)
            << " cone " << proj.persp.viewCone << " roll " << proj.persp.rollAngle << "\n";
    } else {
        // In parallel projection, the viewing direction is read as the negated elements 8 to 10 of
        // the transformation matrix and the up vector as elements 4 to 6.
        const double* m = proj.axono.tranmat.tmx;
        out << " parallel looking " << Point(-m[8], -m[9], -m[10]) << " up "
            << Point(m[4], m[5], m[6]) << " height "
            << vhost::ParallelZoomConstant / (2.0 * info.hScale) << "\n";
    }
}

// camera perspective <eye x y z> <target x y z> [cone [roll]]
// camera parallel <centre x y z> <direction x y z> <up x y z> <height>
// camera size <width> <height>
bool Camera(Session& session, const ScriptLine& line) {
    const std::vector<std::string>& words = line.words;
    vhost::Window3D& window = session.GetHost().GetModel().Get3DWindow();
    std::vector<double> v;
    // Eight words give eye and target, nine add the cone and ten the roll. Missing values default
    // to a 60-degree cone and no roll.
    if (words[1] == "perspective" && words.size() >= 8 && words.size() <= 10 &&
        ParseDoubles(words, 2, words.size() - 2, &v)) {
        if (!window.SetPerspective({v[0], v[1], v[2]}, {v[3], v[4], v[5]},
                                   v.size() > 6 ? v[6] : 60.0, v.size() > 7 ? v[7] : 0.0)) {
            return session.Fail("eye and target must differ and the cone lie between 0 and 180");
        }
    } else if (words[1] == "parallel" && words.size() == 12 && ParseDoubles(words, 2, 10, &v)) {
        if (!window.SetParallel({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}, v[9])) {
            return session.Fail("the direction and up must not be parallel, the height positive");
        }
    } else if (words[1] == "size" && words.size() == 4) {
        Int32 width = 0;
        Int32 height = 0;
        // A word that is not a number and a size the window refuses both give the same message.
        if (!ParseInt(words[2], &width) || !ParseInt(words[3], &height) ||
            !window.SetSize(width, height)) {
            return session.Fail("camera size <1..4096> <1..4096>");
        }
    } else {
        return session.Fail(
            "camera perspective <eye x y z> <target x y z> [cone [roll]] | camera parallel "
            "<centre x y z> <direction x y z> <up x y z> <height> | camera size <w> <h>");
    }
    // Prints what the window reports after the change, so the transcript shows the camera as the
    // host holds it.
    PrintCamera(session);
    return true;
}

// cut on|off [<a> <b> <c> <d>]...: switches the 3D cutting planes and, with numbers, replaces
// them (each plane a*x + b*y + c*z + d = 0 cuts away the side its normal points into).
bool Cut(Session& session, const ScriptLine& line) {
    const std::vector<std::string>& words = line.words;
    vhost::Window3D& window = session.GetHost().GetModel().Get3DWindow();
    std::vector<double> v;
    // Numbers must come in groups of four. "cut on" alone keeps the existing planes and only
    // switches them on. "cut on 0 0 1 -3" replaces them with the plane z = 3, whose normal (0, 0,
    // 1) points upward.
    if ((words[1] != "on" && words[1] != "off") || (words.size() - 2) % 4 != 0 ||
        !ParseDoubles(words, 2, words.size() - 2, &v)) {
        return session.Fail("cut on|off [<a> <b> <c> <d>]...");
    }
    std::vector<Geometry::PlaneEq> planes = window.GetCutPlanes();
    if (!v.empty()) {
        planes.clear();
        for (std::size_t i = 0; i < v.size(); i += 4)
            planes.push_back({v[i], v[i + 1], v[i + 2], v[i + 3]});
    }
    window.SetCutPlanes(words[1] == "on", planes);
    session.Out() << "  cutting planes " << words[1] << ", " << planes.size() << " defined\n";
    return true;
}

// zoom <xMin> <yMin> <xMax> <yMax> [angle in degrees]: the plan window's zoom box and rotation.
bool Zoom(Session& session, const ScriptLine& line) {
    vhost::PlanWindow& plan = session.GetHost().GetModel().GetPlanWindow();
    std::vector<double> v;
    // The verb allows 5 or 6 words, so there are 4 or 5 numbers. When SetZoomBox refuses the box,
    // the angle is left unchanged.
    if (!ParseDoubles(line.words, 1, line.words.size() - 1, &v) ||
        !plan.SetZoomBox({v[0], v[1], v[2], v[3]})) {
        return session.Fail("zoom <xMin> <yMin> <xMax> <yMax> [degrees], min below max");
    }
    // An omitted angle resets the rotation to 0.
    plan.SetAngle(v.size() > 4 ? v[4] * DegToRad : 0.0);
    return true;
}

// stories <index> <level> <name...>; <index> <level> <name...>...
bool Stories(Session& session, const ScriptLine& line) {
    std::vector<vhost::Story> stories;
    // The words are rejoined with spaces and split at ';', so names may contain spaces. "stories 0
    // 0 Ground; 1 3 First Floor" gives two stories.
    std::istringstream parts(Join(line.words, 1, line.words.size()));
    std::string part;
    while (std::getline(parts, part, ';')) {
        const std::vector<std::string> words = SplitWords(part);
        Int32 index = 0;
        double level = 0.0;
        // The Int16 range is checked before the cast, so an index such as 70000 cannot wrap into a
        // valid one.
        if (words.size() < 3 || !ParseInt(words[0], &index) || !ParseDouble(words[1], &level) ||
            index < INT16_MIN || index > INT16_MAX) {
            return session.Fail("stories <index> <level> <name>; ...");
        }
        stories.push_back({static_cast<Int16>(index), level,
                           GS::UniString(Join(words, 2, words.size()), CC_UTF8)});
    }
    // The whole list goes to the settings at once, so a part that fails to parse changes no story.
    if (!session.GetHost().GetModel().GetSettings().SetStories(stories))
        return session.Fail("story indices must be consecutive and ascending");
    return true;
}

// active-story <index>
bool ActiveStory(Session& session, const ScriptLine& line) {
    Int32 index = 0;
    // Checking the Int16 range first keeps an out-of-range index from wrapping into an existing
    // story.
    if (!ParseInt(line.words[1], &index) || index < INT16_MIN || index > INT16_MAX ||
        !session.GetHost().GetModel().GetSettings().SetActiveStory(static_cast<Int16>(index))) {
        return session.Fail("no such story " + line.words[1]);
    }
    return true;
}

// geo <survey x> <y> <z> <north in degrees from +x>
bool Geo(Session& session, const ScriptLine& line) {
    std::vector<double> v;
    if (!ParseDoubles(line.words, 1, 4, &v))
        return session.Fail("geo <survey x> <y> <z> <north degrees>");
    // Only the survey position and north are set; every other geo-location field stays zero.
    API_GeoLocation geo{};
    geo.surveyPoint.position = {v[0], v[1], v[2]};
    geo.north = v[3] * DegToRad;
    session.GetHost().GetModel().GetSettings().SetGeoLocation(geo);
    return true;
}

// project file <path> | project server <path> | project untitled
bool Project(Session& session, const ScriptLine& line) {
    const std::vector<std::string>& words = line.words;
    vhost::ProjectSettings& settings = session.GetHost().GetModel().GetSettings();
    // "untitled" clears both the file and the server location. "file" and "server" each set only
    // their own, leaving the other as it was.
    if (words.size() == 2 && words[1] == "untitled") {
        settings.SetFile(std::nullopt);
        settings.SetServerLocation(std::nullopt);
    } else if (words.size() >= 3 && (words[1] == "file" || words[1] == "server")) {
        // The path words are rejoined with single spaces, so runs of spaces inside a path collapse
        // to one.
        const IO::Location location(GS::UniString(Join(words, 2, words.size()), CC_UTF8));
        if (words[1] == "file") {
            settings.SetFile(location);
        } else {
            settings.SetServerLocation(location);
        }
    } else {
        return session.Fail("project file <path> | project server <path> | project untitled");
    }
    return true;
}

// snapshot <file.png>: the front window saved as a picture (a TIFF in the host's special folder
// 7), converted to PNG through the host and written to the file.
bool Snapshot(Session& session, const ScriptLine& line) {
    const std::string target = Join(line.words, 1, line.words.size());
    vhost::Model& model = session.GetHost().GetModel();
    API_SpecFolderID folderId = API_TemporaryImagesFolderID;
    IO::Location tiff;
    if (ACAPI_ProjectSettings_GetSpecFolder(&folderId, &tiff) != NoError)
        return session.Fail("no folder for the picture");
    // Named with a fresh GUID, so successive snapshots never reuse a file.
    tiff = IO::Location(tiff.ToStdPath() / (GS::Guid::Generate().ToString().ToUtf8() + ".tiff"));
    API_FileSavePars fsp{};
    fsp.fileTypeID = APIFType_TIFFFile;
    fsp.file = &tiff;
    API_SavePars_Picture pars{};
    pars.colorDepth = APIColorDepth_TC24;
    // Any front window other than the 3D window is saved as a 2D view.
    pars.view2D = model.GetFrontWindow().kind != APIWind_3DModelID;
    pars.crop = true;
    pars.keepSelectionHighlight = true;
    if (const GSErrCode err = ACAPI_ProjectOperation_Save(&fsp, &pars, nullptr); err != NoError)
        return session.Fail("the host did not save the picture: " + std::to_string(err));

    // The TIFF is read whole into memory and then deleted. The error_code overload of remove keeps
    // a failed deletion from throwing.
    std::ifstream in(tiff.ToStdPath(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::error_code ignored;
    std::filesystem::remove(tiff.ToStdPath(), ignored);
    GSHandle source = nullptr;
    // The bytes are copied into a host memory handle, the form the conversion call takes.
    if (BMPtrToHandle(bytes.data(), &source, static_cast<GSSize>(bytes.size())) != NoError)
        return session.Fail("out of memory");
    API_PictureConversion conversion;
    conversion.sourceMimeType = GS::UniString("image/tiff");
    conversion.sourceHandle = source;
    conversion.destinationMimeType = GS::UniString("image/png");
    const GSErrCode err = ACAPI_Conversion_ConvertPicture(&conversion);
    // The source handle is released before the result is checked, so it is freed on both paths.
    BMKillHandle(&source);
    if (err != NoError) return session.Fail("the host did not convert the picture");
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(*conversion.destinationHandle, BMGetHandleSize(conversion.destinationHandle));
    out.close();
    // The PNG handle is released before the stream is checked; `!out` reports a failure to open or
    // to write.
    BMKillHandle(&conversion.destinationHandle);
    if (!out) return session.Fail("cannot write " + target);
    session.Out() << "  snapshot " << target << "\n";
    return true;
}

// pick <x> <y> <z> | pick clear: the user's next click for point input (an empty queue is a
// cancelled pick)
bool Pick(Session& session, const ScriptLine& line) {
    vhost::PointInput& input = session.GetHost().GetModel().GetPointInput();
    std::vector<double> v;
    // "clear" empties the queue; each coordinate line appends one point, answering one later
    // click. The count still pending is printed after either.
    if (line.words.size() == 2 && line.words[1] == "clear") {
        input.Clear();
    } else if (line.words.size() == 4 && ParseDoubles(line.words, 1, 3, &v)) {
        input.Queue({v[0], v[1], v[2]});
    } else {
        return session.Fail("pick <x> <y> <z> | pick clear");
    }
    session.Out() << "  points queued: " << input.Pending() << "\n";
    return true;
}

}  // namespace

std::vector<Verb> ViewLines() {
    // Word counts include the verb: geo's 5 and 5 mean the verb plus exactly four numbers. Box's 8
    // to 10 cover the plain form of 8 words and the story form of 10.
    return {
        {.name = "box", .play = Box, .minWords = 8, .maxWords = 10},
        {.name = "camera", .play = Camera, .minWords = 2},
        {.name = "cut", .play = Cut, .minWords = 2},
        {.name = "zoom", .play = Zoom, .minWords = 5, .maxWords = 6},
        {.name = "stories", .play = Stories, .minWords = 4},
        {.name = "active-story", .play = ActiveStory, .minWords = 2, .maxWords = 2},
        {.name = "geo", .play = Geo, .minWords = 5, .maxWords = 5},
        {.name = "project", .play = Project, .minWords = 2},
        {.name = "snapshot", .play = Snapshot, .minWords = 2},
        {.name = "pick", .play = Pick, .minWords = 2, .maxWords = 4},
    };
}

}  // namespace devhost
