// tests/ops/boolean/pieces/split_face_regions_test.cpp: the polygons a face's split takes and holds (a
// chorded loop taken again, pieces reading each cycle's polygon only while they read it), the face split
// unseen, and pieces too thin to hold an interior point.
#include "ops/boolean/pieces/split_face.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "check/classify/domain/face_domain.h"
#include "geom/region/discretise.h"
#include "ops/boolean/pieces/arrangement.h"
#include "ops/construct/primitive_box.h"
#include "platform/fault.h"
#include "platform/try.h"
#include "support/ops/expect_ok.h"
#include "support/ops/face_sketch.h"
#include "support/ops/split_face_fixture.h"
#include "topo/walk.h"

namespace norve::ops::boolean::pieces {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::Drawn;
using ops::testing::FaceSketch;
using ops::testing::kForward;
using ops::testing::ok;
using ops::testing::Rectangle;
using ops::testing::SquareWithHole;
using platform::Vec2;

// The regions of a face's arrangement, as `split_face` makes them, with `chorded` loops given.
// The arrangement takes the pcurves kept in `pcurves` for the call and gives them back, so that
// chorded pieces read through the keeper name the pcurves the arrangement's own pieces do.
std::expected<Regions, OpError> regions_with(const FaceSketch& sketch, topo::FaceId face, std::vector<ChordedLoop> chorded,
                                             check::KeptPcurves& pcurves, std::span<const EdgeOnFace> on_face = {}) {
    const topo::record::Face& record = **sketch.model.face(face);
    const geom::Surface& surface = **sketch.model.surface(record.surface);
    Arrangement arrangement(sketch.model, surface, face, check::chord(sketch.model, record, surface, record.tolerance),
                            sketch.model.precision().angular_tolerance);
    arrangement.pcurves = std::move(pcurves);
    struct GiveBack {
        check::KeptPcurves& to;
        check::KeptPcurves& from;
        ~GiveBack() { to = std::move(from); }
    } give_back{pcurves, arrangement.pcurves};
    arrangement.chorded = std::move(chorded);
    NORVE_TRY(arrangement.add_boundary(record, sketch.edges()));
    NORVE_TRY(arrangement.add_sections(on_face));
    NORVE_TRY(arrangement.sorted());
    return arrangement.regions(NORVE_TRY(arrangement.walks()));
}

std::expected<Regions, OpError> regions_of(const FaceSketch& sketch, topo::FaceId face,
                                           std::vector<ChordedLoop> chorded, std::span<const EdgeOnFace> on_face = {}) {
    check::KeptPcurves pcurves;
    return regions_with(sketch, face, std::move(chorded), pcurves, on_face);
}

bool same_bits(const geom::region::Polygon2& a, const geom::region::Polygon2& b) {
    return a.points() == b.points() && a.piece_ends() == b.piece_ends() &&
           std::bit_cast<std::uint64_t>(a.sag()) == std::bit_cast<std::uint64_t>(b.sag());
}

// A cycle that repeats a loop piece for piece takes the loop's polygon chorded before, which has
// the bits chording the cycle gives; a loop differing in any piece's curve, range bits or
// direction is never taken, nor is a loop for cycles that only part of it bounds.
TEST(SplitFace, ACycleRepeatingAChordedLoopTakesItsPolygon) {
    FaceSketch sketch;
    const Drawn rim = sketch.circle(sketch.vertex(Vec2{1, 0}), {0, 0}, 1.0);
    const topo::FaceId face = sketch.face({{{rim, kForward}}});
    const topo::record::Face& record = **sketch.model.face(face);
    const check::FaceOutline outline = check::FaceOutline::of(sketch.model, face, record.tolerance).value();
    ASSERT_EQ(outline.polygons().size(), 1u);
    check::KeptPcurves kept;
    const std::vector<geom::region::Piece> loop =
        check::bounded_pieces(sketch.model, record.loops[0], kept).value().value();
    const Regions plain = ok(regions_of(sketch, face, {}));
    ASSERT_EQ(plain.polygons.size(), 1u);
    ASSERT_GT(plain.polygons[0].points().size(), 1000u);
    // Taking the outline's polygon is chording again.
    EXPECT_TRUE(same_bits(plain.polygons[0], outline.polygons()[0]));
    EXPECT_TRUE(same_bits(ok(regions_with(sketch, face, {{loop, &outline.polygons()[0]}}, kept)).polygons[0], plain.polygons[0]));

    // A marker shows which polygon was taken.
    const geom::region::Polygon2 marker({{0, 0}, {1, 0}, {0, 1}}, {}, 0.0);
    EXPECT_TRUE(same_bits(ok(regions_with(sketch, face, {{loop, &marker}}, kept)).polygons[0], marker));
    const geom::Curve2 other = FaceSketch::circle2({0, 0}, 1.0);
    struct Case {
        const char* name;
        std::function<void(geom::region::Piece&)> change;
    };
    const Case cases[] = {
        {"reversed", [](geom::region::Piece& p) { p.reversed = !p.reversed; }},
        {"start one ulp later", [](geom::region::Piece& p) { p.t0 = std::nextafter(p.t0, 1.0); }},
        {"end one ulp earlier", [](geom::region::Piece& p) { p.t1 = std::nextafter(p.t1, 0.0); }},
        {"another curve of the same shape", [&](geom::region::Piece& p) { p.curve = &other; }},
    };
    for (const Case& c : cases) {
        std::vector<geom::region::Piece> changed = loop;
        c.change(changed[0]);
        const Regions got = ok(regions_with(sketch, face, {{changed, &marker}, {{}, &marker}}, kept));
        EXPECT_TRUE(same_bits(got.polygons[0], plain.polygons[0])) << c.name;
    }
    const std::vector<geom::region::Piece> twice{loop[0], loop[0]};
    EXPECT_TRUE(same_bits(ok(regions_with(sketch, face, {{twice, &marker}}, kept)).polygons[0], plain.polygons[0]));

    // Split across: neither half's cycle repeats the loop.
    sketch.split(rim, std::numbers::pi, VRef::paving(1));
    const EdgeOnFace across = sketch.section(0, VRef::operand((*sketch.model.edge(rim.edge))->start), VRef::paving(1),
                                             {1, 0}, {-1, 0});
    const Regions split = ok(regions_with(sketch, face, {{loop, &marker}}, kept, std::span(&across, 1)));
    const Regions split_plain = ok(regions_of(sketch, face, {}, std::span(&across, 1)));
    ASSERT_EQ(split.polygons.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) EXPECT_TRUE(same_bits(split.polygons[k], split_plain.polygons[k])) << k;

    // Through `split_face`, the outline changes nothing.
    EXPECT_EQ(ok(split_face(sketch.model, sketch.model.precision(), face, sketch.edges(), std::span(&across, 1),
                            &outline)),
              ok(split_face(sketch.model, sketch.model.precision(), face, sketch.edges(), std::span(&across, 1))));
}

// The pieces of a face's arrangement made both ways: by `pieces` alone, which holds each cycle's
// polygon only while it reads it, and from every polygon `regions` chords at once.
std::pair<std::vector<FacePiece>, std::vector<FacePiece>> pieces_both_ways(const FaceSketch& sketch, topo::FaceId face,
                                                                           std::span<const EdgeOnFace> on_face) {
    const topo::record::Face& record = **sketch.model.face(face);
    const geom::Surface& surface = **sketch.model.surface(record.surface);
    Arrangement arrangement(sketch.model, surface, face, check::chord(sketch.model, record, surface, record.tolerance),
                            sketch.model.precision().angular_tolerance);
    EXPECT_TRUE(arrangement.add_boundary(record, sketch.edges()));
    EXPECT_TRUE(arrangement.add_sections(on_face));
    EXPECT_TRUE(arrangement.sorted());
    const Walks walks = ok(arrangement.walks());
    return {ok(arrangement.pieces(walks)), ok(arrangement.pieces(walks, ok(arrangement.regions(walks))))};
}

// A 10 × 10 square with a hole of radius 1 in its middle, cut by a ring of radius 3 around the
// hole (a region of thousands of chord points with a hole placed in it), three small discs
// (regions let go once boxed, their points taken alone) and a disc nested in one of them: the
// pieces and their points are the same bits either way.
TEST(SplitFace, PiecesHoldingPolygonsOnlyWhileReadAreThoseOfAllTheRegions) {
    SquareWithHole s(10.0, {5, 5}, 1.0);
    struct Ring {
        Vec2 centre;
        double radius;
    };
    const Ring rings[] = {{{5, 5}, 3.0}, {{1.5, 1.5}, 0.5}, {{8.5, 1.5}, 0.5}, {{1.5, 8.5}, 1.0}, {{1.5, 8.5}, 0.25}};
    std::vector<EdgeOnFace> on_face;
    for (std::size_t k = 0; k < std::size(rings); ++k)
        on_face.push_back(s.sketch.section(k, VRef::paving(k), VRef::paving(k),
                                           FaceSketch::circle2(rings[k].centre, rings[k].radius), 0.0, math::kTwoPi));
    for (std::size_t count = 1; count <= on_face.size(); ++count) {
        const auto [streamed, all] = pieces_both_ways(s.sketch, s.face, std::span(on_face).first(count));
        ASSERT_EQ(streamed.size(), count + 1) << count;
        EXPECT_EQ(streamed, all) << count;
        for (std::size_t k = 0; k < streamed.size(); ++k) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(streamed[k].uv.x), std::bit_cast<std::uint64_t>(all[k].uv.x));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(streamed[k].uv.y), std::bit_cast<std::uint64_t>(all[k].uv.y));
        }
    }
}

TEST(SplitFace, AnUnseenFaceOfOneCycleIsItsOnePieceWithoutAPoint) {
    // One cycle turning once: the piece `split_face` makes, with no point. Any other arrangement
    // (a hole, a section across) is the full split, points and all.
    struct Case {
        const char* name;
        std::function<std::pair<SplitFace, SplitFace>()> run;  // split whole, then unseen
        bool pointless;
    };
    const auto both = [](const FaceSketch& sketch, topo::FaceId face, std::span<const EdgeOnFace> on_face = {}) {
        return std::pair{ok(split_face(sketch.model, sketch.model.precision(), face, sketch.edges(), on_face)),
                         ok(split_face_unseen(sketch.model, sketch.model.precision(), face, sketch.edges(), on_face))};
    };
    const Case cases[] = {
        {"a rectangle", [&] {
             const Rectangle r;
             return both(r.sketch, r.face);
         },
         true},
        {"a disc", [&] {
             FaceSketch sketch;
             const Drawn rim = sketch.circle(sketch.vertex(Vec2{1, 0}), {0, 0}, 1.0);
             return both(sketch, sketch.face({{{rim, kForward}}}));
         },
         true},
        {"a rectangle whose edge is cut in two", [&] {
             Rectangle r;
             r.sketch.split(r.e0, 1.0, VRef::paving(0));
             return both(r.sketch, r.face);
         },
         true},
        {"a square with a hole", [&] {
             const SquareWithHole s;
             return both(s.sketch, s.face);
         },
         false},
        {"a rectangle cut across", [&] {
             Rectangle r;
             r.sketch.split(r.e0, 1.0, VRef::paving(0));
             r.sketch.split(r.e2, 1.0, VRef::paving(1));
             const EdgeOnFace across = r.sketch.section(0, VRef::paving(0), VRef::paving(1), {1, 0}, {1, 1});
             return both(r.sketch, r.face, std::span(&across, 1));
         },
         false},
    };
    for (const Case& c : cases) {
        const auto [whole, unseen] = c.run();
        EXPECT_EQ(unseen.intact, whole.intact) << c.name;
        ASSERT_EQ(unseen.pieces.size(), whole.pieces.size()) << c.name;
        if (!c.pointless) {
            EXPECT_EQ(unseen, whole) << c.name;
            continue;
        }
        ASSERT_EQ(whole.pieces.size(), 1u) << c.name;
        EXPECT_EQ(unseen.pieces[0].loops, whole.pieces[0].loops) << c.name;
        EXPECT_EQ(unseen.pieces[0].uv, Vec2{}) << c.name;
        EXPECT_NE(whole.pieces[0].uv, Vec2{}) << c.name;
    }
}

TEST(SplitFace, APieceThinnerThanItsChordsHasNoInteriorPoint) {
    // An ellipse 2 × 0.002 at a face tolerance of 0.01: its chords' sag bound (the major radius
    // times step² / 8) is about 0.01, wider than the ellipse is thick.
    FaceSketch sketch;
    const Drawn rim = sketch.edge(sketch.vertex(Vec2{1, 0}), sketch.vertex(Vec2{1, 0}),
                                  geom::Curve2(geom::Ellipse2{math::Frame2::identity(), 1.0, 1e-3}), 0.0, math::kTwoPi);
    const topo::FaceId face = sketch.face({{{rim, kForward}}}, 0.01);
    const auto split = split_face(sketch.model, sketch.model.precision(), face, sketch.edges(), {});
    ASSERT_FALSE(split);
    EXPECT_EQ(split.error().message(), "kernel bug: the face arrangement is not a subdivision: a piece of " +
                                           face.text() + " holds no interior point at its clearance");
    // The same ellipse at the usual tolerance has its interior point.
    const topo::FaceId fine = sketch.face({{{rim, kForward}}});
    const SplitFace whole = ok(split_face(sketch.model, sketch.model.precision(), fine, sketch.edges(), {}));
    ASSERT_EQ(whole.pieces.size(), 1u);
    EXPECT_LT(std::abs(whole.pieces[0].uv.y), 1e-3);
}

TEST(SplitFace, APieceIsThinWhereTheCheckerTakesItsLoopAsOfNoArea) {
    // A strip 2 long and `height` high: of no area for the checker (its area no more than half
    // its perimeter times the parametric tolerance, 1e-7) below about 1e-7, whatever the face's
    // tolerance. At a face tolerance of 1e-9 the strip holds points clear of its sides by its
    // clearance, which must not spare it the measure.
    struct Case {
        double height, tolerance;
        bool thin;
    };
    for (const Case c : {Case{5e-8, 1e-7, true}, Case{5e-8, 1e-9, true}, Case{3e-7, 1e-7, false},
                         Case{3e-7, 1e-9, false}}) {
        FaceSketch sketch;
        const Vec2 a{0, 0}, b{2, 0}, cc{2, c.height}, d{0, c.height};
        const auto va = sketch.vertex(a), vb = sketch.vertex(b), vc = sketch.vertex(cc), vd = sketch.vertex(d);
        const Drawn e0 = sketch.segment(va, vb, a, b), e1 = sketch.segment(vb, vc, b, cc);
        const Drawn e2 = sketch.segment(vc, vd, cc, d), e3 = sketch.segment(vd, va, d, a);
        const topo::FaceId face =
            sketch.face({{{e0, kForward}, {e1, kForward}, {e2, kForward}, {e3, kForward}}}, c.tolerance);
        const SplitFace split = ok(split_face(sketch.model, sketch.model.precision(), face, sketch.edges(), {}));
        ASSERT_EQ(split.pieces.size(), 1u) << c.height << ", " << c.tolerance;
        const std::vector<topo::Shape>& thin = split.pieces[0].thin;
        EXPECT_EQ(!thin.empty(), c.thin) << c.height << ", " << c.tolerance;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::pieces
