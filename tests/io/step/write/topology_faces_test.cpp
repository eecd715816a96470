// tests/io/step/write/topology_faces_test.cpp
// The STEP writer's faces built record by record: their bounds, sense flags and shared lines,
// degenerate edges, and what it refuses to write.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "geom/curve2.h"
#include "geom/surface.h"
#include "io/step/value.h"
#include "io/step/write/write.h"
#include "io/step/write/writer.h"
#include "math/control.h"
#include "ops/construct/primitive_box.h"
#include "platform/fault.h"
#include "support/io/step_written.h"
#include "support/numbers.h"
#include "support/check/shells_fixture.h"
#include "support/ops/sheet_fixture.h"

namespace norve::io::step {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using topo::Orientation;
using testing::box;
using testing::count;
using testing::entities;
using testing::last_flag;
using testing::referred;
using testing::written;

using norve::testing::numbers::kNaN;

// A planar face in the plane z = 0 made record by record: one loop per polygon, each side an
// edge on a line of its own, the loops in the order given.
struct PlanarFace {
    // Must be declared before plane, whose initializer already adds a surface to it.
    topo::Model model;
    topo::SurfaceId plane = model.add_surface(geom::Plane{math::Frame::world()});
    // Set by push; write_face needs it, so push has to come first.
    topo::FaceId face;

    // Gives the loop vertices and edges of its own, even where another loop has the same corners.
    // The caller may still change the returned coedges, because nothing is fixed in the model as a
    // face until push.
    topo::record::Loop loop(const std::vector<Vec3>& corners) {
        std::vector<topo::VertexId> vertices;
        for (Vec3 p : corners) vertices.push_back(model.push_vertex({p, 1e-7}));
        topo::record::Loop out;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            // Wraps round to close the polygon: with four corners, side 3 runs from corner 3 to
            // corner 0.
            const std::size_t j = (i + 1) % corners.size();
            const topo::record::EdgeGeometry line = ops::line(model, corners[i], corners[j]).value();
            const topo::EdgeId edge = model.push_edge({line, vertices[i], vertices[j], 1e-7});
            // Uses the same world frame as plane, so a corner's x and y are also its coordinates
            // on the surface.
            const topo::Curve2Id pcurve =
                ops::line_in_plane(model, math::Frame::world(), corners[i], corners[j]).value();
            out.coedges.push_back({edge, Orientation::Forward, pcurve});
        }
        return out;
    }

    // Keeps only the latest face: a second call replaces the one that write_face will write.
    topo::FaceId push(std::vector<topo::record::Loop> loops) {
        face = model.push_face({plane, std::move(loops), 1e-7});
        return face;
    }

    // The face written alone: its entities after the fixed block, or the error's text.
    std::expected<std::vector<std::string>, std::string> write_face(Orientation entry = Orientation::Forward,
                                                                    Orientation sense = Orientation::Forward) const {
        // No body is ever pushed into this model. The id only labels the output and the errors,
        // and the Writer is told which faces count through the set holding this one face.
        Writer w = *Writer::make(model, {face}, topo::BodyId{0, 0}, "norve");
        const auto f = w.face(topo::Body{topo::BodyId{0, 0}}, {face, entry}, sense);
        if (!f) return std::unexpected(f.error().message());
        // make uses up #1 to #21, so the face has to be #22. The tests rely on this when they turn
        // a number n into the index n - 22.
        if (*f != 22) return std::unexpected("the face is entity #" + std::to_string(*f));
        return std::vector<std::string>(w.entities().begin() + 21, w.entities().end());
    }
};

// Seen from +z, kSquare runs counter-clockwise and has area +16; the clockwise one has -16. kHole
// has -1 and kHoleCounterClockwise +1. The signs decide which loop is written as the outer bound.
const std::vector<Vec3> kSquare = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
const std::vector<Vec3> kSquareClockwise = {{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}};
const std::vector<Vec3> kHole = {{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}};
const std::vector<Vec3> kHoleCounterClockwise = {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}};

// The bound entity names of the face's loops, in loop order.
std::vector<std::string> bound_names(const std::vector<std::string>& e) {
    std::vector<std::string> out;
    // e[0] is the face itself. Its references are the bounds in loop order and then the surface,
    // which is why the last name collected is dropped at the end.
    for (std::size_t b : referred(e[0])) {
        const std::string& t = e[b - 22];
        out.push_back(t.substr(0, t.find('(')));
    }
    out.pop_back();  // the surface
    return out;
}

// Only the sign of the area and the order of the loops count, not their size: in "two positive"
// the loop of area 1 comes first and wins over the square of area 16. With no positive loop there
// is no outer bound at all, as in "clockwise" and "all negative".
TEST(StepTopology, TheOuterBoundIsTheFirstLoopOfPositiveArea) {
    struct Case {
        const char* name;
        std::vector<std::vector<Vec3>> loops;
        std::vector<std::string> bounds;
    };
    const std::vector<Case> cases = {
        {"counter-clockwise", {kSquare}, {"FACE_OUTER_BOUND"}},
        {"clockwise", {kSquareClockwise}, {"FACE_BOUND"}},
        {"outer, hole", {kSquare, kHole}, {"FACE_OUTER_BOUND", "FACE_BOUND"}},
        {"hole, outer", {kHole, kSquare}, {"FACE_BOUND", "FACE_OUTER_BOUND"}},
        {"two positive", {kHoleCounterClockwise, kSquare}, {"FACE_OUTER_BOUND", "FACE_BOUND"}},
        {"all negative", {kSquareClockwise, kHole}, {"FACE_BOUND", "FACE_BOUND"}},
    };
    for (const Case& c : cases) {
        // A fresh model for each case, with the loops pushed in the order the case lists them.
        PlanarFace f;
        std::vector<topo::record::Loop> loops;
        for (const auto& corners : c.loops) loops.push_back(f.loop(corners));
        f.push(std::move(loops));
        const auto e = f.write_face();
        ASSERT_TRUE(e) << c.name << ": " << e.error();
        EXPECT_EQ(bound_names(*e), c.bounds) << c.name;
    }
}

// The face's flag and its bound's flag are both .T. when entry and sense agree and .F. when they
// differ, so two reversals cancel out. The oriented edges do not depend on either.
TEST(StepTopology, SenseFlagsOfFaceBoundAndOrientedEdge) {
    struct Case {
        Orientation entry, sense;
        const char* flag;
    };
    for (const Case& c : {Case{Orientation::Forward, Orientation::Forward, ".T."},
                          Case{Orientation::Reversed, Orientation::Reversed, ".T."},
                          Case{Orientation::Reversed, Orientation::Forward, ".F."},
                          Case{Orientation::Forward, Orientation::Reversed, ".F."}}) {
        PlanarFace f;
        topo::record::Loop loop = f.loop(kSquare);
        // Flips the orientation alone and leaves the edge and its pcurve as they were, so the
        // single .F. among the edge flags, at position 1, traces back to this coedge.
        loop.coedges[1].orientation = Orientation::Reversed;
        f.push({loop});
        const auto e = f.write_face(c.entry, c.sense);
        ASSERT_TRUE(e) << e.error();
        EXPECT_EQ(last_flag((*e)[0]), c.flag);
        // The first reference of the face is its only bound.
        const std::size_t bound = referred((*e)[0])[0];
        EXPECT_EQ(last_flag((*e)[bound - 22]), c.flag);
        // Oriented edges follow their coedges alone.
        std::vector<std::string> edge_flags;
        for (const std::string& t : *e)
            if (t.starts_with("ORIENTED_EDGE(")) edge_flags.push_back(last_flag(t));
        EXPECT_EQ(edge_flags, (std::vector<std::string>{".T.", ".F.", ".T.", ".T."}));
    }
}

TEST(StepTopology, EdgesOnOneLineCurveShareItsLine) {
    PlanarFace f;
    // The square's bottom side split at (2, 0): two edges on the one curve of the first.
    topo::record::Loop loop = f.loop({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    // Both records are copied, so they stay usable whatever push_edge does to the model's storage.
    const topo::record::Edge first = **f.model.edge(loop.coedges[0].edge);
    const topo::record::Edge second = **f.model.edge(loop.coedges[1].edge);
    const topo::CurveId line = *first.geometry.curve();
    // The shared line starts at (0, 0) and runs at unit speed, so the parameters 2 to 4 cover the
    // stretch from (2, 0) to (4, 0). The new edge keeps the second side's vertices and takes its
    // place in the loop.
    const double length = 2.0;
    loop.coedges[1].edge = f.model.push_edge(
        {topo::record::EdgeGeometry::Curve{line, math::Interval::make(length, 2 * length).value()}, second.start, second.end, 1e-7});
    f.push({loop});
    const auto e = f.write_face();
    ASSERT_TRUE(e) << e.error();
    // Collects the 3D curve of each SURFACE_CURVE, which is its first reference.
    std::vector<std::size_t> curves;
    for (const std::string& t : *e)
        if (t.starts_with("SURFACE_CURVE(")) curves.push_back(referred(t)[0]);
    ASSERT_EQ(curves.size(), 5u);
    // The first two sides give the same number. Five edges therefore use four lines; a line
    // written once per edge would make five.
    EXPECT_EQ(curves[0], curves[1]);
    EXPECT_EQ(std::set<std::size_t>(curves.begin(), curves.end()).size(), 4u);
    // A LINE at #n takes the next three numbers: its point is n + 1 and its vector n + 3, with the
    // vector's direction between them at n + 2.
    EXPECT_EQ((*e)[curves[0] - 22], "LINE('',#" + std::to_string(curves[0] + 1) + ",#" +
                                        std::to_string(curves[0] + 3) + ")");
}

// A degenerate edge at `at`: no curve, a pcurve standing still at the corner.
topo::record::Coedge degenerate(PlanarFace& f, Vec3 at) {
    // A new vertex that lies on the corner but is not the loop's own vertex there. If the edge
    // were written, this would show up as one more VERTEX_POINT.
    const topo::VertexId v = f.model.push_vertex({at, 1e-7});
    const topo::EdgeId e =
        f.model.push_edge({topo::record::EdgeGeometry::Degenerate{math::Interval::make(0, 1).value()}, v, v, 1e-7});
    // The corner's x and y serve as the 2D point because the face lies on the world frame's plane.
    const topo::Curve2Id p = f.model.add_curve2(geom::Line2{{at.x, at.y}, {1, 0}});
    return {e, Orientation::Forward, p};
}

TEST(StepTopology, DegenerateEdgesLeaveNoTraceInTheirLoop) {
    PlanarFace f;
    topo::record::Loop loop = f.loop(kSquare);
    // Goes between the side that ends at (4, 4, 0) and the side that starts there, so the loop
    // stays connected.
    loop.coedges.insert(loop.coedges.begin() + 2, degenerate(f, {4, 4, 0}));
    f.push({loop});
    const auto e = f.write_face();
    ASSERT_TRUE(e) << e.error();
    EXPECT_EQ(bound_names(*e), std::vector<std::string>{"FACE_OUTER_BOUND"});
    // The loop holds five coedges and the model five vertices, yet four of each are written: the
    // degenerate edge and its separate vertex are both left out.
    EXPECT_EQ(count(*e, "ORIENTED_EDGE"), 4u);
    EXPECT_EQ(count(*e, "EDGE_CURVE"), 4u);
    EXPECT_EQ(count(*e, "VERTEX_POINT"), 4u);
    // Follows face to bound to loop, subtracting 22 at each step, to check that the loop itself
    // lists four edges as well.
    const std::size_t loop_number = referred((*e)[referred((*e)[0])[0] - 22])[0];
    EXPECT_EQ(referred((*e)[loop_number - 22]).size(), 4u);
}

TEST(StepTopology, RefusalsNameTheBodyAndWhatCannotBeWritten) {
    struct Case {
        const char* name;
        // Makes the bodies to write in a fresh model.
        std::function<std::vector<topo::Body>(topo::Model&)> bodies;
        // Which alternative the error holds. Both the sheet and the edge with too many uses give
        // 1, so the message has to tell them apart.
        std::size_t index;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no bodies", [](topo::Model&) { return std::vector<topo::Body>{}; }, 4, "no bodies to write"},
        {"a sheet",
         [](topo::Model& m) {
             // Takes b0, so that the sheet becomes b1 and the message shows which body is meant.
             box(m);
             return std::vector<topo::Body>{ops::testing::square_sheet(m)};
         },
         1, "+b1: a sheet body has no STEP form yet"},
        {"a stale body",
         [](topo::Model& m) {
             const topo::Body b = box(m);
             // Same index as the good box but another generation. The good body ahead of it in the
             // list does not save the call: the whole write is refused.
             return std::vector<topo::Body>{b, {topo::BodyId{b.id.index, 5}}};
         },
         0, "b0g5 does not resolve in this model"},
        {"an edge of three faces",
         [](topo::Model& m) {
             // A second solid whose one face is a copy of the box's first: every edge of that face
             // now has three written uses.
             const topo::Body b = box(m);
             const topo::record::Shell shell = **m.shell((*m.body(b.id))->shells[0].id);
             // The copied record names the same edges as the original. Each had two uses in the
             // box, one per adjacent face, and the copy adds a third.
             const topo::FaceId copy = m.push_face(**m.face(shell.faces[0].id));
             const topo::ShellId s = m.push_shell({{{copy, Orientation::Forward}}});
             const topo::Body other{m.push_body({topo::record::BodyKind::Solid, {{s, Orientation::Forward}}, {}, {}})};
             return std::vector<topo::Body>{b, other};
         },
         1, "+b0: e0 has 3 uses; a SURFACE_CURVE holds at most two"},
    };
    for (const Case& c : cases) {
        topo::Model model;
        const std::vector<topo::Body> bodies = c.bodies(model);
        const auto r = write(model, bodies);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().index(), c.index) << c.name;
        EXPECT_EQ(r.error().message(), c.message) << c.name;
    }
}

// Checks the data inside an error rather than its text, so that callers can act on the body, face
// and loop without parsing a message.
TEST(StepTopology, RefusalsCarryTheirReasons) {
    topo::Model model;
    const topo::Body sheet = ops::testing::square_sheet(model);
    const auto kind = write(model, std::vector<topo::Body>{sheet});
    ASSERT_FALSE(kind);
    const auto* unsupported = kind.error().get_if<StepError::Unsupported>();
    ASSERT_NE(unsupported, nullptr);
    EXPECT_EQ(unsupported->body, sheet);
    ASSERT_EQ(unsupported->reason.index(), 0u);
    EXPECT_EQ(std::get<Unsupported::Kind>(unsupported->reason.variant()).kind, topo::record::BodyKind::Sheet);

    PlanarFace f;
    // The square is loop 0 and can be written; loop 1 has two degenerate coedges and nothing else.
    // Since such coedges are dropped, no edges would remain for it.
    std::vector<topo::record::Loop> loops = {f.loop(kSquare), {{degenerate(f, {1, 1, 0}), degenerate(f, {1, 1, 0})}}};
    f.push(std::move(loops));
    Writer w = *Writer::make(f.model, {f.face}, topo::BodyId{0, 0}, "norve");
    // This body does not exist in the model: it only supplies the label, where the reversed
    // orientation gives the minus sign of -b3.
    const auto loop = w.face(topo::Body{topo::BodyId{3, 0}, Orientation::Reversed}, {f.face}, Orientation::Forward);
    ASSERT_FALSE(loop);
    EXPECT_EQ(loop.error().message(), "-b3: loop 1 of " + f.face.text() + " has only degenerate edges, which STEP cannot hold");
    const auto* degenerate_loop = loop.error().get_if<StepError::Unsupported>();
    ASSERT_NE(degenerate_loop, nullptr);
    const auto& reason = std::get<Unsupported::DegenerateLoop>(degenerate_loop->reason.variant());
    EXPECT_EQ(reason.face, f.face);
    EXPECT_EQ(reason.loop, 1u);
}

TEST(StepTopology, AVertexNotFiniteIsNamed) {
    topo::Model model;
    const topo::VertexId v = model.push_vertex({{0, kNaN, 0}, 1e-7});
    Writer w = *Writer::make(model, {}, topo::BodyId{0, 0}, "norve");
    const auto r = w.vertex(v);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), v.text() + ": a non-finite number cannot be written");
    const topo::VertexId finite = model.push_vertex({{1, 2, 3}, 1e-7});
    // A fresh Writer starts again at 22, whatever numbers the failed call may have used.
    Writer again = *Writer::make(model, {}, topo::BodyId{0, 0}, "norve");
    EXPECT_EQ(again.vertex(finite), 22u);
    // The second call returns the same number, so a vertex shared by several edges is written
    // once. The vertex takes #22 before its point gets #23, which is why the point is the last
    // entity.
    EXPECT_EQ(again.vertex(finite), 22u);
    EXPECT_EQ(again.entities().back(), "CARTESIAN_POINT('',(1.,2.,3.))");
    EXPECT_EQ(again.entities()[21], "VERTEX_POINT('',#23)");
}

// Separates two failures: a use that contradicts the face's own loops throws InternalFault, while
// a face id that does not resolve comes back as an error value.
TEST(StepTopology, AUseTheFaceDoesNotHaveIsAKernelBug) {
    topo::Model model;
    const topo::Body b = box(model);
    const topo::FaceId face = (**model.shell((*model.body(b.id))->shells[0].id)).faces[0].id;
    const topo::EdgeId edge = (*model.face(face))->loops[0].coedges[1].edge;
    ASSERT_TRUE(edge_use(model, edge, {face, 0, 1}));
    // Compares addresses: the result points at the coedge in the model's record and is not a copy.
    EXPECT_EQ(edge_use(model, edge, {face, 0, 1})->coedge, &(*model.face(face))->loops[0].coedges[1]);
    struct Case {
        std::uint32_t loop, coedge;
    };
    // One case for each check: loop 1 is past the face's single loop, coedge 4 is past the last of
    // its four, and coedge 2 exists but lies on another edge.
    for (const Case c : {Case{1, 0}, Case{0, 4}, Case{0, 2}}) {
        try {
            (void)edge_use(model, edge, {face, c.loop, c.coedge});
            // Reached only if edge_use returned, which means the bad use was accepted.
            ADD_FAILURE() << "loop " << c.loop << ", coedge " << c.coedge << " was taken";
        } catch (const InternalFault& fault) {
            EXPECT_EQ(std::string(fault.what()),
                      "kernel bug: the incidence index lists coedge " + std::to_string(c.coedge) + " of loop " +
                          std::to_string(c.loop) + " of " + face.text() + " as a use of " + edge.text() +
                          ", and the face has no such use");
        }
    }
    // The loop and coedge are valid here, so only the face id's generation can cause the failure.
    const auto stale = edge_use(model, edge, {topo::FaceId{face.index, 7}, 0, 1});
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error().index(), 0u);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::io::step
