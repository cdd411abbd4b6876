#pragma once

#include <array>
#include <string_view>

#include "GSRoot/Guid.hpp"
#include "Host/detail/Picture.hpp"

namespace vhost {

class Model;
struct Element;

// How the host draws pictures of its windows: every element as its box (a sphere part as the
// sphere its box encloses), shaded in a colour of its own. A box's faces facing up or down get
// the element's colour, those facing along x 82 % of it, those facing along y 66 % of it; a
// facet of a sphere mixes the three by how far it faces each way. A selected element drawn
// with its highlight takes a colour halfway between its own and the highlight colour first.
inline constexpr Rgb BackgroundColour{255, 255, 255};
inline constexpr Rgb HighlightColour{255, 200, 0};

// A colour derived from a text: each channel 40 to 199 (never the background).
Rgb ColourOf(std::string_view key);
// The element's colour, the same in every session for the same project: from its name when
// the project gives it one; for a placed library part from the part's name and its place;
// otherwise from its guid.
Rgb ElementColour(const Element& element);
// The colour of an element without a name or library part: from its guid.
Rgb ElementColour(const GS::Guid& element);
// The colours faces of an element in `base` can take: up/down, along x, along y.
std::array<Rgb, 3> ShadesOf(Rgb base, bool highlighted);
std::array<Rgb, 3> ElementShades(const Element& element, bool highlighted);
std::array<Rgb, 3> ElementShades(const GS::Guid& element, bool highlighted);

// The 3D window from its camera, at its size: the elements shown in 3D (not hidden, on a shown
// layer, with a box), the parts in a cut-away half-space left out, nearer faces hiding farther
// ones. highlightSelection draws the selected elements highlighted.
Image Render3DWindow(const Model& model, bool highlightSelection);
// The floor plan from above over its zoom box, at its size: the elements of the active story on
// shown layers.
Image RenderPlanWindow(const Model& model, bool highlightSelection);

}  // namespace vhost
