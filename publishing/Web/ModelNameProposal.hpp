#pragma once

#include "GSRoot/UniString.hpp"

namespace mirlec::publishing {

// The model name proposed for a project file's location text: its last path part without the
// extension (the other dots dropped too), followed by ".ifc". Tower.pln gives Tower.ifc,
// Tower.east.pln Towereast.ifc, and an empty text ".ifc".
GS::UniString ProposeModelName(const GS::UniString& locationText);

}  // namespace mirlec::publishing
