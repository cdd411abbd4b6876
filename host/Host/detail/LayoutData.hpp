#pragma once

#include <string>
#include <vector>

#include "ACAPI/APIGeometry.hpp"
#include "ACAPI/Drawing.hpp"
#include "GSRoot/Definitions.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/UniString.hpp"

namespace vhost {

// When a drawing becomes up to date. Every status read of the drawing is one look:
// upToDateAtLook 0 (or 1) answers up to date from the first look, n answers "outdated" to looks
// 1 to n - 1 and up to date from look n on, a negative value never.
struct DrawingSchedule {
    Int32 upToDateAtLook = 0;
};

// A drawing placed on a layout. Layout coordinates are metres of paper.
struct DrawingData {
    std::string name;
    double ratio = 0.01;  // the drawing shows the model at ratio x magnification
    double magnification = 1.0;
    double angle = 0.0;         // radians
    API_Coord pos{};            // the placement point on the layout: the frame's centre
    API_Coord origin{};         // where the view's model origin lies on the layout
    double frameWidth = 100.0;  // the drawn frame on the paper, millimetres
    double frameHeight = 70.0;
    GS::Guid sourceGuid;  // the view the drawing was made from
    // The link to its view.
    Int32 linkStatus = 1;
    Int32 sourceStatus = 1;
    GS::Guid viewGuid;
    API_DrawingSourceTypeID viewType = APIDrawingSource_Plan;
    DrawingSchedule schedule;
    Int32 looks = 0;  // status reads so far
};

// A section or elevation marker with its reference guids and coordinate lists.
struct MarkerData {
    GS::Guid viewGuid;
    GS::Guid drawingGuid;
    GS::Guid linkedGuid;
    std::vector<API_Coord> mainCoords;
    std::vector<API_Coord> distCoords;
    std::vector<API_Coord> depthCoords;
};

// The host's process window.
struct ProcessWindowState {
    bool open = false;
    GS::UniString title;
    Int32 phases = 0;
};

}  // namespace vhost
