// tests/support/ops/profile_fixture.h: small sketches for the sweeps, built in code.
#pragma once
#include <cmath>
#include <utility>
#include <vector>

#include "geom/region/profile.h"
#include "math/frame.h"
#include "platform/vec.h"

namespace norve::testing {

using geom::region::Profile;
using geom::region::ProfileLoop;
using geom::region::ProfileSegment;

// The closed path through `points` in order, back to the first.
inline ProfileLoop polygon(const std::vector<platform::Vec2>& points) {
    ProfileLoop::Path path{points.front(), {}};
    for (std::size_t i = 1; i <= points.size(); ++i)
        path.segments.push_back({ProfileSegment::LineTo{points[i % points.size()]}});
    return {path};
}

// The w by h rectangle with a corner at `corner`, counter-clockwise.
inline ProfileLoop rectangle(double w, double h, platform::Vec2 corner = {0, 0}) {
    const platform::Vec2 c = corner;
    return polygon({c, {c.x + w, c.y}, {c.x + w, c.y + h}, {c.x, c.y + h}});
}

// The regular n-gon about `centre` with corners at radius r, the first on +u.
inline ProfileLoop regular_polygon(std::size_t n, double r, platform::Vec2 centre = {0, 0}) {
    std::vector<platform::Vec2> points;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 2 * M_PI * double(i) / double(n);
        points.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
    }
    return polygon(points);
}

inline ProfileLoop circle(platform::Vec2 centre, double r) { return {ProfileLoop::Circle{centre, r}}; }

inline Profile profile(ProfileLoop outer, std::vector<ProfileLoop> holes = {},
                       math::Frame plane = math::Frame::world()) {
    return Profile{std::move(outer), std::move(holes), plane};
}

// A disc of radius 10 with four holes of radius 1.5 about (±5, ±5).
inline Profile disc_with_four_holes() {
    return profile(circle({0, 0}, 10), {circle({5, 5}, 1.5), circle({-5, 5}, 1.5), circle({-5, -5}, 1.5),
                                        circle({5, -5}, 1.5)});
}

}  // namespace norve::testing
