#pragma once

#include <array>

#include "GSRoot/Guid.hpp"
#include "Host/detail/Picture.hpp"

namespace vhost {

class Model;

// How the host draws pictures of its windows: every element as its box, flat-shaded in a colour
// of its own. A box's faces facing up or down get the element's colour, those facing along x
// 82 % of it, those facing along y 66 % of it. A selected element drawn with its highlight
// takes a colour halfway between its own and the highlight colour first.
inline constexpr Rgb BackgroundColour{255, 255, 255};
inline constexpr Rgb HighlightColour{255, 200, 0};

// The element's colour: each channel 40 to 199, derived from its guid (never the background).
Rgb ElementColour(const GS::Guid& element);
// The colours the element's faces can take: up/down, along x, along y.
std::array<Rgb, 3> ElementShades(const GS::Guid& element, bool highlighted);

// The 3D window from its camera, at its size: the elements shown in 3D (not hidden, on a shown
// layer, with a box), the parts in a cut-away half-space left out, nearer faces hiding farther
// ones. highlightSelection draws the selected elements highlighted.
Image Render3DWindow(const Model& model, bool highlightSelection);
// The floor plan from above over its zoom box, at its size: the elements of the active story on
// shown layers.
Image RenderPlanWindow(const Model& model, bool highlightSelection);

}  // namespace vhost
