#pragma once

#include "KR_DTO/ValueProperty.hpp"

namespace KR_DTO::Viewpoints {

class SnapshotHolder;

// The picture of a view: its type ("PNG") and its bytes as Base64 text.
class Snapshot {
public:
    ValueProperty snapshot_type{"snapshot_type"};
    ValueProperty snapshot_data{"snapshot_data"};

    // Constructs `snapshot` anew and fills it and the holder with a PNG picture of the front
    // window. Left unfilled (the holder unchanged) when the host gives no picture. Throws
    // GS::GSException when the saved picture cannot be read back or converted.
    static Snapshot& Capture(SnapshotHolder& holder, Snapshot& snapshot);
};

}  // namespace KR_DTO::Viewpoints
