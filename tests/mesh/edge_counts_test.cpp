// tests/mesh/edge_counts_test.cpp
#include "mesh/edge_counts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "mesh/tessellate.h"
#include "platform/number_text.h"
#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"
#include "support/mesh/tessellate_fixture.h"
#include "topo/walk.h"

namespace norve::mesh {
namespace NORVE_TEST_NAMESPACE {

using fixture::make_cylinder;
using fixture::ok;

constexpr double kTurnOverCap = 2 * std::numbers::pi / 65536;

// The northern half of the unit sphere as a sheet: the equator e0 (closed on (1, 0, 0)), the seam
// arc e1 up to the pole and the degenerate edge e2 at the pole, the loop running round the
// parameter rectangle 0..2π by 0..π/2.
topo::Body make_dome(topo::Model& model) {
    using topo::Orientation;
    using topo::record::EdgeGeometry;
    const double pi = std::numbers::pi;
    const auto range = [](double lo, double hi) { return *math::Interval::make(lo, hi); };
    const auto line2 = [&](platform::Vec2 o, platform::Vec2 d) {
        return model.add_curve2(geom::Curve2(*geom::Line2::make(o, d)));
    };
    const topo::VertexId east = model.push_vertex({{1, 0, 0}});
    const topo::VertexId pole = model.push_vertex({{0, 0, 1}});
    const topo::CurveId equator = model.add_curve(geom::Curve(geom::Circle{math::Frame::world(), 1}));
    const math::Frame upright = *math::Frame::from_orthonormal({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});
    const topo::CurveId meridian = model.add_curve(geom::Curve(geom::Circle{upright, 1}));
    const topo::EdgeId e0 = model.push_edge({EdgeGeometry::Curve{equator, range(0, 2 * pi)}, east, east});
    const topo::EdgeId e1 = model.push_edge({EdgeGeometry::Curve{meridian, range(0, pi / 2)}, east, pole});
    const topo::EdgeId e2 = model.push_edge({EdgeGeometry::Degenerate{range(0, 2 * pi)}, pole, pole});
    const topo::SurfaceId sphere = model.add_surface(geom::Surface(geom::Sphere{math::Frame::world(), 1}));
    const topo::FaceId dome = model.push_face(
        {sphere, {{{{e0, Orientation::Forward, line2({0, 0}, {1, 0})},
                    {e1, Orientation::Forward, line2({2 * pi, 0}, {0, 1})},
                    {e2, Orientation::Reversed, line2({0, pi / 2}, {1, 0})},
                    {e1, Orientation::Reversed, line2({0, 0}, {0, 1})}}}}});
    const topo::ShellId shell = model.push_shell({{{dome, Orientation::Forward}}});
    return {model.push_body({topo::record::BodyKind::Sheet, {{shell, Orientation::Forward}}, {}, {}}),
            Orientation::Forward};
}

std::expected<TriMesh, MeshError> mesh_at(const topo::Model& model, topo::Body body, double chord) {
    math::Meter meter;
    return tessellate(model, body, chord, meter);
}

MeshError::ChordTooFine too_fine(const std::expected<TriMesh, MeshError>& result) {
    if (result) throw std::runtime_error("meshed where a refusal was expected");
    const auto* refusal = result.error().get_if<MeshError::ChordTooFine>();
    if (refusal == nullptr) throw std::runtime_error(result.error().message());
    return *refusal;
}

std::size_t longest_polyline(const TriMesh& mesh) {
    std::size_t longest = 0;
    for (const EdgeRange& e : mesh.edges()) longest = std::max(longest, e.end - e.start - 1);
    return longest;
}

TEST(ChordCap, RefusesAChordTheRimCannotFollow) {
    // Each of these came back before as a mesh coarser than its chord (at 1e-9 the deviation of
    // the first was 2.3e-9).
    struct Case { double radius, chord; };
    const Case cases[] = {{2, 1e-9}, {2, 1e-10}, {1000, 1e-7}};
    for (const Case& c : cases) {
        topo::Model model;
        const topo::Body body = make_cylinder(model, c.radius, 5);
        const auto result = mesh_at(model, body, c.chord);
        const MeshError::ChordTooFine refusal = too_fine(result);
        // The rims are the circles: a full turn in steps of √(8c/r) at most.
        const topo::record::Edge& edge = **model.edge(refusal.edge);
        EXPECT_TRUE(geom::holds<geom::Circle>(**model.curve(*edge.geometry.curve())));
        EXPECT_EQ(refusal.chord, c.chord);
        const double finest = c.radius * kTurnOverCap * kTurnOverCap / 8;
        EXPECT_NEAR(refusal.finest, finest, 1e-12 * finest) << c.radius;
        EXPECT_EQ(result.error().message(),
                  refusal.edge.text() + " needs more than 65536 segments at chord tolerance " +
                      platform::plain(c.chord) + "; the finest chord tolerance its segment cap allows is " +
                      platform::plain(refusal.finest));
    }
}

TEST(ChordCap, MeshesAnEdgeAtTheCapAndNoFiner) {
    // The wall alone is triangulated; its rims are counted by every face, caps included.
    topo::Model model;
    const topo::Body body = make_cylinder(model, 1, 1);
    const double finest = too_fine(mesh_at(model, body, 1e-9)).finest;
    topo::FaceId wall;
    const std::vector<topo::Face> faces_of_body = *topo::faces(model, body);
    for (const topo::Face& f : faces_of_body)
        if (geom::holds<geom::Cylinder>(**model.surface((*model.face(f.id))->surface))) wall = f.id;
    math::Meter meter;
    const std::vector<topo::FaceId> faces{wall};
    const TriMesh mesh = ok(tessellate_faces(model, body, faces, MeshOptions{finest, false}, meter));
    EXPECT_EQ(longest_polyline(mesh), 65536u);
    EXPECT_NEAR(too_fine(mesh_at(model, body, finest * (1 - 1e-9))).finest, finest, 1e-13 * finest);
}

TEST(ChordCap, RefusesWhatAFaceAsksPastTheCap) {
    // The sphere's steps along the equator are √(4c), finer than the circle's own √(8c): at this
    // chord the circle alone would fit in the cap and the face does not.
    topo::Model model;
    const topo::Body dome = make_dome(model);
    const double chord = 1.5e-9;
    ASSERT_LE(2 * std::numbers::pi / std::sqrt(8 * chord), 65536);
    const MeshError::ChordTooFine refusal = too_fine(mesh_at(model, dome, chord));
    EXPECT_EQ(refusal.edge, (*topo::walk(model, dome)).edges[0].id);
    const double finest = kTurnOverCap * kTurnOverCap / 4;
    EXPECT_NEAR(refusal.finest, finest, 1e-12 * finest);
}

TEST(ChordCap, RefusesALatticePastItsCapRatherThanThinIt) {
    // π²/(4c) lattice points on the dome: over 2^20 below c = 2.35e-6, with the edges well
    // within their cap.
    topo::Model model;
    const auto result = mesh_at(model, make_dome(model), 2e-6);
    ASSERT_FALSE(result);
    ASSERT_NE(result.error().get_if<MeshError::GridTooLarge>(), nullptr) << result.error().message();
}

TEST(EdgeSegments, TakesTheLargerCountRaisedToOneAndCapped) {
    struct Case { std::uint64_t curve; std::optional<std::uint64_t> asked; std::uint64_t n; };
    const Case cases[] = {
        {1, std::nullopt, 1}, {0, std::nullopt, 1}, {0, 0, 1}, {3, 5, 5}, {7, 2, 7},
        {1, 65536, 65536}, {1, 65537, 65536}, {65536, std::numeric_limits<std::uint64_t>::max(), 65536},
    };
    for (const Case& c : cases) EXPECT_EQ(edge_segments(c.curve, c.asked), c.n) << c.curve;
}

}  // namespace
}  // namespace norve::mesh
