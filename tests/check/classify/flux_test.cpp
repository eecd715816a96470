// Face fluxes and the signed volumes shells enclose.
#include "check/classify/flux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <numbers>
#include <vector>

#include "check/classify/body_faces.h"
#include "math/axis.h"
#include "math/isometry.h"
#include "ops/construct/transform.h"
#include "ops/sweep/extrude.h"
#include "ops/sweep/revolve.h"
#include "support/ops/profile_fixture.h"
#include "support/check/shells_fixture.h"
#include "support/numbers.h"

namespace norve::check {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using testing::box_shell;
using testing::cylinder_shell;
using testing::solid_of;
using testing::with_faces;

using norve::testing::numbers::kPi;

// Unwraps the result at once, so a body that BodyFaces rejects stops the test here instead of at a
// later expectation.
BodyFaces checker_of(const topo::Model& model, topo::Body body) { return BodyFaces::make(model, body).value(); }

// A copy of face `f` pushed as a new face, changed by `edit` first.
template <class Edit>
topo::FaceId edited_face(topo::Model& model, topo::FaceId f, Edit edit) {
    // The record is copied out before the edit, so the source face, and the shells that use it,
    // stay as they were. The result is a face that no shell uses until the caller puts it in one.
    topo::record::Face face = **model.face(f);
    edit(model, face);
    return model.push_face(std::move(face));
}

// The faces of a shell with the senses the shell uses them in.
std::vector<topo::Face> uses(const topo::Model& model, topo::Shell s) {
    // The list is returned by value and leaves out the shell's own orientation, so a caller who
    // needs that must apply it separately.
    return std::vector<topo::Face>((*model.shell(s.id))->faces);
}

// Adds up the face fluxes of closed shells about several reference points. By the divergence
// theorem the reference drops out of the sum over a closed shell, although the share of a single
// face depends on it.
TEST(FaceFlux, ClosedShellsEncloseTheirVolumeWhateverTheReference) {
    // The maker is a plain function pointer, so the lambdas below can capture nothing and build
    // only in the model they are given.
    struct Case {
        const char* name;
        topo::Shell (*make)(topo::Model&);
        double volume;
    };
    // The volumes are worked out by hand: the far box measures 2 by 3 by 4, which gives 24, and
    // the cylinder gives pi times 1.5 squared times 2, which is 4.5 pi.
    const Case cases[] = {
        {"unit cube", [](topo::Model& m) { return box_shell(m, {0, 0, 0}, {1, 1, 1}); }, 1.0},
        {"box far from the origin", [](topo::Model& m) { return box_shell(m, {1e3, -2e3, 5}, {1e3 + 2, -2e3 + 3, 9}); },
         24.0},
        {"cylinder of radius 1.5 and height 2", [](topo::Model& m) { return cylinder_shell(m, {3, -1, 2}, 1.5, 2); },
         4.5 * kPi},
    };
    // The points cover a corner and the centre of the unit cube, a point outside all the shells,
    // and a corner of the far box. The far box is thus measured both from close by and from
    // thousands of units away.
    const Vec3 references[] = {{0, 0, 0}, {0.5, 0.5, 0.5}, {-7, 30, 2}, {1e3, -2e3, 5}};
    for (const Case& c : cases) {
        topo::Model model;
        const topo::Shell shell = c.make(model);
        for (const Vec3 reference : references) {
            double sum = 0.0;
            for (const topo::Face& use : uses(model, shell)) {
                const double flux = face_flux(model, use.id, VolumeIntegrand{reference}).value();
                // face_flux takes only a face id and cannot know how the shell uses the face, so
                // the sign of the use is applied here. Without it the faces used in reverse would
                // count with the wrong sign and the reference would no longer cancel.
                sum += use.orientation == topo::Orientation::Forward ? flux : -flux;
            }
            // The tolerance is relative to the volume: for the far box it is 24e-9. The terms
            // taken about a distant reference are large and cancel, so an absolute bound near
            // machine precision would be too tight.
            EXPECT_NEAR(sum, c.volume, 1e-9 * c.volume) << c.name << " about " << reference.x << ", " << reference.y;
        }
    }
}

// Passes plain lambdas in place of VolumeIntegrand, to show that face_flux hands the integrand a
// point and a normal and integrates whatever comes back.
TEST(FaceFlux, IntegratesTheCallersIntegrandOverTheParameterDomain) {
    topo::Model model;
    const topo::Shell shell = box_shell(model, {0, 0, 0}, {2, 3, 4});
    // |N| over each face is its area; the six areas add up to the box's surface.
    double area = 0.0;
    for (const topo::Face& use : uses(model, shell))
        area += std::abs(face_flux(model, use.id, [](Vec3, Vec3 n) { return n.norm(); }).value());
    // The 2 by 3 by 4 box has two faces each of area 6, 8 and 12, so the sum must be 52.
    EXPECT_NEAR(area, 2 * (6 + 8 + 12), 1e-12);
    // A face without loops has an empty domain.
    const topo::FaceId bare =
        edited_face(model, uses(model, shell)[0].id, [](topo::Model&, topo::record::Face& f) { f.loops.clear(); });
    // With an integrand of 1 the result is the size of the parameter domain, so an exact 0 shows
    // that nothing was integrated. It also shows that a face with no loops is a success, unlike a
    // face with an empty loop, which the next test expects to fail.
    EXPECT_EQ(face_flux(model, bare, [](Vec3, Vec3) { return 1.0; }).value(), 0.0);
}

// Breaks one face in one place per case and checks which error comes back. The cases with two
// defects or a late defect also fix the order of the search.
TEST(FaceFlux, FailsWithTheFirstLookupOrUnboundedLoop) {
    topo::Model model;
    const topo::Shell shell = box_shell(model, {0, 0, 0}, {1, 1, 1});
    const topo::FaceId f = uses(model, shell)[0].id;
    // This reference and the one to the edge below point into the model. Both are last read before
    // push_edge adds to it, so nothing here depends on whether a push moves the records; keep new
    // reads above that push.
    const topo::record::Face& original = **model.face(f);
    const topo::EdgeId dead_edge{999, 0};
    const topo::Curve2Id dead_pcurve{999, 0};
    const topo::SurfaceId dead_surface{999, 0};
    const topo::EdgeId first_edge = original.loops.at(0).coedges.at(0).edge;
    const topo::record::Edge& edge = **model.edge(first_edge);
    // An edge like the first, over an empty range.
    topo::record::Edge empty_edge = edge;
    // The edge keeps its real curve and vertices and only its range shrinks to the single value
    // 0.5. All its ids resolve, so the failure has to come from the integration and not from a
    // lookup.
    empty_edge.geometry = topo::record::EdgeGeometry::Curve{*edge.geometry.curve(), math::Interval::make(0.5, 0.5).value()};
    const topo::EdgeId empty = model.push_edge(empty_edge);

    struct Case {
        const char* name;
        topo::FaceId face;
        FluxError error;
    };
    // Each call pushes a separate edited copy of the same box face, so the cases do not affect one
    // another. The copies are made while the table is being filled, before the first check runs.
    const auto edit = [&](auto change) { return edited_face(model, f, change); };
    using F = topo::record::Face;
    // The dead edge sits on coedge 1 and the dead pcurve on coedge 2, so the search has to get
    // past sound coedges before it meets them.
    const Case cases[] = {
        {"face that does not resolve", topo::FaceId{999, 0}, topo::NotFound{topo::FaceId{999, 0}}},
        {"surface that does not resolve", edit([&](topo::Model&, F& r) { r.surface = dead_surface; }),
         topo::NotFound{dead_surface}},
        {"edge of a coedge that does not resolve",
         edit([&](topo::Model&, F& r) { r.loops[0].coedges[1].edge = dead_edge; }), topo::NotFound{dead_edge}},
        {"pcurve that does not resolve", edit([&](topo::Model&, F& r) { r.loops[0].coedges[2].pcurve = dead_pcurve; }),
         topo::NotFound{dead_pcurve}},
        {"empty loop", edit([&](topo::Model&, F& r) { r.loops.push_back({}); }),
         FluxError::NotIntegrable{topo::FaceId{0, 0}}},
        {"coedge over an empty range", edit([&](topo::Model&, F& r) { r.loops[0].coedges[0].edge = empty; }),
         FluxError::NotIntegrable{topo::FaceId{0, 0}}},
        {"an unbounded loop ends the search before a later dead pcurve",
         edit([&](topo::Model&, F& r) {
             // The empty loop goes in front, which shifts the original loop to index 1, and the
             // dead pcurve is set there. A search that resolved all the ids first would report
             // NotFound; NotIntegrable shows that it goes loop by loop and stops at the first
             // failure.
             r.loops.insert(r.loops.begin(), topo::record::Loop{});
             r.loops[1].coedges[0].pcurve = dead_pcurve;
         }),
         FluxError::NotIntegrable{topo::FaceId{0, 0}}},
    };
    for (const Case& c : cases) {
        FluxError expected = c.error;
        // NotIntegrable names the face it failed on, and that id exists only once the edited copy
        // has been pushed. The expected error therefore takes it from the case's face; NotFound
        // errors are compared as the table gives them.
        if (std::holds_alternative<FluxError::NotIntegrable>(expected.variant())) expected = FluxError::NotIntegrable{c.face};
        const auto got = face_flux(model, c.face, VolumeIntegrand{{0, 0, 0}});
        // This has to be an ASSERT, because reading the error of a result that holds a value is
        // undefined behaviour.
        ASSERT_FALSE(got.has_value()) << c.name;
        EXPECT_EQ(got.error(), expected) << c.name;
    }
}

// Both alternatives print a face as the letter f and its index. A failed lookup keeps its own
// wording when it is carried inside a FluxError.
TEST(FaceFlux, ErrorTexts) {
    EXPECT_EQ(FluxError(FluxError::NotIntegrable{topo::FaceId{3, 0}}).message(),
              "f3 cannot be integrated over: a loop gives no bounded pieces");
    EXPECT_EQ(FluxError(topo::NotFound{topo::FaceId{12, 0}}).message(), "f12 does not resolve in this model");
}

// Turns the cube inside out in two ways, by the flag passed to shell_volume and by reversing each
// face use, and expects the same change of sign from both.
TEST(ShellVolume, SignFollowsTheFaceUsesAndTheShellsSense) {
    topo::Model model;
    const topo::Shell cube = box_shell(model, {0, 0, 0}, {1, 1, 1});
    const topo::Body body = solid_of(model, {cube});
    const BodyFaces c = checker_of(model, body);
    EXPECT_NEAR(c.shell_volume(cube.id, false).value(), 1.0, 1e-14);
    EXPECT_NEAR(c.shell_volume(cube.id, true).value(), -1.0, 1e-14);
    // Every face used the other way round turns the shell inside out.
    std::vector<topo::Face> flipped;
    for (const topo::Face& use : uses(model, cube)) flipped.push_back(use.reversed());
    // The new shell refers to the same six faces as the cube, with no copies, so only the senses
    // of the uses can account for the change of sign.
    const topo::ShellId inside_out = model.push_shell({flipped});
    // The body does not contain this shell. shell_volume works from the id it is given, so a shell
    // need not belong to the body the checker was made for.
    EXPECT_NEAR(checker_of(model, body).shell_volume(inside_out, false).value(), -1.0, 1e-14);
}

TEST(ShellVolume, EmptyAndLooplessFacesAddNothing) {
    topo::Model model;
    const topo::Shell cube = box_shell(model, {0, 0, 0}, {1, 1, 1});
    const topo::FaceId bare =
        edited_face(model, uses(model, cube)[0].id, [](topo::Model&, topo::record::Face& f) { f.loops.clear(); });
    // The loopless face is added to the six faces of the cube, so the volume must stay 1.
    const topo::Shell padded = with_faces(model, cube, {{bare, topo::Orientation::Forward}});
    const topo::ShellId empty = model.push_shell({});
    const BodyFaces c = checker_of(model, solid_of(model, {cube}));
    EXPECT_NEAR(c.shell_volume(padded.id, false).value(), 1.0, 1e-14);
    const std::optional<double> none = c.shell_volume(empty, false);
    // An empty shell gives a volume of zero, not nullopt, which is kept for shells that cannot be
    // measured.
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(*none, 0.0);
    // Negative zero compares equal to 0.0, so the check above would let it through; the sign bit
    // has to be tested on its own.
    EXPECT_FALSE(std::signbit(*none));
}

// A copy of `shell` over new vertices, each the old one moved by `move`; its edges and faces are
// copied onto them, its surfaces and pcurves kept, so every face integral stays the same.
template <class Move>
topo::Shell with_moved_vertices(topo::Model& model, topo::Shell shell, Move move) {
    // The maps lead from old ids to new ones, so an edge shared by two faces, or a vertex shared
    // by several edges, is copied once and stays shared in the new shell.
    std::map<topo::VertexId, topo::VertexId> vertices;
    std::map<topo::EdgeId, topo::EdgeId> edges;
    topo::record::Shell copy = **model.shell(shell.id);
    for (topo::Face& use : copy.faces) {
        topo::record::Face face = **model.face(use.id);
        for (topo::record::Loop& loop : face.loops)
            for (topo::record::Coedge& c : loop.coedges) {
                // try_emplace adds an entry with a default id when the edge is new, and that entry
                // is filled in below once the copy has been pushed. An edge met again through its
                // other face skips straight to the id already stored.
                auto [edge, fresh] = edges.try_emplace(c.edge);
                if (fresh) {
                    topo::record::Edge e = **model.edge(c.edge);
                    // Going through pointers rewrites both ends of the copied edge in place. An
                    // edge that starts and ends at the same vertex gets one new vertex for both
                    // ends.
                    for (topo::VertexId* v : {&e.start, &e.end}) {
                        auto [vertex, new_vertex] = vertices.try_emplace(*v);
                        if (new_vertex) {
                            topo::record::Vertex r = **model.vertex(*v);
                            r.point = move(r.point);
                            vertex->second = model.push_vertex(r);
                        }
                        *v = vertex->second;
                    }
                    // The edge is pushed only after both ends have been replaced, since the model
                    // stores the record as it is at that moment.
                    edge->second = model.push_edge(e);
                }
                c.edge = edge->second;
            }
        // Only the id of the use changes; its orientation is kept, so the copy encloses the same
        // signed volume.
        use.id = model.push_face(std::move(face));
    }
    return {model.push_shell(std::move(copy)), shell.orientation};
}

// Coordinates that are not finite leave the reference point finite: an axis without a finite
// coordinate takes 0, so a closed shell still encloses its volume.
TEST(ShellVolume, VerticesThatAreNotFiniteDoNotSpoilTheVolume) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Vec3 (*move)(Vec3);
    };
    // Only the reference point can differ between the cases. With one NaN corner the other seven
    // still span 0 to 1 on each axis. With all x NaN the reference becomes (0, 0.5, 0.5), and the
    // closed cube still measures 1 about it.
    const Case cases[] = {
        {"one vertex NaN", [](Vec3 p) { return p == Vec3{1, 1, 1} ? Vec3{kNaN, kNaN, kNaN} : p; }},
        {"one vertex at infinity on x", [](Vec3 p) { return p == Vec3{1, 1, 1} ? Vec3{kInf, 1, 1} : p; }},
        {"every x NaN", [](Vec3 p) { return Vec3{kNaN, p.y, p.z}; }},
        {"every y at minus infinity", [](Vec3 p) { return Vec3{p.x, -kInf, p.z}; }},
        {"every coordinate NaN", [](Vec3) { return Vec3{kNaN, kNaN, kNaN}; }},
    };
    topo::Model model;
    const topo::Shell cube = box_shell(model, {0, 0, 0}, {1, 1, 1});
    for (const Case& c : cases) {
        const topo::Shell moved = with_moved_vertices(model, cube, c.move);
        const std::optional<double> volume = checker_of(model, solid_of(model, {moved})).shell_volume(moved.id, false);
        ASSERT_TRUE(volume.has_value()) << c.name;
        EXPECT_NEAR(*volume, 1.0, 1e-14) << c.name;
    }
}

// Puts one defect at a time at each level below the shell. shell_volume answers nullopt for all of
// them and does not tell them apart, unlike face_flux, which returns the error.
TEST(ShellVolume, NoneWhenAnIdBelowTheShellDoesNotResolveOrAFaceCannotBeIntegrated) {
    topo::Model model;
    const topo::Shell cube = box_shell(model, {0, 0, 0}, {1, 1, 1});
    const topo::FaceId first = uses(model, cube)[0].id;
    // The edited face joins the complete cube, so all the other faces can be integrated and
    // nullopt can only come from the added one.
    const auto shell_with = [&](auto change) {
        const topo::FaceId f = edited_face(model, first, change);
        return with_faces(model, cube, {{f, topo::Orientation::Forward}}).id;
    };
    using F = topo::record::Face;
    const topo::VertexId dead_vertex{999, 0};
    const topo::EdgeId first_edge = (*model.face(first))->loops[0].coedges[0].edge;
    topo::record::Edge broken = **model.edge(first_edge);
    broken.end = dead_vertex;
    // This edge itself resolves, and so does its start; only its end vertex is dead. The case thus
    // reaches the vertex lookup, which the volume needs to place its reference point.
    const topo::EdgeId dangling = model.push_edge(broken);
    struct Case {
        const char* name;
        topo::ShellId shell;
    };
    const Case cases[] = {
        {"shell", topo::ShellId{999, 0}},
        {"face", with_faces(model, cube, {{topo::FaceId{999, 0}, topo::Orientation::Forward}}).id},
        {"edge", shell_with([](topo::Model&, F& r) { r.loops[0].coedges[0].edge = topo::EdgeId{999, 0}; })},
        {"vertex", shell_with([&](topo::Model&, F& r) { r.loops[0].coedges[0].edge = dangling; })},
        {"unbounded loop", shell_with([](topo::Model&, F& r) { r.loops.push_back({}); })},
        {"surface", shell_with([](topo::Model&, F& r) { r.surface = topo::SurfaceId{999, 0}; })},
    };
    const BodyFaces c = checker_of(model, solid_of(model, {cube}));
    for (const Case& k : cases) EXPECT_EQ(c.shell_volume(k.shell, false), std::nullopt) << k.name;
}

// Checks that the sense of each shell is combined with that of the body, and that a list of shells
// fails as a whole at its first bad entry.
TEST(ShellVolume, ShellVolumesComposeTheBodysSenseAndStopAtTheFirstFailure) {
    topo::Model model;
    const topo::Shell outer = box_shell(model, {0, 0, 0}, {3, 3, 3});
    const topo::Shell cavity = box_shell(model, {1, 1, 1}, {2, 2, 2}, true);
    for (const topo::Orientation sense : {topo::Orientation::Forward, topo::Orientation::Reversed}) {
        // In a forward body the outer box counts 27 and the cavity -1, which add up to the 26
        // units of material. Reversing the body flips both signs, and the shells returned carry
        // the combined orientation, not the one they were stored with.
        const topo::Body body = solid_of(model, {outer, cavity}, sense);
        const auto got = checker_of(model, body).shell_volumes((*model.body(body.id))->shells).value();
        const double sign = sense == topo::Orientation::Forward ? 1.0 : -1.0;
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].shell, (topo::Shell{outer.id, sense}));
        EXPECT_NEAR(got[0].volume, 27.0 * sign, 1e-12);
        EXPECT_EQ(got[1].shell, (topo::Shell{cavity.id, topo::reversed(sense)}));
        EXPECT_NEAR(got[1].volume, -1.0 * sign, 1e-12);
    }
    const topo::Body body = solid_of(model, {outer});
    // Two ids are dead, so getting 50 back and not 60 shows that the first failure decides. The
    // volume already found for the outer box is not returned.
    const std::vector<topo::Shell> list = {outer, {topo::ShellId{50, 0}}, {topo::ShellId{60, 0}}};
    EXPECT_EQ(checker_of(model, body).shell_volumes(list).error(), (topo::ShellId{50, 0}));
    EXPECT_TRUE(checker_of(model, body).shell_volumes({}).value().empty());
}

// The volume of a shell, as `BodyFaces::shell_volume` defines it: each face's `face_flux` of the
// volume integrand about the centre of the box of the shell's vertices, added or taken away by
// the face's use. The check integrates faces its own way, for less work; the bits must not move.
double volume_by_face_flux(const topo::Model& model, topo::Shell shell) {
    // The box starts inverted, so the first vertex sets both bounds. The shell must have at least
    // one vertex, as the centre would otherwise be infinity minus infinity, which is NaN.
    Vec3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
    for (const topo::Face& use : uses(model, shell))
        for (const topo::record::Loop& loop : (*model.face(use.id))->loops)
            for (const topo::record::Coedge& c : loop.coedges)
                for (const topo::VertexId v : {(*model.edge(c.edge))->start, (*model.edge(c.edge))->end}) {
                    const Vec3 p = (*model.vertex(v))->point;
                    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
                }
    // For the box from (0, 0, 0) to (1, 2, 3) the centre is (0.5, 1, 1.5). The way the halves are
    // written matters: a form that rounds differently could move the reference and with it the
    // last bits of the volume.
    const VolumeIntegrand integrand{{0.5 * lo.x + 0.5 * hi.x, 0.5 * lo.y + 0.5 * hi.y, 0.5 * lo.z + 0.5 * hi.z}};
    double volume = 0.0;
    for (const topo::Face& use : uses(model, shell)) {
        const double flux = face_flux(model, use.id, integrand).value();
        // The terms are added in the order of the shell's face list. Floating-point addition
        // depends on order, so another order could change the last bits. The shell's own
        // orientation is not applied; callers negate the result where they need to.
        volume += use.orientation == topo::Orientation::Forward ? flux : -flux;
    }
    return volume;
}

TEST(ShellVolume, IsTheSumOfTheFaceFluxesBitForBit) {
    topo::Model model;
    std::vector<topo::Face> flipped;
    const topo::Shell tube = cylinder_shell(model, {1, 2, 3}, 0.5, 4);
    for (const topo::Face& use : uses(model, tube)) flipped.push_back(use.reversed());
    struct Case {
        const char* name;
        topo::Shell shell;
    };
    // The sizes are chosen to strain rounding. The thin cylinder encloses less than a millionth of
    // a unit at a distance of about a million, so a small change in how the terms are formed would
    // show in its bits.
    const Case cases[] = {
        {"box", box_shell(model, {0, 0, 0}, {1, 2, 3})},
        {"cylinder", tube},
        {"thin cylinder far out", cylinder_shell(model, {1e6, -3e5, 7}, 1e-3, 0.25)},
        {"wide flat cylinder", cylinder_shell(model, {-2, 0, 0}, 20, 2)},
        {"inside-out cylinder", {model.push_shell({flipped}), topo::Orientation::Forward}},
    };
    for (const Case& c : cases) {
        const double got = checker_of(model, solid_of(model, {c.shell})).shell_volume(c.shell.id, false).value();
        // Comparing the bits as integers is stricter than comparing doubles, since it also tells
        // 0.0 from -0.0.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(volume_by_face_flux(model, c.shell)))
            << c.name << ": " << got;
    }
}

// The same for the faces the sweeps make, of every analytic kind (cones, spheres, tori, elliptic
// and round cylinders, planes with holes, a part turn), as made and turned and moved far from
// the origin, and with each shell used the other way round.
TEST(ShellVolume, IsTheSumOfTheFaceFluxesBitForBitOnEveryAnalyticKind) {
    using norve::testing::circle;
    using norve::testing::polygon;
    using norve::testing::profile;
    using geom::region::ProfileLoop;
    using geom::region::ProfileSegment;
    topo::Model model;
    math::Meter meter;
    const math::Axis y_axis = *math::Axis::make({0, 0, 0}, {0, 1, 0});
    // The arc runs from (0, -1) to (0, 1) and the line returns along the y axis, which is the axis
    // of the turn. The straight side therefore sweeps no face.
    const ProfileLoop half_disc{ProfileLoop::Path{
        {0, -1}, {{ProfileSegment::ArcTo{{0, 1}, {1, 0}}}, {ProfileSegment::LineTo{{0, -1}}}}}};
    const ProfileLoop ellipse{ProfileLoop::Ellipse{{1, 1}, {0.6, 0.3}, 0.2}};
    const math::Frame tilted = *math::Frame::make({0.5, -1, 2}, {1, 2, 2}, {0.3, -1, 0.2});
    struct Made {
        const char* name;
        std::expected<ops::Made, ops::OpError> made;
    };
    std::vector<Made> made;
    // The result is stored unchecked, so a sweep that fails is reported by name in the loop
    // further down.
    const auto turned = [&](const char* name, ProfileLoop loop, double angle) {
        made.push_back({name, ops::sweep::revolve(model, profile(std::move(loop)), y_axis, angle, meter)});
    };
    turned("cone", polygon({{0, 0}, {1, 0}, {0, 2}}), math::kTwoPi);
    // The side at x = 1 is parallel to the axis and sweeps a round bore, while the slanted side
    // sweeps a cone whose radius goes from 3 to 2. One body thus mixes a cylinder, a cone and
    // planes.
    turned("truncated cone", polygon({{1, 0}, {3, 0}, {2, 2}, {1, 2}}), math::kTwoPi);
    turned("ball", half_disc, math::kTwoPi);
    turned("torus", circle({3, 0}, 1), math::kTwoPi);
    // A part turn does not close on itself, so the body also has two flat end faces.
    turned("third of a ring", polygon({{1, 0}, {2, 0}, {2, 3}, {1, 3}}), math::kTwoPi / 3);
    const geom::region::Profile slab = profile(norve::testing::rectangle(3, 2), {ellipse});
    made.push_back({"slab with an elliptic hole", ops::sweep::extrude(model, slab, {0, 0, 1}, 1, meter)});
    // The hole centres lie about 7.07 from the middle, so with radius 1.5 they reach 8.57 and stay
    // inside the disc of radius 10. Neighbouring centres are 10 apart, so the holes do not touch.
    const geom::region::Profile disc =
        profile(circle({0, 0}, 10),
                {circle({5, 5}, 1.5), circle({-5, 5}, 1.5), circle({-5, -5}, 1.5), circle({5, -5}, 1.5)}, tilted);
    made.push_back({"tilted disc with four holes", ops::sweep::extrude(model, disc, tilted.z(), 2, meter)});
    // The first three components have squares that add up to 0.09 + 0.25 + 0.01 = 0.35, so the
    // last one brings the quaternion to unit length.
    const math::Isometry far(platform::Quat{0.3, -0.5, 0.1, std::sqrt(1 - 0.35)}, {3e7, -2e6, 5e5});
    // The count is taken before the loop, which appends to the same vector; testing against the
    // growing size would transform the moved bodies again without end. Access is by index because
    // push_back can move the elements.
    const std::size_t as_made = made.size();
    for (std::size_t i = 0; i < as_made; ++i) {
        ASSERT_TRUE(made[i].made) << made[i].name << ": " << made[i].made.error().message();
        made.push_back({made[i].name, ops::transform(model, made[i].made->body, far, meter)});
        ASSERT_TRUE(made.back().made) << made[i].name << " moved: " << made.back().made.error().message();
    }
    for (std::size_t i = 0; i < made.size(); ++i)
        for (const bool reversed : {false, true}) {
            // Used the other way round, every face's share changes sign, and so the sum.
            const topo::Shell shell = norve::testing::shell_of(model, made[i].made->body);
            const BodyFaces faces = checker_of(model, made[i].made->body);
            const double got = faces.shell_volume(shell.id, reversed).value();
            const double flux = volume_by_face_flux(model, shell);
            // Negating the reference sum is exact: rounding to nearest treats both signs alike, so
            // adding the negated shares gives the negated sum to the last bit.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(reversed ? -flux : flux))
                << made[i].name << (i < as_made ? "" : " moved far") << (reversed ? ", reversed" : "") << ": " << got
                << " against " << (reversed ? -flux : flux);
            // Equal bits would not reveal a sign that both computations share. This checks
            // separately that the sweeps and the transform leave shells that enclose a positive
            // volume.
            EXPECT_GT(reversed ? -got : got, 0.0) << made[i].name;
        }
}

}  // namespace
}  // namespace norve::check
