#pragma once

#include "KR_DTO/ArrayProperty.hpp"
#include "KR_DTO/ValueProperty.hpp"

namespace KR_DTO::Viewpoints {

// Elements of the lists below. Nothing creates them; the members only give the lists a type.
struct Line {
    ValueProperty start{"start"};
    ValueProperty end{"end"};
};

struct Bitmap {
    ValueProperty format{"format"};
    ValueProperty data{"data"};
    ValueProperty location{"location"};
    ValueProperty normal{"normal"};
    ValueProperty up{"up"};
    ValueProperty height{"height"};
};

// A viewpoint as a snapshot carries it. Only "snapshot" is ever filled.
class Viewpoint {
public:
    ValueProperty index{"index"};
    ValueProperty guid{"guid"};
    ValueProperty orthogonal_camera{"orthogonal_camera"};
    ValueProperty perspective_camera{"perspective_camera"};
    ValueProperty plan_camera_2d{"plan_camera_2d"};
    ArrayProperty<Line> lines{"lines"};
    ArrayProperty<Line> clipping_planes{"clipping_planes"};
    ArrayProperty<Bitmap> bitmaps{"bitmaps"};
    ValueProperty snapshot{"snapshot"};
    ValueProperty components{"components"};
};

}  // namespace KR_DTO::Viewpoints
