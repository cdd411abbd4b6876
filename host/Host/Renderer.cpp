/*
 * Software-renders model elements into an RGB Image with a depth buffer: boxes as six flat-shaded
 * faces, spheres as faceted meshes. Render3DWindow takes its view frame and cut planes from the 3D
 * window, while RenderPlanWindow builds a top-down parallel frame from the plan window's zoom box
 * and angle and draws only the active story's shown layers. Each polygon is clipped against the
 * cut planes and, in perspective, a near plane, then projected, fanned into triangles and filled
 * pixel by pixel, keeping the nearest key per pixel. Colours are hashed from an element's name,
 * placement or guid, so an unchanged element gets the same colour on every render.
 */
#include "Host/detail/Renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <vector>

#include "Geometry/Geometry.hpp"
#include "Host/detail/Model.hpp"

namespace vhost {

namespace {

// Index 0 shades faces facing up or down, 1 faces facing along x, 2 faces facing along y, as
// DrawBox assigns them.
constexpr double FaceShades[3] = {1.0, 0.82, 0.66};
// How close to the eye a perspective still draws (model units).
constexpr double NearDistance = 1e-3;

double Dot(const Vector3D& a, const Vector3D& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Rgb Shaded(Rgb colour, double factor) {
    // Rounded, not truncated: 200 at 0.82 gives 164.
    auto channel = [factor](UInt8 c) { return static_cast<UInt8>(std::lround(c * factor)); };
    return {channel(colour.r), channel(colour.g), channel(colour.b)};
}

Rgb Mixed(Rgb a, Rgb b) {
    // The integer average truncates: 255 and 0 give 127.
    return {static_cast<UInt8>((a.r + b.r) / 2), static_cast<UInt8>((a.g + b.g) / 2),
            static_cast<UInt8>((a.b + b.b) / 2)};
}

using Polygon = std::vector<Coord3D>;

// The part of the polygon where value(p) <= 0 (Sutherland-Hodgman against one plane).
template <typename Value>
Polygon ClipPolygon(const Polygon& polygon, Value value) {
    Polygon out;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Coord3D& a = polygon[i];
        const Coord3D& b = polygon[(i + 1) % polygon.size()];
        const double va = value(a);
        const double vb = value(b);
        // A vertex with value exactly 0 is kept and adds no crossing point.
        if (va <= 0.0) out.push_back(a);
        if ((va < 0.0 && vb > 0.0) || (va > 0.0 && vb < 0.0)) {
            // The crossing is where the interpolated value is 0: va -1 and vb 3 give t 0.25 along
            // a to b. Empty input gives empty output, and the result may have fewer than 3
            // vertices.
            const double t = va / (va - vb);
            out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)});
        }
    }
    return out;
}

// A vertex on the screen: pixel position (y down) and a depth key, larger when nearer, that is
// affine in screen space (1/distance for a perspective, the negated distance for a parallel view).
struct ScreenVertex {
    double x;
    double y;
    double key;
};

class Rasterizer {
public:
    // The background is white and every depth starts at minus infinity, so the first fragment at
    // any pixel always wins.
    Rasterizer(const ViewFrame& frame, std::vector<Geometry::PlaneEq> cutPlanes)
        : frame_(frame),
          cutPlanes_(std::move(cutPlanes)),
          image_(frame.width, frame.height, 3, 255),
          depth_(static_cast<std::size_t>(frame.width) * frame.height,
                 -std::numeric_limits<double>::infinity()) {}

    // Two faces per axis; the windings differ and nothing is culled, because DrawTriangle
    // normalises by the signed area and the depth buffer hides the far faces.
    void DrawBox(const API_Box3D& b, const std::array<Rgb, 3>& shades) {
        const double xs[2] = {b.xMin, b.xMax};
        const double ys[2] = {b.yMin, b.yMax};
        const double zs[2] = {b.zMin, b.zMax};
        for (int side = 0; side < 2; ++side) {
            DrawQuad({{xs[side], ys[0], zs[0]},
                      {xs[side], ys[1], zs[0]},
                      {xs[side], ys[1], zs[1]},
                      {xs[side], ys[0], zs[1]}},
                     shades[1]);
            DrawQuad({{xs[0], ys[side], zs[0]},
                      {xs[1], ys[side], zs[0]},
                      {xs[1], ys[side], zs[1]},
                      {xs[0], ys[side], zs[1]}},
                     shades[2]);
            DrawQuad({{xs[0], ys[0], zs[side]},
                      {xs[1], ys[0], zs[side]},
                      {xs[1], ys[1], zs[side]},
                      {xs[0], ys[1], zs[side]}},
                     shades[0]);
        }
    }

    // The sphere as facets between parallels and meridians, each shaded by the way it faces.
    void DrawSphere(const API_Box3D& b, Rgb base) {
        // 16 by 32 gives 512 facets.
        constexpr int Parallels = 16;
        constexpr int Meridians = 32;
        constexpr double Pi = 3.14159265358979323846;
        const Coord3D centre{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, (b.zMin + b.zMax) / 2};
        // The radius comes from the x extent alone; the y and z extents do not change the size.
        const double radius = (b.xMax - b.xMin) / 2;
        auto point = [&](int parallel, int meridian) {
            const double polar = Pi * parallel / Parallels;
            const double azimuth = 2 * Pi * meridian / Meridians;
            return Coord3D{centre.x + radius * std::sin(polar) * std::cos(azimuth),
                           centre.y + radius * std::sin(polar) * std::sin(azimuth),
                           centre.z + radius * std::cos(polar)};
        };
        for (int p = 0; p < Parallels; ++p) {
            for (int m = 0; m < Meridians; ++m) {
                // The normal is taken at the facet's centre, half a step into both directions.
                const double polar = Pi * (p + 0.5) / Parallels;
                const double azimuth = 2 * Pi * (m + 0.5) / Meridians;
                const double nx = std::sin(polar) * std::cos(azimuth);
                const double ny = std::sin(polar) * std::sin(azimuth);
                const double nz = std::cos(polar);
                // The squared components add up to 1: a box's face shades, mixed.
                const double factor =
                    nz * nz * FaceShades[0] + nx * nx * FaceShades[1] + ny * ny * FaceShades[2];
                // A facet facing straight up gets factor 1.0; one facing +x on the equator gets
                // 0.82.
                Polygon facet{point(p, m), point(p + 1, m), point(p + 1, m + 1), point(p, m + 1)};
                // At a pole two corners meet: a triangle.
                if (p == 0) facet.erase(facet.begin() + 3);
                // On the last parallel point(p + 1, m) and point(p + 1, m + 1) are both the pole,
                // so index 1 goes; on the first, indices 0 and 3 coincide.
                if (p == Parallels - 1) facet.erase(facet.begin() + 1);
                DrawQuad(std::move(facet), Shaded(base, factor));
            }
        }
    }

    // image_ is left moved-from, so this must be the last call on the rasterizer.
    Image TakeImage() { return std::move(image_); }

private:
    void DrawQuad(Polygon polygon, Rgb colour) {
        // Each plane keeps the side where its equation is at most 0; once fewer than 3 vertices
        // remain the face is gone.
        for (const Geometry::PlaneEq& plane : cutPlanes_) {
            polygon = ClipPolygon(polygon, [&plane](const Coord3D& p) {
                return plane.pa * p.x + plane.pb * p.y + plane.pc * p.z + plane.pd;
            });
            if (polygon.size() < 3) return;
        }
        if (frame_.perspective) {
            // Only points at least NearDistance in front of the eye survive, so Project never
            // divides by zero or a negative distance.
            polygon = ClipPolygon(polygon, [this](const Coord3D& p) {
                return NearDistance - Dot(Offset(p), frame_.forward);
            });
            if (polygon.size() < 3) return;
        }
        std::vector<ScreenVertex> screen;
        for (const Coord3D& p : polygon) screen.push_back(Project(p));
        // A fan from vertex 0 fills any convex polygon, and clipping a convex face by planes keeps
        // it convex: a quad gives 2 triangles, a pentagon 3.
        for (std::size_t i = 1; i + 1 < screen.size(); ++i) {
            DrawTriangle(screen[0], screen[i], screen[i + 1], colour);
        }
    }

    Vector3D Offset(const Coord3D& p) const {
        return {p.x - frame_.origin.x, p.y - frame_.origin.y, p.z - frame_.origin.z};
    }

    ScreenVertex Project(const Coord3D& p) const {
        const Vector3D q = Offset(p);
        const double across = Dot(q, frame_.right);
        const double upward = Dot(q, frame_.up);
        const double along = Dot(q, frame_.forward);
        // With 500 pixels per unit, along 10 and across 2, x = width / 2 + 100.
        const double k = frame_.perspective ? frame_.pixelsPerUnit / along : frame_.pixelsPerUnit;
        return {frame_.width * 0.5 + across * k, frame_.height * 0.5 - upward * k,
                frame_.perspective ? 1.0 / along : -along};
    }

    void DrawTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                      Rgb colour) {
        // Twice the signed area; its sign flips with winding, and dividing the weights by it makes
        // them non-negative inside for either winding.
        const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        // Degenerate triangles, such as faces seen edge-on, cover no pixels.
        if (std::abs(area) < 1e-12) return;
        // The bounding box is clamped to the image; for a triangle wholly off-screen the minimum
        // exceeds the maximum and the loops do not run.
        const double minX = std::max(0.0, std::floor(std::min({a.x, b.x, c.x})));
        const double maxX = std::min(frame_.width - 1.0, std::ceil(std::max({a.x, b.x, c.x})));
        const double minY = std::max(0.0, std::floor(std::min({a.y, b.y, c.y})));
        const double maxY = std::min(frame_.height - 1.0, std::ceil(std::max({a.y, b.y, c.y})));
        for (double py = minY; py <= maxY; ++py) {
            for (double px = minX; px <= maxX; ++px) {
                const double x = px + 0.5;
                const double y = py + 0.5;
                // Barycentric weights; a pixel centre on a shared edge goes to one triangle only
                // when the weights are all non-negative for a consistent orientation.
                const double wa = ((b.x - x) * (c.y - y) - (b.y - y) * (c.x - x)) / area;
                const double wb = ((c.x - x) * (a.y - y) - (c.y - y) * (a.x - x)) / area;
                const double wc = 1.0 - wa - wb;
                if (wa < 0.0 || wb < 0.0 || wc < 0.0) continue;
                const double key = wa * a.key + wb * b.key + wc * c.key;
                const auto index =
                    static_cast<std::size_t>(py) * frame_.width + static_cast<std::size_t>(px);
                // Strictly greater, so at an equal key the earlier drawn element keeps the pixel.
                if (key <= depth_[index]) continue;
                depth_[index] = key;
                image_.Set(static_cast<Int32>(px), static_cast<Int32>(py), colour);
            }
        }
    }

    ViewFrame frame_;
    std::vector<Geometry::PlaneEq> cutPlanes_;
    Image image_;
    std::vector<double> depth_;
};

std::set<GS::Guid> SelectedSet(const Model& model, bool highlightSelection) {
    // Without highlighting the set is empty, so every lookup misses.
    if (!highlightSelection) return {};
    return std::set<GS::Guid>(model.Selection().begin(), model.Selection().end());
}

}  // namespace

Rgb ColourOf(std::string_view key) {
    UInt32 hash = 2166136261u;  // FNV-1a
    for (const char c : key) hash = (hash ^ static_cast<UInt8>(c)) * 16777619u;
    // Each channel is 40 plus a hash byte modulo 160, so values stay within 40 to 199.
    return {static_cast<UInt8>(40 + (hash & 0xFF) % 160),
            static_cast<UInt8>(40 + ((hash >> 8) & 0xFF) % 160),
            static_cast<UInt8>(40 + ((hash >> 16) & 0xFF) % 160)};
}

Rgb ElementColour(const GS::Guid& element) {
    const auto bytes = element.GetBytes();
    // The guid's raw bytes are hashed as a string.
    return ColourOf(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Rgb ElementColour(const Element& element) {
    // Name first, then library part plus placement, then guid; two unnamed instances of the same
    // part at the same place share a colour.
    if (!element.name.empty()) return ColourOf(element.name);
    if (!element.libraryPart.IsEmpty()) {
        // Rounded to the millimetre: the same placement gives the same text.
        char place[96];
        std::snprintf(place, sizeof place, " %.3f %.3f %.3f", element.object.pos.x,
                      element.object.pos.y, element.object.level);
        return ColourOf(element.libraryPart.ToUtf8() + place);
    }
    return ElementColour(element.guid);
}

std::array<Rgb, 3> ShadesOf(Rgb base, bool highlighted) {
    // The highlight is mixed in half-and-half before shading, so all three shades carry it.
    if (highlighted) base = Mixed(base, HighlightColour);
    return {Shaded(base, FaceShades[0]), Shaded(base, FaceShades[1]), Shaded(base, FaceShades[2])};
}

std::array<Rgb, 3> ElementShades(const Element& element, bool highlighted) {
    return ShadesOf(ElementColour(element), highlighted);
}

std::array<Rgb, 3> ElementShades(const GS::Guid& element, bool highlighted) {
    return ShadesOf(ElementColour(element), highlighted);
}

namespace {

void Draw(Rasterizer& rasterizer, const Element& element, bool highlighted) {
    const std::array<Rgb, 3> shades = ElementShades(element, highlighted);
    if (element.sphere) {
        // The element's own colour, highlighted when asked: the up/down shade is the full one.
        rasterizer.DrawSphere(*element.box, shades[0]);
    } else {
        rasterizer.DrawBox(*element.box, shades);
    }
}

}  // namespace

Image Render3DWindow(const Model& model, bool highlightSelection) {
    const Window3D& window = model.Get3DWindow();
    // The active cut planes are handed to the rasterizer, which applies them to every face drawn.
    Rasterizer rasterizer(window.GetViewFrame(), window.ActiveCutPlanes());
    const std::set<GS::Guid> selected = SelectedSet(model, highlightSelection);
    // Drawing order matters only where keys tie; the depth buffer settles all other overlaps.
    for (const auto& [guid, element] : model.Elements()) {
        if (!model.IsShownIn3D(element)) continue;
        Draw(rasterizer, element, selected.count(guid) != 0);
    }
    return rasterizer.TakeImage();
}

Image RenderPlanWindow(const Model& model, bool highlightSelection) {
    const PlanWindow& plan = model.GetPlanWindow();
    const API_Box& box = plan.GetZoomBox();
    ViewFrame frame;
    frame.perspective = false;
    frame.width = std::max<Int32>(1, plan.GetPixelWidth());
    frame.height = std::max<Int32>(1, plan.GetPixelHeight());
    // Pixels per unit is the image width over the box width, the same scale PixelToModel uses.
    frame.pixelsPerUnit = frame.width / (box.xMax - box.xMin);
    API_Coord centre{};
    // The view origin is the model point under the image centre.
    plan.PixelToModel(frame.width * 0.5, frame.height * 0.5, &centre);
    const double c = std::cos(-plan.GetAngle());
    const double s = std::sin(-plan.GetAngle());
    frame.origin = {centre.x, centre.y, 0.0};
    frame.right = {c, s, 0.0};
    frame.up = {-s, c, 0.0};
    // Looking down -z makes along = -z and the key = z, so higher elements are drawn over lower
    // ones.
    frame.forward = {0.0, 0.0, -1.0};
    // The plan view uses no cut planes.
    Rasterizer rasterizer(frame, {});
    const std::set<GS::Guid> selected = SelectedSet(model, highlightSelection);
    const Int16 story = model.GetSettings().GetActiveStory();
    for (const auto& [guid, element] : model.Elements()) {
        // Only elements with a box on the active story and on a shown layer are drawn.
        if (element.story != story || !model.IsLayerShown(element.layer) || !element.box) continue;
        Draw(rasterizer, element, selected.count(guid) != 0);
    }
    return rasterizer.TakeImage();
}

}  // namespace vhost
