// mesh/face_triangles.cpp
#include "mesh/face_triangles.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "mesh/cdt/cdt.h"
#include "mesh/skip_nan.h"
#include "platform/ieee.h"

namespace norve::mesh {

using platform::Vec2;
using platform::Vec3;

namespace {

// One triangulation point as the mesh position it stands on and its face-local vertex number.
struct Mapped {
    std::uint32_t mesh = 0;
    // Stays 0 when the face has no corner part; `mapped_triangles` reads it only when there is
    // one.
    std::uint32_t local = 0;
};

std::unexpected<MeshError> internal(std::string detail) {
    return std::unexpected(MeshError(MeshError::Internal{std::move(detail)}));
}

// Point i of the triangulation: polygon points loop by loop (`starts` holds each loop's first
// number and, last, the number of loop points), then the interior points.
std::expected<Mapped, MeshError> map_point(std::size_t i, const cdt::Triangulator& made, const FaceWork& work) {
    // With starts {0, 4, 7} there are loops of 4 and 3 points. Point 5 is then point 1 of loop 1,
    // and point 8 is interior point 1.
    const std::span<const std::size_t> starts = made.starts();
    if (i >= made.point_count() || starts.empty()) return internal("a triangle corner is not an input point");
    const std::size_t loop_points = starts.back();
    Mapped out;
    if (i < loop_points) {
        // The last loop whose start is at most i.
        const auto after = std::upper_bound(starts.begin(), starts.end() - 1, i);
        // Without this test, the subtraction below would wrap to a huge loop number when no start
        // is at or below i.
        if (after == starts.begin()) return internal("a triangle corner names no loop point");
        const std::size_t e = static_cast<std::size_t>(after - starts.begin()) - 1;
        const std::size_t j = i - starts[e];
        if (e >= work.rings.size() || j >= work.rings[e].size())
            return internal("a triangle corner names no loop point");
        out.mesh = work.rings[e][j];
        if (work.corner) {
            if (e >= work.corner->ring_starts.size()) return internal("a triangle corner names no loop ring");
            // This must match the numbering `push_face` lays down: loops in order, then interior
            // points, all after the face's base. With base 100 and ring starts {0, 4}, point 1 of
            // loop 1 becomes 105; with a loop count of 7, interior point 1 becomes 108.
            out.local = static_cast<std::uint32_t>(work.corner->base + work.corner->ring_starts[e] + j);
        }
        return out;
    }
    const std::size_t k = i - loop_points;
    if (k >= work.interior_indices.size()) return internal("a triangle corner names no interior point");
    out.mesh = work.interior_indices[k];
    if (work.corner) out.local = static_cast<std::uint32_t>(work.corner->base + work.corner->loop_count + k);
    return out;
}

// The face's triangles in mesh terms, or the first corner that cannot be mapped; the poll of
// `meter` is asked (uncharged) every 4096 triangles, a face of many holes having millions.
std::expected<FaceTriangles, MeshError> mapped_triangles(const cdt::Triangulator& made, const FaceWork& work,
                                                         math::Meter& meter) {
    FaceTriangles out;
    const std::size_t count = made.triangle_count();
    out.triangles.reserve(count);
    if (work.corner) out.corner_triangles.reserve(count);
    // The lambda returns no value, so the first failure is kept here and later calls return at
    // once. The triangles gathered so far are then dropped.
    std::optional<MeshError> failed;
    std::size_t mapped = 0;
    made.for_each_triangle([&](std::size_t a, std::size_t b, std::size_t c) {
        if (failed) return;
        if (++mapped % 4096 == 0)
            if (auto asked = meter.poll(); !asked) {
                failed = MeshError(asked.error());
                return;
            }
        const std::size_t t[3] = {a, b, c};
        Mapped m[3];
        for (int k = 0; k < 3; ++k) {
            auto mapped = map_point(t[k], made, work);
            if (!mapped) {
                failed = std::move(mapped).error();
                return;
            }
            m[k] = *mapped;
        }
        // Several parameter points of a pole or apex share one position.
        if (m[0].mesh == m[1].mesh || m[1].mesh == m[2].mesh || m[2].mesh == m[0].mesh) return;
        // A reversed face turns (10, 11, 12) into (10, 12, 11). Both lists use the same swap, and
        // a collapsed triangle returns before either push, so entry j of one always belongs to
        // entry j of the other.
        const int second = work.reversed ? 2 : 1, third = work.reversed ? 1 : 2;
        out.triangles.push_back({m[0].mesh, m[second].mesh, m[third].mesh});
        if (work.corner) out.corner_triangles.push_back({m[0].local, m[second].local, m[third].local});
    });
    if (failed) return std::unexpected(std::move(*failed));
    return out;
}

// The lowest and highest u and v of the points, NaN coordinates passed over.
UvBox uv_bounds(std::span<const Vec2> uvs) {
    constexpr double inf = platform::kInf;
    // The bounds start inverted and stay so in a direction where no point gives a usable
    // coordinate. `push_face` relies on this to spot such a face.
    UvBox box{inf, -inf, inf, -inf};
    for (const Vec2 p : uvs) {
        box.u_low = skip_nan_min(box.u_low, p.x);
        box.u_high = skip_nan_max(box.u_high, p.x);
        box.v_low = skip_nan_min(box.v_low, p.y);
        box.v_high = skip_nan_max(box.v_high, p.y);
    }
    return box;
}

}  // namespace

std::expected<std::vector<FaceTriangles>, MeshError> triangulate_faces(std::span<const FaceWork> works,
                                                                       math::Meter& meter) {
    std::vector<FaceTriangles> out;
    out.reserve(works.size());
    // One triangulator for every face, so that its buffers are made once per call.
    cdt::Triangulator triangulator;
    for (const FaceWork& work : works) {
        std::size_t points = work.interior.size() + 3;
        for (const auto& polygon : work.polygons) points += polygon.points().size();
        // Checked before the run, so a face with too many points never reaches the triangulator.
        if (points > cdt::kMaxPoints)
            return internal(work.face.text() + " has more points than one triangulation can number");
        math::Meter face_meter = meter.child();
        if (auto made = triangulator.run(work.polygons, work.interior, face_meter); !made) {
            if (const auto* stop = made.error().get_if<cdt::CdtError::Interrupted>())
                return std::unexpected(*meter.settle(face_meter, stop->record));
            // Failures other than an interruption are tied to the face that caused them.
            return std::unexpected(MeshError::Face{work.face, std::move(made).error()});
        }
        // The triangulator holds just the latest face's result, so the mapping has to happen
        // before the next turn runs it again.
        auto triangles = mapped_triangles(triangulator, work, face_meter);
        // The face's steps count before a mapping failure is reported; a poll's stop while mapping
        // is settled as the item's interruption.
        std::optional<math::Interrupted> mapping_stop;
        if (!triangles)
            if (const auto* stop = std::get_if<MeshError::Interrupted>(&triangles.error().variant()))
                mapping_stop = stop->record;
        // An interruption reported by the settlement takes precedence over a mapping failure of
        // the same face.
        if (const auto stop = meter.settle(face_meter, mapping_stop)) return std::unexpected(*stop);
        if (!triangles) return std::unexpected(std::move(triangles).error());
        out.push_back(std::move(*triangles));
    }
    return out;
}

// Where the surface gives no normal, one first derivative may have vanished, as `du` does at a
// sphere's pole. A short move into the box makes it grow along `duv`, so the cross product of
// `duv` with the other derivative gives the direction of the limit.
std::optional<Vec3> corner_normal(const geom::Surface& surface, Vec2 uv, const geom::ParamBox& box, bool reversed) {
    std::optional<Vec3> normal = surface.normal(uv.x, uv.y);
    if (!normal) {
        const geom::SurfaceEval e = surface.eval(uv.x, uv.y);
        // Each bound is halved before the sum so that large finite bounds cannot overflow. An
        // unbounded box gives an infinite or NaN centre, and the sign below is then +1.
        const double cu = box.u.lo * 0.5 + box.u.hi * 0.5, cv = box.v.lo * 0.5 + box.v.hi * 0.5;
        // The signs point from the point into the box. For v in 0..2 and a point at v = 2, the
        // centre is 1 and `sv` is -1, since only smaller v lies inside.
        const double su = (uv.x <= cu || !std::isfinite(cu)) ? 1.0 : -1.0;
        const double sv = (uv.y <= cv || !std::isfinite(cv)) ? 1.0 : -1.0;
        const Vec3 a = su * e.du.cross(e.duv), b = sv * e.duv.cross(e.dv);
        const double la = a.norm(), lb = b.norm();
        // The candidate built on a vanished derivative is zero, so the longer one is taken; a tie
        // goes to b, and a NaN length to a.
        const Vec3 longer = (std::isnan(la) || std::isnan(lb) || la > lb) ? a : b;
        const double squared = longer.norm_squared();
        // Written as a negation so that a NaN length is refused along with a zero one.
        if (!(squared > 0.0)) return std::nullopt;
        normal = longer / longer.norm();
    }
    return reversed ? -*normal : *normal;
}

// Everything is gathered in local vectors first and appended to the block only after the last
// check, so a face that fails leaves the block as it was.
std::expected<CornerPart, MeshError> CornerBlock::push_face(topo::FaceId face, const geom::Surface& surface,
                                                            const geom::ParamBox& box, bool reversed,
                                                            std::span<const geom::region::Polygon2> polygons,
                                                            std::span<const std::vector<std::uint32_t>> rings,
                                                            std::span<const Vec2> interior,
                                                            std::span<const std::uint32_t> interior_indices) {
    CornerPart part;
    part.base = shared_.size();
    std::vector<Vec2> uvs;
    std::vector<std::uint32_t> shared;
    // Loops and points are paired only as far as both inputs reach, so neither span is read past
    // its end.
    const std::size_t loops = std::min(polygons.size(), rings.size());
    part.ring_starts.reserve(loops);
    for (std::size_t e = 0; e < loops; ++e) {
        // Counted from the face's first vertex, not the block's: loops of 4 and 3 points give {0,
        // 4}, and `map_point` adds the base.
        part.ring_starts.push_back(uvs.size());
        const std::vector<Vec2>& points = polygons[e].points();
        const std::size_t n = std::min(points.size(), rings[e].size());
        for (std::size_t j = 0; j < n; ++j) {
            uvs.push_back(points[j]);
            shared.push_back(rings[e][j]);
        }
    }
    // Taken before the interior points are added, because it is the offset at which they begin.
    part.loop_count = uvs.size();
    const std::size_t inner = std::min(interior.size(), interior_indices.size());
    for (std::size_t k = 0; k < inner; ++k) {
        uvs.push_back(interior[k]);
        shared.push_back(interior_indices[k]);
    }

    std::vector<std::optional<Vec3>> found;
    found.reserve(uvs.size());
    for (const Vec2 p : uvs) found.push_back(corner_normal(surface, p, box, reversed));
    std::vector<Vec3> normals;
    normals.reserve(uvs.size());
    // Also true for a face without vertices, which passes here with no normals and is refused by
    // the box test below.
    if (std::all_of(found.begin(), found.end(), [](const auto& n) { return n.has_value(); })) {
        for (const auto& n : found) normals.push_back(*n);
    } else {
        // Only vertices with a normal of their own are sources, so a borrowed normal is never
        // passed on and the result does not depend on the filling order.
        std::vector<std::size_t> sources;
        for (std::size_t i = 0; i < found.size(); ++i)
            if (found[i]) sources.push_back(i);
        if (sources.empty())
            return std::unexpected(MeshError::corners(face.text() + ": no face-local vertex of the face has a surface normal"));
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (found[i]) {
                normals.push_back(*found[i]);
                continue;
            }
            // The nearest source in (u, v); the earliest on a tie. A NaN distance never wins.
            std::optional<std::size_t> best;
            double best_distance = 0.0;
            for (const std::size_t s : sources) {
                const double d = (uvs[s] - uvs[i]).norm_squared();
                if (!std::isnan(d) && (!best || d < best_distance)) {
                    best = s;
                    best_distance = d;
                }
            }
            // Reached when every distance is NaN, as for a vertex whose own (u, v) is NaN.
            if (!best) return internal("a face-local vertex is left without a normal");
            normals.push_back(*found[*best]);
        }
    }

    const UvBox uv_box = uv_bounds(uvs);
    if (uv_box.u_high < uv_box.u_low || uv_box.v_high < uv_box.v_low)
        return std::unexpected(MeshError::corners(face.text() + ": a face-local vertex has a non-finite (u, v)"));

    // The three vectors grow by the same number of entries, so one face-local number indexes them
    // all, and the face's range is `part.base` up to the new size, end excluded.
    shared_.insert(shared_.end(), shared.begin(), shared.end());
    normals_.insert(normals_.end(), normals.begin(), normals.end());
    uvs_.insert(uvs_.end(), uvs.begin(), uvs.end());
    faces_.push_back(CornerFace{face, part.base, shared_.size(), uv_box});
    return part;
}

// The triples already include the face's base and are appended unchanged. Calls must follow the
// order of the mesh triangles, since corner triangle j is matched with mesh triangle j.
void CornerBlock::push_triangles(std::span<const Triangle> corner_triangles) {
    triangles_.insert(triangles_.end(), corner_triangles.begin(), corner_triangles.end());
}

// Callable only on an rvalue, because it moves the gathered vectors out; the block is spent
// afterwards.
std::expected<Corners, MeshError> CornerBlock::finish() && {
    return Corners::from_parts(std::move(shared_), std::move(normals_), std::move(uvs_), std::move(triangles_),
                               std::move(faces_));
}

}  // namespace norve::mesh
