#pragma once

#include <memory>

#include "GSRoot/Definitions.hpp"
#include "KR_DTO/Viewpoint.hpp"
#include "NewDisplay/NativeImage.hpp"

namespace KR_DTO::Viewpoints {

// What one snapshot of the view yields: the picture as an image and as PNG bytes in a host
// memory handle. Its user takes the handle over (TakePng); a handle still held when the holder
// goes is released with it.
class SnapshotHolder {
public:
    SnapshotHolder() = default;
    SnapshotHolder(const SnapshotHolder&) = delete;
    SnapshotHolder& operator=(const SnapshotHolder&) = delete;
    ~SnapshotHolder();

    // Replaces the PNG handle, releasing the one held before.
    void SetPng(GSHandle handle);
    // Hands the PNG handle over; the holder then holds none.
    GSHandle TakePng();

    std::unique_ptr<NewDisplay::NativeImage> image;
    Viewpoint viewpoint;
    GSHandle png = nullptr;
};

}  // namespace KR_DTO::Viewpoints
