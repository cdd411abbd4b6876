#pragma once

#include "GSRoot/Definitions.hpp"
#include "Geometry/Coord.hpp"

// Assumed: coordinates and matrices.
// Coordinates of the C API. Model units are metres; x and y span the floor plan, z points up
// (a story's level and an element's box are z values).
using API_Coord = Coord;

using API_Coord3D = Coord3D;

// Assumed: coordinates and matrices.
using API_Vector3D = Vector3D;

// Assumed: coordinates and matrices.
// A rectangle of the floor plan in model units.
struct API_Box {
    double xMin = 0.0;
    double yMin = 0.0;
    double xMax = 0.0;
    double yMax = 0.0;
};

// An axis-aligned box in model units.
struct API_Box3D {
    double xMin = 0.0;
    double yMin = 0.0;
    double zMin = 0.0;
    double xMax = 0.0;
    double yMax = 0.0;
    double zMax = 0.0;
};

// Assumed: coordinates and matrices.
// A 3 x 4 transformation: three rows of four values, row i in tmx[4i .. 4i+3]. A point p goes to
// (row . (p, 1)) for each row: the first three values of a row rotate, the fourth translates.
struct API_Tranmat {
    double tmx[12] = {1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0};
};

// Assumed: coordinates and matrices.
// A pixel of a window: h to the right, v downwards from the window's top left corner.
struct API_Point {
    Int16 h = 0;
    Int16 v = 0;
};
