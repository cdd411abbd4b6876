#pragma once

#include "DG/ModelessBase.hpp"
#include "GSRoot/Guid.hpp"

namespace DG {

// A palette: a modeless window with a fixed identity the host remembers it by.
class Palette : public ModelessBase {
public:
    Palette(GSResModule module, GSResID resourceId, GSResModule iconModule, const GS::Guid& guid);

    const GS::Guid& GetGuid() const { return GetRecord().guid; }
};

}  // namespace DG
