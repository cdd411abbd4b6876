#pragma once

// Points and vectors of the host geometry library. Plain data in model units (metres); x and y
// span the floor plan, z points up.
// Assumed: coordinates.
struct Coord {
    double x = 0.0;
    double y = 0.0;
};

// Assumed: coordinates.
struct Coord3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Assumed: coordinates.
using Vector2D = Coord;
using Vector3D = Coord3D;
