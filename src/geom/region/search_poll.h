// geom/region/search_poll.h
#pragma once
#include <cstddef>
#include <optional>

#include "math/control.h"

namespace norve::geom::region {

// Asks a meter's poll (uncharged) once every kAskedChunks chunks a pass reads, about 4,000 sides,
// and keeps the first stop, after which every pass ends at once; without a meter it never stops.
class SearchPoll {
public:
    static constexpr std::size_t kAskedChunks = 64;

    explicit SearchPoll(math::Meter* meter) : meter_(meter) {}

    // Whether the search goes on after one more chunk.
    bool chunk() { return ++chunks_ % kAskedChunks != 0 || now(); }

    // Asks the poll now; whether the search goes on.
    bool now() {
        if (stop_) return false;
        if (meter_ == nullptr) return true;
        if (auto asked = meter_->poll(); !asked) stop_ = asked.error();
        return !stop_;
    }

    const std::optional<math::Interrupted>& stop() const { return stop_; }

private:
    math::Meter* meter_;
    std::size_t chunks_ = 0;
    std::optional<math::Interrupted> stop_;
};

}  // namespace norve::geom::region
