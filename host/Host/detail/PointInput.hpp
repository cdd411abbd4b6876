#pragma once

#include <deque>
#include <optional>

#include "ACAPI/APIGeometry.hpp"

namespace vhost {

// The user's clicks for point input (ACAPI/UserInput.hpp): a queue of picked points. An input
// with an empty queue is a cancelled pick. Main thread only.
class PointInput {
public:
    void Queue(const API_Coord3D& point) { points_.push_back(point); }
    void Clear() { points_.clear(); }
    std::size_t Pending() const { return points_.size(); }
    // The first queued point, taken from the queue; none when the queue is empty.
    std::optional<API_Coord3D> Take() {
        if (points_.empty()) return std::nullopt;
        const API_Coord3D point = points_.front();
        points_.pop_front();
        return point;
    }

private:
    std::deque<API_Coord3D> points_;
};

}  // namespace vhost
