#include "mesh/cdt/cdt.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "mesh/cdt/cdt_mesh.h"
#include "platform/try.h"

namespace norve::mesh::cdt {

namespace {

// Point identity by bit pattern, so 0.0 and -0.0 differ.
bool same_bits(Vec2 a, Vec2 b) {
    return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
           std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y);
}

// The number of distinct points, counted exactly up to three (all that the check needs).
std::size_t distinct_up_to_three(std::span<const Vec2> points) {
    Vec2 seen[3];
    std::size_t count = 0;
    for (const Vec2 p : points) {
        if (std::none_of(seen, seen + count, [&](Vec2 q) { return same_bits(p, q); })) seen[count++] = p;
        if (count == 3) break;
    }
    return count;
}

std::optional<std::size_t> hint_of(std::size_t offset, std::size_t i) {
    if (i == 0) return std::nullopt;
    return offset + (i & (i - 1));
}

}  // namespace

std::vector<std::size_t> bit_reversal(std::size_t n) {
    unsigned bits = 0;
    while (bits < 64 && (std::size_t{1} << bits) < n) ++bits;
    std::vector<std::size_t> order;
    order.reserve(n);
    const std::size_t p = std::size_t{1} << bits;
    for (std::size_t i = 0; i < p; ++i) {
        std::size_t r = 0;
        for (unsigned b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
        if (r < n) order.push_back(r);
    }
    return order;
}

std::expected<Triangulation2, CdtError> triangulate_metered(std::span<const geom::region::Polygon2> polygons,
                                                            std::span<const Vec2> interior, math::Meter& meter) {
    std::vector<std::size_t> starts;
    starts.reserve(polygons.size() + 1);
    std::size_t total = interior.size() + 3;
    for (const auto& polygon : polygons) total += polygon.points().size();
    std::vector<Vec2> points;
    points.reserve(total);
    for (std::size_t k = 0; k < polygons.size(); ++k) {
        starts.push_back(points.size());
        const auto& own = polygons[k].points();
        for (std::size_t j = 0; j < own.size(); ++j) {
            if (!own[j].is_finite()) return std::unexpected(CdtError::NonFinite{VertexRef::Polygon{k, j}});
            points.push_back(own[j]);
        }
        if (const std::size_t count = distinct_up_to_three(own); count < 3)
            return std::unexpected(CdtError::TooFewPoints{k, count});
    }
    const std::size_t polygon_points = points.size();
    starts.push_back(polygon_points);
    for (std::size_t i = 0; i < interior.size(); ++i) {
        if (!interior[i].is_finite()) return std::unexpected(CdtError::NonFinite{VertexRef::Interior{i}});
        points.push_back(interior[i]);
    }
    const std::size_t n = points.size();

    auto made = Mesh::enclosing(std::move(points));
    if (!made) {
        const VertexRef first = polygon_points > 0 ? VertexRef(VertexRef::Polygon{0, 0}) : VertexRef::Interior{0};
        return std::unexpected(CdtError::NonFinite{first});
    }
    Mesh& mesh = *made;
    const auto named = [&](const Fail& fail, std::optional<SegmentRef> context = std::nullopt) {
        return std::unexpected(fail.named(starts, context));
    };

    for (const std::size_t i : bit_reversal(polygon_points)) {
        NORVE_TRY(meter.tick());
        if (auto done = mesh.insert(i, hint_of(0, i)); !done) return named(done.error());
    }
    for (std::size_t k = 0; k < polygons.size(); ++k) {
        const std::size_t start = starts[k], len = starts[k + 1] - start;
        for (std::size_t j = 0; j < len; ++j) {
            NORVE_TRY(meter.tick());
            const SegmentRef segment{k, j};
            if (auto done = mesh.insert_constraint(start + j, start + (j + 1) % len, segment); !done)
                return named(done.error(), segment);
        }
    }
    for (const std::size_t i : bit_reversal(interior.size())) {
        NORVE_TRY(meter.tick());
        if (auto done = mesh.insert(polygon_points + i, hint_of(polygon_points, i)); !done)
            return named(done.error());
    }
    auto winding = mesh.windings();
    if (!winding) return named(winding.error());

    Triangulation2 result;
    for (std::size_t t = 0; t < mesh.tris.size(); ++t) {
        const Tri& tri = mesh.tris[t];
        const auto& v = tri.vertices;
        if (!tri.alive || v[0] >= n || v[1] >= n || v[2] >= n) continue;
        if (!(*winding)[t] || *(*winding)[t] == 0) continue;
        const std::size_t first = std::min_element(v.begin(), v.end()) - v.begin();
        result.triangles.push_back({v[first], v[(first + 1) % 3], v[(first + 2) % 3]});
    }
    mesh.points.resize(n);
    result.points = std::move(mesh.points);
    result.starts = std::move(starts);
    return result;
}

}  // namespace norve::mesh::cdt
