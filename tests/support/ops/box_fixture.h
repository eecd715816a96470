// tests/support/ops/box_fixture.h: measurements of a made body taken from its records alone.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "geom/surface.h"
#include "topo/model.h"
#include "topo/walk.h"

namespace norve::ops::testing {

// The world points of a stored loop, each coedge contributing the vertex it starts at.
inline std::vector<platform::Vec3> loop_points(const topo::Model& model, const topo::record::Loop& loop) {
    std::vector<platform::Vec3> points;
    for (const auto& c : loop.coedges) {
        const auto* edge = *model.edge(c.edge);
        const auto start = c.orientation == topo::Orientation::Forward ? edge->start : edge->end;
        points.push_back((*model.vertex(start))->point);
    }
    return points;
}

// Twice the vector area of a closed polygon (Newell's sum).
inline platform::Vec3 newell(const std::vector<platform::Vec3>& p) {
    platform::Vec3 n{0, 0, 0};
    for (std::size_t i = 0; i < p.size(); ++i) {
        const platform::Vec3 a = p[i], b = p[(i + 1) % p.size()];
        n = n + platform::Vec3{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
    }
    return n;
}

// Volume and area of a body of planar polygonal faces, each loop taken in the sense the shell
// uses its face (a reversed use turns the loop round).
struct Measure {
    double volume = 0.0, area = 0.0;
    platform::Vec3 centroid;
};

inline Measure measure(const topo::Model& model, topo::Body body) {
    Measure m;
    platform::Vec3 moment{0, 0, 0};
    const auto uses = *topo::faces(model, body);
    for (const topo::Face& use : uses) {
        const auto* face = *model.face(use.id);
        for (const auto& loop : face->loops) {
            auto points = loop_points(model, loop);
            platform::Vec3 n = newell(points);
            if (use.orientation == topo::Orientation::Reversed) n = platform::Vec3{-n.x, -n.y, -n.z};
            m.area += n.norm() / 2;
            // Tetrahedra from the origin over a fan of the polygon.
            for (std::size_t i = 1; i + 1 < points.size(); ++i) {
                platform::Vec3 a = points[0], b = points[i], c = points[i + 1];
                if (use.orientation == topo::Orientation::Reversed) std::swap(b, c);
                const double v = a.dot(platform::Vec3{b.y * c.z - b.z * c.y, b.z * c.x - b.x * c.z,
                                                      b.x * c.y - b.y * c.x}) / 6;
                m.volume += v;
                moment = moment + (v / 4) * (a + b + c);
            }
        }
    }
    m.centroid = (1 / m.volume) * moment;
    return m;
}

}  // namespace norve::ops::testing
