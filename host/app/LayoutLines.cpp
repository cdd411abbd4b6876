// Lines that build a layout book for publishing: story, section and elevation views, layouts,
// the drawings placed on them with their update schedules, and the markers of sections and
// elevations.

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "ACAPI/Navigator.hpp"
#include "Host/detail/LayoutBook.hpp"
#include "Host/detail/Model.hpp"
#include "detail/Session.hpp"
#include "detail/Verbs.hpp"

namespace devhost {

namespace {

// Accepts only text that strtod reads to the very end and that gives a finite value, so "12mm",
// "nan" and "inf" fail while "2.5" and "1e3" pass; on failure the output is left untouched.
bool ParseNumber(const std::string& text, double* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// "1:100" -> 0.01
bool ParseScale(const std::string& text, double* ratio) {
    // Both sides must parse and be positive, and the ratio is left over right, so "1:50" gives
    // 0.02 and "2:1" gives 2, while a missing colon, "1:0" or "-1:100" fail.
    const std::size_t colon = text.find(':');
    double a = 0.0;
    double b = 0.0;
    if (colon == std::string::npos || !ParseNumber(text.substr(0, colon), &a) ||
        !ParseNumber(text.substr(colon + 1), &b) || a <= 0.0 || b <= 0.0) {
        return false;
    }
    *ratio = a / b;
    return true;
}

// The word "-" stands for an empty id text; any other word is used as written.
std::string IdText(const std::string& word) {
    return word == "-" ? std::string() : word;
}

// Maps a navigator item type to the drawing source type stored on a drawing; any other item type,
// such as a layout, yields 0.
API_DrawingSourceTypeID SourceTypeOf(API_NavigatorItemTypeID itemType) {
    switch (itemType) {
        case API_StoryNavItem:
            return APIDrawingSource_Plan;
        case API_SectionNavItem:
            return APIDrawingSource_Section;
        case API_ElevationNavItem:
            return APIDrawingSource_Elevation;
        case API_DetailDrawingNavItem:
            return APIDrawingSource_Detail;
        default:
            return 0;
    }
}

// layout <width mm> <height mm> <id|-> <name...> [as <name>]
bool Layout(Session& session, const ScriptLine& line) {
    const std::vector<std::string>& words = line.words;
    vhost::LayoutSpec spec;
    // Words 1 and 2 give the paper size in millimetres and word 3 the id, and the name runs from
    // word 4 up to a trailing "as <name>". The check as <= 4 rejects a line with no name words,
    // since "layout 420 297 - as a" finds "as" at 4. For "layout 420 297 A1 Main plan as main" the
    // name is "Main plan" and the layout is remembered as $main.
    const std::size_t as = FindAs(words, 4);
    if (!ParseNumber(words[1], &spec.paperWidth) || !ParseNumber(words[2], &spec.paperHeight) ||
        spec.paperWidth <= 0.0 || spec.paperHeight <= 0.0 || as <= 4) {
        return session.Fail("layout <width mm> <height mm> <id|-> <name...> [as <name>]");
    }
    spec.uiId = IdText(words[3]);
    spec.name = GS::UniString(Join(words, 4, as), CC_UTF8);
    // Without "as <name>" the new layout is remembered only as $last.
    session.Remember(words, as, vhost::AddLayout(session.GetHost().GetModel(), spec));
    return true;
}

// view-story <story index> <id|-> <name...> [as <name>]
// view-section|view-elevation <id|-> <name...> [as <name>]
bool ViewOfKind(Session& session, const ScriptLine& line) {
    const std::vector<std::string>& words = line.words;
    Int32 story = 0;
    // For view-story the story index in word 1 shifts the id and name one word right; the section
    // and elevation verbs leave the story at 0. Any verb other than view-story or view-elevation
    // makes a section view.
    std::size_t first = 1;
    API_NavigatorItemTypeID type = API_SectionNavItem;
    if (words[0] == "view-story") {
        type = API_StoryNavItem;
        if (!ParseInt(words[1], &story)) return session.Fail("story index must be a number");
        first = 2;
    } else if (words[0] == "view-elevation") {
        type = API_ElevationNavItem;
    }
    const std::size_t as = FindAs(words, first + 1);
    // With first = 1 the name must start at word 2, so "view-section - as s" (with "as" at word 2)
    // fails while "view-section S1 Front" names the view "Front" with id "S1".
    if (as <= first + 1) return session.Fail(words[0] + " ... <id|-> <name...> [as <name>]");
    session.Remember(words, as,
                     vhost::AddView(session.GetHost().GetModel(), type,
                                    GS::UniString(Join(words, first + 1, as), CC_UTF8),
                                    IdText(words[first]), static_cast<Int16>(story)));
    return true;
}

// drawing <layout> <view> <x mm> <y mm> <1:scale> [angle degrees] <name...> [as <name>]
bool Drawing(Session& session, const ScriptLine& line) {
    const std::vector<std::string>& words = line.words;
    vhost::Model& model = session.GetHost().GetModel();
    const std::string usage =
        "drawing <layout> <view> <x mm> <y mm> <1:scale> <name...> [as <name>]";
    GS::Guid layout;
    GS::Guid view;
    vhost::DrawingData data;
    // Words 1 and 2 are refs ($name or guid text) to the layout and the view, 3 and 4 the position
    // in millimetres, 5 the scale, and the name runs from word 6; as <= 6 rejects a line with no
    // name words.
    const std::size_t as = FindAs(words, 6);
    if (!session.ResolveGuid(words[1], &layout) || !session.ResolveGuid(words[2], &view) ||
        !ParseNumber(words[3], &data.pos.x) || !ParseNumber(words[4], &data.pos.y) ||
        !ParseScale(words[5], &data.ratio) || as <= 6) {
        return session.Fail(usage);
    }
    // The view must be a navigator item, because its item type chooses the drawing's source type.
    const vhost::NavigatorItem* item = model.FindNavigatorItem(view);
    if (item == nullptr) return session.Fail("unknown view " + words[2]);
    data.pos.x /= 1000.0;  // layout coordinates are metres of paper
    data.pos.y /= 1000.0;
    // The origin starts at the placed position, so "210 148.5" puts both at (0.21, 0.1485).
    data.origin = data.pos;
    data.name = Join(words, 6, as);
    // The view is both the drawing's source and its view.
    data.sourceGuid = view;
    data.viewGuid = view;
    data.viewType = SourceTypeOf(item->itemType);
    const GS::Guid drawing = vhost::AddDrawing(model, layout, data);
    // AddDrawing returns a null guid when it cannot place the drawing, and this line reports that
    // as a layout without a database.
    if (drawing.IsNull()) return session.Fail("no layout with a database: " + words[1]);
    session.Remember(words, as, drawing);
    return true;
}

// drawing-schedule <drawing> <look>|never: the status read at which it becomes up to date
bool DrawingSchedule(Session& session, const ScriptLine& line) {
    GS::Guid drawing;
    vhost::DrawingSchedule schedule;
    // "never" stores -1 through a comma expression that also yields true, so only a number or
    // "never" is accepted.
    if (!session.ResolveGuid(line.words[1], &drawing) ||
        !(line.words[2] == "never" ? (schedule.upToDateAtLook = -1, true)
                                   : ParseInt(line.words[2], &schedule.upToDateAtLook))) {
        return session.Fail("drawing-schedule <drawing> <look>|never");
    }
    // A false result from SetDrawingSchedule is reported as an unknown drawing.
    if (!vhost::SetDrawingSchedule(session.GetHost().GetModel(), drawing, schedule)) {
        return session.Fail("no such drawing " + line.words[1]);
    }
    return true;
}

// drawing-link <drawing> <link status> <source status>
bool DrawingLink(Session& session, const ScriptLine& line) {
    GS::Guid drawing;
    Int32 link = 0;
    Int32 source = 0;
    if (!session.ResolveGuid(line.words[1], &drawing) || !ParseInt(line.words[2], &link) ||
        !ParseInt(line.words[3], &source)) {
        return session.Fail("drawing-link <drawing> <link status> <source status>");
    }
    // The ref must name an element that carries drawing data; the two numbers are then written as
    // given, with no check beyond fitting an Int32.
    vhost::Element* element = session.GetHost().GetModel().FindElement(drawing);
    if (element == nullptr || !element->drawing) {
        return session.Fail("no such drawing " + line.words[1]);
    }
    element->drawing->linkStatus = link;
    element->drawing->sourceStatus = source;
    return true;
}

// marker <view> <x0> <y0> <x1> <y1> <x2> <y2> [as <name>]: the section or elevation marker
// of the view, with the first points of its three coordinate lists
bool Marker(Session& session, const ScriptLine& line) {
    const std::vector<std::string>& words = line.words;
    vhost::Model& model = session.GetHost().GetModel();
    GS::Guid view;
    double v[6] = {};
    // The line must have exactly eight words, or ten ending in "as <name>": with nine words FindAs
    // returns 9, so as == 8 fails.
    const std::size_t as = FindAs(words, 8);
    bool ok = session.ResolveGuid(words[1], &view) && as == 8;
    // Stops at the first word that is not a number, leaving ok false.
    for (int i = 0; ok && i < 6; ++i) ok = ParseNumber(words[2 + i], &v[i]);
    if (!ok) return session.Fail("marker <view> <x0> <y0> <x1> <y1> <x2> <y2> [as <name>]");
    const vhost::NavigatorItem* item = model.FindNavigatorItem(view);
    if (item == nullptr ||
        (item->itemType != API_SectionNavItem && item->itemType != API_ElevationNavItem)) {
        return session.Fail("not a section or elevation view: " + words[1]);
    }
    vhost::MarkerData marker;
    marker.viewGuid = view;
    // Each coordinate list gets one point: (x0, y0) for main, (x1, y1) for dist and (x2, y2) for
    // depth.
    marker.mainCoords = {{v[0], v[1]}};
    marker.distCoords = {{v[2], v[3]}};
    marker.depthCoords = {{v[4], v[5]}};
    // A section view gets a cut plane element and an elevation view gets an elevation element.
    const API_ElemTypeID type =
        item->itemType == API_SectionNavItem ? API_CutPlaneID : API_ElevationID;
    const GS::Guid guid = vhost::AddMarker(model, type, marker);
    // The view and the marker name each other.
    model.FindElement(guid)->marker->linkedGuid = guid;
    // The view is then linked to the new marker's guid.
    vhost::SetViewLink(model, view, guid);
    session.Remember(words, as, guid);
    return true;
}

// Negative means never; 0 and 1 both read as already up to date, and 3 prints "up to date from
// look 3".
std::string ScheduleText(const vhost::DrawingSchedule& schedule) {
    if (schedule.upToDateAtLook < 0) return "never up to date";
    if (schedule.upToDateAtLook <= 1) return "up to date";
    return "up to date from look " + std::to_string(schedule.upToDateAtLook);
}

// layouts: the layout book with each layout's drawings, their links and schedules
bool Layouts(Session& session, const ScriptLine&) {
    vhost::Model& model = session.GetHost().GetModel();
    // Walks the layout map depth first from its root with an explicit stack. Children are pushed
    // in reverse so that they pop in their stored order, which lists layouts in pre-order. The
    // children of every item are walked, including those of layouts, and guids with no item are
    // skipped.
    std::vector<GS::Guid> pending = {model.NavigatorRoot(API_LayoutMap)};
    std::vector<const vhost::NavigatorItem*> layouts;
    while (!pending.empty()) {
        const vhost::NavigatorItem* item = model.FindNavigatorItem(pending.back());
        pending.pop_back();
        if (item == nullptr) continue;
        if (item->itemType == API_LayoutNavItem) layouts.push_back(item);
        pending.insert(pending.end(), item->children.rbegin(), item->children.rend());
    }
    if (layouts.empty()) session.Out() << "  (no layouts)\n";
    for (const vhost::NavigatorItem* layout : layouts) {
        session.Out() << "  layout \"" << (layout->uiId.empty() ? "" : layout->uiId + " ")
                      << layout->name.ToUtf8() << "\" " << layout->paperWidth << "x"
                      << layout->paperHeight << " mm"
                      << (layout->database.IsNull() ? ", no database" : "") << "\n";
        // A layout without a database has no drawings to list.
        if (layout->database.IsNull()) continue;
        // A drawing belongs to a layout when its element shares the layout's database, and
        // drawings print in the model's element order.
        for (const auto& [guid, element] : model.Elements()) {
            if (element.database != layout->database || !element.drawing) continue;
            const vhost::DrawingData& d = *element.drawing;
            // A view guid that is no longer found prints as "no view".
            const vhost::NavigatorItem* view = model.FindNavigatorItem(d.viewGuid);
            session.Out() << "    drawing \"" << d.name << "\" of "
                          << (view != nullptr ? "\"" + view->name.ToUtf8() + "\"" : "no view")
                          << " kind " << d.viewType << ", link " << d.linkStatus << "/"
                          << d.sourceStatus << ", " << ScheduleText(d.schedule) << ", looks "
                          << d.looks << "\n";
        }
    }
    return true;
}

}  // namespace

// Execute rejects a line outside minWords and maxWords before play runs, so each handler can index
// the words its minimum guarantees, such as word 6 for drawing and word 7 for marker.
std::vector<Verb> LayoutLines() {
    return {
        {.name = "layout", .play = Layout, .minWords = 5},
        {.name = "view-story", .play = ViewOfKind, .minWords = 4},
        {.name = "view-section", .play = ViewOfKind, .minWords = 3},
        {.name = "view-elevation", .play = ViewOfKind, .minWords = 3},
        {.name = "drawing", .play = Drawing, .minWords = 7},
        {.name = "drawing-schedule", .play = DrawingSchedule, .minWords = 3, .maxWords = 3},
        {.name = "drawing-link", .play = DrawingLink, .minWords = 4, .maxWords = 4},
        {.name = "marker", .play = Marker, .minWords = 8, .maxWords = 10},
        {.name = "layouts", .play = Layouts, .minWords = 1, .maxWords = 1},
    };
}

}  // namespace devhost
