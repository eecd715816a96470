/*
 * Turns polygons and loose points into a constrained Delaunay triangulation by feeding one mesh in
 * three passes: polygon points, polygon segments, then interior points. `run` first checks the
 * input and copies it into the mesh's point list, so each point has its final index before the
 * first insertion. Mesh failures speak in those indices and are turned back into input names
 * through `starts_`. Winding numbers come last and decide which triangles `for_each_triangle`
 * gives, so a successful `run` must come before it.
 */
#include "mesh/cdt/cdt.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "mesh/cdt/cdt_mesh.h"
#include "platform/fault.h"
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
        // Only the first `count` places of `seen` are compared, and the loop ends at the third
        // find, so the write stays in bounds.
        if (std::none_of(seen, seen + count, [&](Vec2 q) { return same_bits(p, q); })) seen[count++] = p;
        if (count == 3) break;
    }
    return count;
}

// Clears the lowest set bit of i to name a point already inserted: 6 (110) gives 4 (100). In
// bit-reversed order that point comes earlier, and being smaller it is in range too. Point 0 goes
// first and has no hint.
std::optional<std::size_t> hint_of(std::size_t offset, std::size_t i) {
    if (i == 0) return std::nullopt;
    return offset + (i & (i - 1));
}

// The insertion order of `bit_reversal`, one index at a time.
class BitReversal {
public:
    // Finds the fewest bits whose power of two reaches n: n = 5 gives 3 bits and an end of 8. For
    // n = 0 the one candidate, 0, is not below n, so `next` yields nothing.
    explicit BitReversal(std::size_t n) : n_(n) {
        while (bits_ < 64 && (std::size_t{1} << bits_) < n) ++bits_;
        end_ = bits_ == 64 ? 0 : std::size_t{1} << bits_;
    }
    std::optional<std::size_t> next() {
        while (i_ < end_) {
            std::size_t r = 0;
            // For n = 5 the counter gives 0, 4, 2, 6, 1, 5, 3, 7; dropping those not below 5
            // leaves 0, 4, 2, 1, 3.
            for (unsigned b = 0; b < bits_; ++b) r |= ((i_ >> b) & 1u) << (bits_ - 1 - b);
            ++i_;
            if (r < n_) return r;
        }
        return std::nullopt;
    }

private:
    std::size_t n_;
    unsigned bits_ = 0;
    std::size_t i_ = 0, end_ = 0;
};

}  // namespace

std::vector<std::size_t> bit_reversal(std::size_t n) {
    std::vector<std::size_t> order;
    order.reserve(n);
    for (BitReversal it(n); const auto i = it.next();) order.push_back(*i);
    return order;
}

std::expected<void, CdtError> Triangulator::run(std::span<const geom::region::Polygon2> polygons,
                                                std::span<const Vec2> interior, math::Meter& meter) {
    std::size_t total = interior.size() + 3;
    for (const auto& polygon : polygons) total += polygon.points().size();
    // Checked before anything is stored, because vertices are later cast to `Index` without a test
    // of their own.
    if (total > kMaxPoints) throw InternalFault("a triangulation of more points than its indices number");
    starts_.clear();
    starts_.reserve(polygons.size() + 1);
    std::vector<Vec2>& points = mesh_.points;
    clear_for(points, total);
    for (std::size_t k = 0; k < polygons.size(); ++k) {
        starts_.push_back(points.size());
        const auto& own = polygons[k].points();
        for (std::size_t j = 0; j < own.size(); ++j) {
            if (!own[j].is_finite()) return std::unexpected(CdtError::NonFinite{VertexRef::Polygon{k, j}});
            points.push_back(own[j]);
        }
        // Repeats are counted once, so a polygon of four points with two distinct positions is
        // refused with count 2, and an empty one with count 0.
        if (const std::size_t count = distinct_up_to_three(own); count < 3)
            return std::unexpected(CdtError::TooFewPoints{k, count});
    }
    const std::size_t polygon_points = points.size();
    starts_.push_back(polygon_points);
    for (std::size_t i = 0; i < interior.size(); ++i) {
        if (!interior[i].is_finite()) return std::unexpected(CdtError::NonFinite{VertexRef::Interior{i}});
        points.push_back(interior[i]);
    }

    // Each point has passed its own finiteness test by now, so this refusal concerns the input as
    // a whole. It is pinned on the first polygon point, or on interior point 0 when there are no
    // polygons.
    if (!mesh_.enclose(polygon_points)) {
        const VertexRef first = polygon_points > 0 ? VertexRef(VertexRef::Polygon{0, 0}) : VertexRef::Interior{0};
        return std::unexpected(CdtError::NonFinite{first});
    }
    const auto named = [&](const Fail& fail, std::optional<SegmentRef> context = std::nullopt) {
        return std::unexpected(fail.named(starts_, context));
    };
    // The meter is lent for this run only.
    struct Lent {
        Mesh& mesh;
        // Runs on early returns as well; the mesh outlives this call and would otherwise keep a
        // pointer to the caller's meter.
        ~Lent() { mesh.lend(nullptr); }
    } lent{mesh_};
    mesh_.lend(&meter);

    // Polygon points all go in before any segment, since a segment joins two vertices the mesh
    // must already hold.
    for (BitReversal it(polygon_points); const auto i = it.next();) {
        NORVE_TRY(meter.tick());
        mesh_.begin_step();
        if (auto done = mesh_.insert(*i, hint_of(0, *i)); !done) return named(done.error());
    }
    for (std::size_t k = 0; k < polygons.size(); ++k) {
        const std::size_t start = starts_[k], len = starts_[k + 1] - start;
        for (std::size_t j = 0; j < len; ++j) {
            NORVE_TRY(meter.tick());
            mesh_.begin_step();
            const SegmentRef segment{k, j};
            // The remainder closes the polygon: with start 3 and length 4, the last segment joins
            // point 6 to point 3.
            if (auto done = mesh_.insert_constraint(start + j, start + (j + 1) % len, segment); !done)
                return named(done.error(), segment);
        }
    }
    for (BitReversal it(interior.size()); const auto i = it.next();) {
        NORVE_TRY(meter.tick());
        mesh_.begin_step();
        // Order and hint are worked out from 0 and then shifted: with 10 polygon points, i = 6
        // inserts point 16 with hint 14.
        if (auto done = mesh_.insert(polygon_points + *i, hint_of(polygon_points, *i)); !done)
            return named(done.error());
    }
    // The result is indexed by triangle slot, so it must follow the last change to the mesh.
    if (auto wound = mesh_.windings_into(winding_, queue_); !wound) return named(wound.error());
    return {};
}

std::size_t Triangulator::triangle_count() const {
    std::size_t count = 0;
    for_each_triangle([&](std::size_t, std::size_t, std::size_t) { ++count; });
    return count;
}

std::expected<Triangulation2, CdtError> triangulate_metered(std::span<const geom::region::Polygon2> polygons,
                                                            std::span<const Vec2> interior, math::Meter& meter) {
    Triangulator triangulator;
    NORVE_TRY(triangulator.run(polygons, interior, meter));
    Triangulation2 result;
    // The count uses the same filter as the loop below, so the reservation fits exactly.
    result.triangles.reserve(triangulator.triangle_count());
    triangulator.for_each_triangle(
        [&](std::size_t a, std::size_t b, std::size_t c) { result.triangles.push_back({a, b, c}); });
    result.points.reserve(triangulator.point_count());
    // Copied in the order `run` numbered them, which is what makes the triangle indices valid for
    // `points`.
    for (const auto& polygon : polygons) result.points.insert(result.points.end(), polygon.points().begin(), polygon.points().end());
    result.points.insert(result.points.end(), interior.begin(), interior.end());
    result.starts.assign(triangulator.starts().begin(), triangulator.starts().end());
    return result;
}

}  // namespace norve::mesh::cdt
