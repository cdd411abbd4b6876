/*
 * Owns at most one PNG memory handle, freeing it on replacement or destruction unless TakePng has
 * handed it out.
 */
#include "KR_DTO/SnapshotHolder.hpp"

#include "GSRoot/MemoryManager.hpp"

namespace KR_DTO::Viewpoints {

SnapshotHolder::~SnapshotHolder() {
    if (png != nullptr) BMKillHandle(&png);
}

void SnapshotHolder::SetPng(GSHandle handle) {
    if (png != nullptr && png != handle) BMKillHandle(&png);
    png = handle;
}

GSHandle SnapshotHolder::TakePng() {
    GSHandle taken = png;
    png = nullptr;
    return taken;
}

}  // namespace KR_DTO::Viewpoints
