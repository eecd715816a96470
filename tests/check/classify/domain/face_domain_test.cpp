/*
 * Builds small trimmed faces on a plane, a cylinder and a torus through the `Faces` fixture and
 * checks how a FaceDomain places uv points against them. A domain is made from a model, a face id
 * and a tolerance; its loops are chorded into polygons, and queries answer Inside, On or Outside
 * together with the period shift under which the point was placed. The same answers are then asked
 * of domains without a side index, domains moved to a later model and domains whose polygons were
 * let go, mostly by exact comparison. The last tests cover unusable loops, curved outlines, boxes
 * and ids that do not resolve.
 */
#include "check/classify/domain/face_domain.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "platform/ieee.h"
#include "math/periodic.h"
#include "support/check/face_domain_fixture.h"
#include "support/geom/band_lists.h"
#include "support/numbers.h"

namespace norve::check {
namespace NORVE_TEST_NAMESPACE {

using namespace face_domain_names;

// The simplest face, with values that can be worked out by hand: the boxes, the counts, and both
// point queries at the sides and near them.
TEST(FaceDomain, UnitSquareOnAPlane) {
    Faces f;
    // The rectangle takes its u range first and then its v range. The face's own tolerance, 1e-6,
    // is separate from the domain's 1e-3: the first widens the 3D bounds, the second sets the
    // width of the On band.
    const topo::FaceId id = f.face(kPlane, {f.rectangle(kPlane, 0, 1, 0, 1)}, 1e-6);
    const double tol = 1e-3;
    const FaceDomain d = FaceDomain::of(f.model, id, tol).value();
    ASSERT_EQ(d.polygons().size(), 1u);
    // The points run counter-clockwise from the low corner, and the closing corner is not
    // repeated: four sides give four points.
    EXPECT_EQ(d.polygons()[0].points(), (std::vector<Vec2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_EQ(d.uv_box(), (geom::ParamBox{{0, 1}, {0, 1}}));
    ASSERT_TRUE(d.bounds());
    // The plane's box over the uv box, with the edges' boxes (each grown by 1e-7), grown by 1e-6.
    const double g = 1e-7 + 1e-6;
    // On the low side the box reaches 0 - 1.1e-6: the edge's tolerance and the face's tolerance
    // add up. The flat z extent grows by the same amount.
    EXPECT_DOUBLE_EQ(d.bounds()->min.x, -g);
    EXPECT_DOUBLE_EQ(d.bounds()->max.y, 1 + g);
    EXPECT_DOUBLE_EQ(d.bounds()->min.z, -g);
    EXPECT_EQ(d.edges().size(), 4u);
    EXPECT_EQ(d.face(), id);
    EXPECT_EQ(d.tolerance(), tol);
    EXPECT_EQ(d.index().sides().size(), 4u);

    struct Case {
        Vec2 uv;
        ShiftedSide side;
        bool winds;
    };
    // side() has a band of width tol around the outline, while winds_around() ignores the band and
    // looks at the exact polygon. So 1 + tol/2 and 1 - tol/2 are both On, but only the second is
    // wound around. For points exactly on a side the low side u = 0 counts as in and the high side
    // u = 1 as out.
    const Case cases[] = {
        {{0.5, 0.5}, {DomainSide::Inside, {0, 0}}, true},
        {{2, 2}, {DomainSide::Outside, {0, 0}}, false},
        {{1, 0.5}, {DomainSide::On, {0, 0}}, false},  // exactly on the side: the half-open rule
        {{0, 0.5}, {DomainSide::On, {0, 0}}, true},
        {{1 + tol / 2, 0.5}, {DomainSide::On, {0, 0}}, false},
        {{1 - tol / 2, 0.5}, {DomainSide::On, {0, 0}}, true},
        {{1 + 2 * tol, 0.5}, {DomainSide::Outside, {0, 0}}, false},
        {{1 - 2 * tol, 0.5}, {DomainSide::Inside, {0, 0}}, true},
        {{0.5 + kTwoPi, 0.5}, {DomainSide::Outside, {0, 0}}, false},  // no periods on a plane
    };
    for (const Case& c : cases) {
        // The shift is compared along with the side, so a plane must report a zero shift in every
        // row.
        EXPECT_EQ(d.side(c.uv), c.side) << c.uv.x << ", " << c.uv.y;
        EXPECT_EQ(d.winds_around(c.uv), c.winds) << c.uv.x << ", " << c.uv.y;
    }
}

// An outer loop and a hole in it: the windings of the two loops add up, so the middle of the hole
// has 1 - 1 = 0 and is Outside.
TEST(FaceDomain, HoleIsOutside) {
    Faces f;
    // The last argument, true, makes the rectangle a hole, which runs the other way round from an
    // outer loop.
    const topo::FaceId id =
        f.face(kPlane, {f.rectangle(kPlane, 0, 4, 0, 4), f.rectangle(kPlane, 1, 3, 1, 3, true)});
    const FaceDomain d = FaceDomain::of(f.model, id, 1e-3).value();
    ASSERT_EQ(d.polygons().size(), 2u);
    // The negative area shows that the hole kept its clockwise order through chording. Without it
    // the middle of the hole would wind twice and not count as outside.
    EXPECT_LT(d.polygons()[1].signed_area(), 0.0);
    EXPECT_EQ(d.side({2, 2}).side, DomainSide::Outside);
    EXPECT_EQ(d.side({0.5, 2}).side, DomainSide::Inside);
    // The side of a hole has an On band just as the outer loop does: u = 3 is the hole's high
    // side.
    EXPECT_EQ(d.side({3, 2}).side, DomainSide::On);
    EXPECT_EQ(d.edges().size(), 8u);
    EXPECT_EQ(d.uv_box(), (geom::ParamBox{{0, 4}, {0, 4}}));
}

// On a periodic surface the point is also tried one period away in each periodic direction, and
// the shift in the answer is what was added to the point. On the cylinder only u is periodic; on
// the torus both are, which makes 3 x 3 = 9 probes.
TEST(FaceDomain, PeriodShiftsInTheirFixedOrder) {
    Faces f;
    const FaceDomain cylinder =
        FaceDomain::of(f.model, f.face(kCylinder, {f.rectangle(kCylinder, 1, 2, 0, 1)}), 1e-7).value();
    const FaceDomain torus =
        FaceDomain::of(f.model, f.face(kTorus, {f.rectangle(kTorus, 1, 2, 1, 2)}), 1e-7).value();
    // Wider than a period in u, so a copy shifted by 2π lies well inside.
    const FaceDomain wide =
        FaceDomain::of(f.model, f.face(kCylinder, {f.rectangle(kCylinder, 0, 8, 0, 1)}), 1e-3).value();
    struct Case {
        const char* name;
        const FaceDomain* domain;
        Vec2 uv;
        ShiftedSide side;
    };
    // A probe moves by one period at most: 1.5 + 4π comes down only to 1.5 + 2π, still outside [1,
    // 2]. The wide face shows which probe wins. The point 8.0001 is On unshifted, but 8.0001 - 2π
    // = 1.717 is Inside, and Inside beats an earlier On. With v = 1.0001 the shifted point is also
    // no better than On, so the first On stays, with its zero shift.
    const Case cases[] = {
        {"cylinder, one period beyond", &cylinder, {1.5 + kTwoPi, 0.5}, {DomainSide::Inside, {-kTwoPi, 0}}},
        {"cylinder, one period below", &cylinder, {1.5 - kTwoPi, 0.5}, {DomainSide::Inside, {kTwoPi, 0}}},
        {"cylinder, two periods beyond", &cylinder, {1.5 + 2 * kTwoPi, 0.5}, {DomainSide::Outside, {0, 0}}},
        {"cylinder, no period in v", &cylinder, {1.5, 0.5 + kTwoPi}, {DomainSide::Outside, {0, 0}}},
        {"cylinder, on a shifted copy", &cylinder, {2 + kTwoPi, 0.5}, {DomainSide::On, {-kTwoPi, 0}}},
        {"torus, v beyond", &torus, {1.5, 1.5 + kTwoPi}, {DomainSide::Inside, {0, -kTwoPi}}},
        {"torus, v below", &torus, {1.5, 1.5 - kTwoPi}, {DomainSide::Inside, {0, kTwoPi}}},
        {"torus, u beyond", &torus, {1.5 + kTwoPi, 1.5}, {DomainSide::Inside, {-kTwoPi, 0}}},
        {"torus, u below and v beyond", &torus, {1.5 - kTwoPi, 1.5 + kTwoPi}, {DomainSide::Inside, {kTwoPi, -kTwoPi}}},
        {"torus, both beyond: the ninth probe", &torus, {1.5 + kTwoPi, 1.5 + kTwoPi},
         {DomainSide::Inside, {-kTwoPi, -kTwoPi}}},
        {"in the band of one copy, inside another", &wide, {8 + 1e-4, 0.5}, {DomainSide::Inside, {-kTwoPi, 0}}},
        {"in the band of the first copy only", &wide, {8 + 1e-4, 1 + 1e-4}, {DomainSide::On, {0, 0}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.domain->side(c.uv), c.side) << c.name;
        // winds_around() tries the shifts too, or the shifted Inside rows would fail. The On rows
        // expect false: one lies on a high side, which is excluded, the other just above the
        // polygon.
        EXPECT_EQ(c.domain->winds_around(c.uv), c.side.side == DomainSide::Inside) << c.name;
    }
}

// Without the index, a point is placed by the polygons near it alone, with the index's answer:
// on a grid through the loops' sides and corners, and at the band's edge on either side of it,
// over a plane with a grid of holes (two of them overlapping, so the winding reaches -1 there,
// and one of many sides),
// a cylinder's face wider than its period and a torus's face, whose shifted copies are probed.
TEST(FaceDomain, SideByPolygonsAnswersAsTheIndexDoes) {
    Faces f;
    std::vector<Loop> plate{f.rectangle(kPlane, 0, 10, 0, 10)};
    // Unit holes at 1..2, 3..4, 5..6 and 7..8 in both directions. The cell at u 7..8, v 1..2 is
    // left out, because the round hole below reaches down to u = 7.75.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (i < 3 || j > 0) plate.push_back(f.rectangle(kPlane, 1 + 2 * i, 2 + 2 * i, 1 + 2 * j, 2 + 2 * j, true));
    // This hole overlaps the one over 1..2 in the square from 1.5 to 2 both ways, where the
    // winding is 1 - 1 - 1 = -1.
    plate.push_back(f.rectangle(kPlane, 1.5, 2.5, 1.5, 2.5, true));
    // A hole of many sides, which gets an index of its own.
    std::vector<Vec2> round;
    // 48 corners, one each 7.5 degrees, on a circle of radius 0.75 about (8.5, 1.5).
    for (int k = 0; k < 48; ++k) round.push_back(Vec2{8.5, 1.5} + 0.75 * Vec2{std::cos(k * kPi / 24), std::sin(k * kPi / 24)});
    plate.push_back(f.polygon(kPlane, round, true));
    struct Face {
        const char* name;
        topo::FaceId id;
        double tolerance;
    };
    const Face faces[] = {
        {"plate", f.face(kPlane, std::move(plate)), 1e-3},
        {"wide cylinder face", f.face(kCylinder, {f.rectangle(kCylinder, 0, 8, 0, 1)}), 1e-3},
        {"torus face", f.face(kTorus, {f.rectangle(kTorus, 1, 2, 1, 2)}), 1e-7},
    };
    std::size_t inside = 0, on = 0, outside = 0;
    for (const Face& face : faces) {
        // Two domains of the same face are needed: side() on the one goes through its index, while
        // the other must still be without an index after all its queries, which is checked after
        // the loops.
        const FaceDomain unindexed = FaceDomain::of(f.model, face.id, face.tolerance).value();
        const FaceDomain indexed = FaceDomain::of(f.model, face.id, face.tolerance).value();
        const geom::ParamBox box = *indexed.uv_box();
        // The grid starts one unit outside the box and ends one unit beyond it. Quarter steps are
        // exact in binary, so on the plate the grid meets sides and corners at 1, 1.5, 2 and so on
        // without rounding.
        for (double u = box.u.lo - 1; u <= box.u.hi + 1; u += 0.25)
            for (double v = box.v.lo - 1; v <= box.v.hi + 1; v += 0.25)
                for (const double du : {0.0, 1.0, -1.0})
                    for (const double scale : {1.0, 1.0 - 1e-9, 1.0 + 1e-9, 2.0}) {
                        // From a grid point on a side, the step in u is one band width, a
                        // billionth less, a billionth more, or two widths. That puts points right
                        // at the limit between On and the other answers, where two ways of
                        // measuring would first disagree. The smaller band v half as far the other
                        // way keeps the step from following an axis.
                        const double band = bands(indexed.surface(), {u, v}, face.tolerance).smaller();
                        const Vec2 uv{u + du * scale * band, v - du * scale * band / 2};
                        const ShiftedSide want = indexed.side(uv);
                        EXPECT_EQ(unindexed.side_by_polygons(uv), want) << face.name << " at " << uv.x << ", " << uv.y;
                        (want.side == DomainSide::Inside ? inside : want.side == DomainSide::On ? on : outside) += 1;
                    }
        EXPECT_FALSE(unindexed.indexed()) << face.name;
    }
    // The counts make sure that all three answers really occurred; agreement on points that are
    // all outside would prove little.
    EXPECT_GT(inside, 100u);
    EXPECT_GT(on, 100u);
    EXPECT_GT(outside, 100u);
}

// A domain read against a later state of its model answers as before, with that model's
// surface, without chording or indexing again; a model without the face refuses it.
TEST(FaceDomain, ReboundToALaterModelKeepsItsAnswers) {
    // Declared outside the inner block so that they outlive the fixture and its model.
    std::optional<topo::Model> later;
    std::optional<FaceDomain> made;
    topo::FaceId id;
    {
        Faces f;
        id = f.face(kCylinder, {f.rectangle(kCylinder, 0, 8, 0, 1)});
        made = FaceDomain::of(f.model, id, 1e-3).value();
        later = f.model.clone();  // the model the domain was made on goes with `f`
    }
    // These additions make the later model differ from the clone, while the face's id still
    // resolves in it.
    later->add_curve2(*geom::Line2::make({0, 0}, {1, 0}));
    later->add_surface(kPlane);
    // Copied before `*made` is moved from; it is the reference for what the rebound domain must
    // keep.
    const FaceDomain kept = *made;
    const FaceDomain rebound = std::move(*made).rebound(*later).value();
    // The expected surface is looked up through the face's record in the later model, not taken
    // from the old domain.
    EXPECT_EQ(rebound.surface(), **later->surface((*later->face(id))->surface));
    EXPECT_EQ(rebound.face(), id);
    EXPECT_EQ(rebound.tolerance(), 1e-3);
    ASSERT_EQ(rebound.polygons().size(), 1u);
    EXPECT_EQ(rebound.polygons()[0].points(), kept.polygons()[0].points());
    // The sides and the band lists are compared entry by entry, so an index with the same answers
    // but another layout would fail.
    EXPECT_EQ(rebound.index().sides(), kept.index().sides());
    EXPECT_EQ(geom::testing::band_lists(rebound.index()), geom::testing::band_lists(kept.index()));
    EXPECT_EQ(rebound.edges(), kept.edges());
    EXPECT_EQ(rebound.uv_box(), kept.uv_box());
    // In turn: inside directly; in the band but inside after -2π; On; inside after +2π, since -3 +
    // 2π = 3.28; and outside because v = 2 is beyond the face.
    for (const Vec2 uv : {Vec2{4, 0.5}, Vec2{8 + 1e-4, 0.5}, Vec2{8 + 1e-4, 1 + 1e-4}, Vec2{-3, 0.5}, Vec2{4, 2}}) {
        EXPECT_EQ(rebound.side(uv), kept.side(uv)) << uv.x << ", " << uv.y;
        EXPECT_EQ(rebound.winds_around(uv), kept.winds_around(uv)) << uv.x << ", " << uv.y;
    }
    // rebound() takes a domain it may consume, so a temporary copy is handed over and `kept` stays
    // whole. The empty model has no face with this id, and the result holds no value.
    EXPECT_FALSE(FaceDomain(kept).rebound(topo::Model()));
}

// A domain whose outline lets its polygons go answers as one that kept them: its polygons are
// chorded again from its model, the same bits, on the first ask, by any copy (they share them),
// also after it is rebound to a later model when the one it was made on is gone. Once its side
// index is built a domain lets nothing go.
TEST(FaceDomain, PolygonsLetGoAreChordedAgainTheSame) {
    // Compares `a`, the domain under test, with `b`, one that kept its polygons. Asking `a` for
    // its polygons comes first, so that a domain which let them go chords them here.
    const auto same = [](const FaceDomain& a, const FaceDomain& b, const std::string& name) {
        // An ASSERT leaves only this lambda. It is needed because the loop below indexes both
        // lists with the same k.
        ASSERT_EQ(a.polygons().size(), b.polygons().size()) << name;
        for (std::size_t k = 0; k < a.polygons().size(); ++k) {
            EXPECT_EQ(a.polygons()[k].points(), b.polygons()[k].points()) << name << " " << k;
            EXPECT_EQ(a.polygons()[k].piece_ends(), b.polygons()[k].piece_ends()) << name << " " << k;
            // Comparing the bits is stricter than ==, which would take -0 and +0 for the same sag.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(a.polygons()[k].sag()),
                      std::bit_cast<std::uint64_t>(b.polygons()[k].sag()))
                << name << " " << k;
        }
        EXPECT_EQ(a.uv_box(), b.uv_box()) << name;
        EXPECT_EQ(a.bounds(), b.bounds()) << name;
        // The boxes stay those of the points, let go or not.
        ASSERT_EQ(a.outline().polygon_boxes().size(), a.polygons().size()) << name;
        for (std::size_t k = 0; k < a.polygons().size(); ++k) {
            const geom::region::PointsBox box = geom::region::points_box(a.polygons()[k].points());
            EXPECT_EQ(a.outline().polygon_boxes()[k].lo, box.lo) << name << " " << k;
            EXPECT_EQ(a.outline().polygon_boxes()[k].hi, box.hi) << name << " " << k;
            EXPECT_EQ(a.outline().polygon_boxes()[k].finite, box.finite) << name << " " << k;
        }
        // The points suit all three faces at once. (2, 2) is in the plane's hole but at a corner
        // of the torus's loop, and (8, 2) is outside the plane's face but on the torus's side v =
        // 2 after -2π, at u = 1.717.
        for (const Vec2 uv : {Vec2{2, 2}, Vec2{0.5, 2}, Vec2{3, 2}, Vec2{1.5, 1.5}, Vec2{1.5 + kTwoPi, 0.5}, Vec2{8, 2}})
            EXPECT_EQ(a.side(uv), b.side(uv)) << name << " at " << uv.x << ", " << uv.y;
    };
    std::optional<topo::Model> later;
    // `kept` holds the references. `released` holds domains that are asked for nothing until their
    // first model is gone.
    std::vector<std::pair<std::string, FaceDomain>> kept, released;
    {
        Faces f;
        struct Case {
            std::string name;
            topo::FaceId face;
            double tolerance;
        };
        const Case cases[] = {
            {"a plane with a hole", f.face(kPlane, {f.rectangle(kPlane, 0, 4, 0, 4), f.rectangle(kPlane, 1, 3, 1, 3, true)}),
             1e-3},
            {"a torus", f.face(kTorus, {f.rectangle(kTorus, 1, 2, 1, 2)}), 1e-7},
            {"a cylinder wider than its period", f.face(kCylinder, {f.rectangle(kCylinder, 0, 8, 0, 1)}), 1e-3},
        };
        for (const Case& c : cases) {
            kept.emplace_back(c.name, FaceDomain::of(f.model, c.face, c.tolerance).value());
            FaceDomain let_go = FaceDomain::of(f.model, c.face, c.tolerance).value();
            let_go.release_polygons(f.model);
            // The copy is taken while the polygons are let go and is asked first. `let_go` is
            // compared after it and then sees what the copy's ask brought back.
            const FaceDomain copy = let_go;
            same(copy, kept.back().second, c.name + ", a copy");
            same(let_go, kept.back().second, c.name);
            // A separate domain, not `let_go`, whose polygons have already been asked for again.
            // This one must do its first chording after the rebind, from the later model.
            FaceDomain again = FaceDomain::of(f.model, c.face, c.tolerance).value();
            released.emplace_back(c.name, std::move(again));
            released.back().second.release_polygons(f.model);
        }
        later = f.model.clone();  // the model the domains were made on goes with `f`
    }
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const FaceDomain rebound = std::move(released[k].second).rebound(*later).value();
        same(rebound, kept[k].second, kept[k].first + ", rebound");
        // `kept` has answered side() in the comparisons above, so this copy already has its index.
        // The release below must therefore leave its polygons in place.
        FaceDomain indexed = kept[k].second;
        ASSERT_TRUE(indexed.indexed());
        indexed.release_polygons(*later);
        same(indexed, kept[k].second, kept[k].first + ", indexed first");
    }
}

// A loop with an edge range that has no length or no finite end gives no polygon, and the face is
// still accepted: of() returns a domain, not an error.
TEST(FaceDomain, LoopsWithUnusablePiecesAreSkipped) {
    Faces f;
    Loop empty_range = f.rectangle(kPlane, 0, 1, 0, 1);
    // The new edge keeps the curve and vertices of the old one; only its range is changed, here to
    // [0.5, 0.5], which has no length.
    const topo::record::Edge first = **f.model.edge(empty_range.coedges[0].edge);
    empty_range.coedges[0].edge = f.model.push_edge(
        {EdgeGeometry::Curve{*first.geometry.curve(), range(0.5, 0.5)}, first.start, first.end, 1e-7});
    Loop unbounded = f.rectangle(kPlane, 0, 1, 0, 1);
    const topo::record::Edge second = **f.model.edge(unbounded.coedges[1].edge);
    // The range [0, ∞) has no end at which a last sample could be taken.
    unbounded.coedges[1].edge = f.model.push_edge(
        {EdgeGeometry::Curve{*second.geometry.curve(), range(0, kInf)}, second.start, second.end, 1e-7});
    // No loop at all, each kind of unusable loop alone, and a loop without coedges beside an
    // unusable one. Each must act as a face with no region: no boxes, and every point Outside with
    // a zero shift.
    for (const auto& loops : {std::vector<Loop>{}, std::vector<Loop>{empty_range}, std::vector<Loop>{unbounded},
                              std::vector<Loop>{Loop{}, empty_range}}) {
        const FaceDomain d = FaceDomain::of(f.model, f.face(kCylinder, loops), 1e-3).value();
        EXPECT_TRUE(d.polygons().empty());
        EXPECT_FALSE(d.uv_box());
        EXPECT_FALSE(d.bounds());
        EXPECT_EQ(d.side({0.5, 0.5}), (ShiftedSide{DomainSide::Outside, {0, 0}}));
        EXPECT_FALSE(d.winds_around({0.5, 0.5}));
    }
    // A usable loop beside an unusable one still gives its polygon.
    const FaceDomain d = FaceDomain::of(f.model, f.face(kPlane, {empty_range, f.rectangle(kPlane, 0, 1, 0, 1)}), 1e-3).value();
    // Two loops but one polygon, so a polygon's position in the list need not be its loop's
    // position in the face.
    EXPECT_EQ(d.polygons().size(), 1u);
    // The edges of the skipped loop are still listed: 4 + 4.
    EXPECT_EQ(d.edges().size(), 8u);
}

// Checks the sampling of a curved outline against numbers worked out for a unit circle, then what
// one edge without a finite box does to the face's bounds.
TEST(FaceDomain, CurvedPcurvesAndAnUnboundedEdge) {
    Faces f;
    // A disc of radius 1 on the plane bounded by one closed circular edge over [π, 3π].
    const topo::VertexId v = f.vertex({-1, 0, 0});
    const topo::CurveId circle = f.model.add_curve(geom::Circle{math::Frame::world(), 1.0});
    // A closed edge: it starts and ends at the same vertex, at (-1, 0, 0), which is the circle's
    // point at π.
    const topo::EdgeId e = f.model.push_edge({EdgeGeometry::Curve{circle, range(kPi, 3 * kPi)}, v, v, 1e-7});
    const topo::Curve2Id p = f.model.add_curve2(geom::Circle2{math::Frame2::identity(), 1.0});
    const FaceDomain disc =
        FaceDomain::of(f.model, f.face(kPlane, {Loop{{{e, topo::Orientation::Forward, p}}}}), 1e-3).value();
    ASSERT_EQ(disc.polygons().size(), 1u);
    const double sag = disc.polygons()[0].sag();
    EXPECT_GT(sag, 0.0);
    EXPECT_LE(sag, 1e-3);
    // With n chords on a unit circle the sag is 1 - cos(π/n). For n = 70 that is 1.007e-3, over
    // the tolerance; for n = 71 it is 0.979e-3. So 71 is the smallest count that fits.
    EXPECT_EQ(disc.polygons()[0].points().size(), 71u);
    // The samples start at the edge's own start, angle π.
    EXPECT_EQ(disc.polygons()[0].points().front(), (Vec2{-1, std::sin(kPi)}));
    // Starts inverted so that the first point sets all four ends. Each point is widened by the sag
    // because the arc bulges out past its chords by up to that much.
    geom::ParamBox box{{kInf, -kInf}, {kInf, -kInf}};
    for (const Vec2 q : disc.polygons()[0].points()) {
        box.u = {std::min(box.u.lo, q.x - sag), std::max(box.u.hi, q.x + sag)};
        box.v = {std::min(box.v.lo, q.y - sag), std::max(box.v.hi, q.y + sag)};
    }
    EXPECT_EQ(disc.uv_box(), box);
    // The first sample lies exactly at u = -1. Opposite it no sample falls on u = 1, since 71 is
    // odd, so the high end stays below 1 + sag.
    EXPECT_EQ(box.u.lo, -1 - sag);
    EXPECT_LT(box.u.hi, 1 + sag);
    // The plane's box over the uv box, united with the circle's exact box grown by the edge's
    // tolerance, grown by the face's.
    ASSERT_TRUE(disc.bounds());
    EXPECT_DOUBLE_EQ(disc.bounds()->max.x, std::max(box.u.hi, 1 + 1e-7) + 1e-7);
    EXPECT_DOUBLE_EQ(disc.bounds()->min.x, box.u.lo - 1e-7);
    // The plane's box is flat at z = 0, which leaves the edge's 1e-7 plus the face's 1e-7.
    EXPECT_DOUBLE_EQ(disc.bounds()->max.z, 2e-7);
    EXPECT_EQ(disc.side({0, 0}).side, DomainSide::Inside);
    // This point is within the uv box but about 1.27 from the centre, so a box test alone would
    // get it wrong.
    EXPECT_EQ(disc.side({0.9, 0.9}).side, DomainSide::Outside);

    // An infinite line edge in the face (with a usable pcurve range elsewhere) has no box, so the
    // face has none either.
    Loop square = f.rectangle(kPlane, 0, 1, 0, 1);
    const topo::record::Edge first = **f.model.edge(square.coedges[0].edge);
    Loop with_unbounded = square;
    const topo::EdgeId line_edge = f.model.push_edge(
        {EdgeGeometry::Curve{*first.geometry.curve(), range(-kInf, kInf)}, first.start, first.end, 1e-7});
    with_unbounded.coedges.push_back({line_edge, topo::Orientation::Forward, square.coedges[0].pcurve});
    // Only the added coedge is used, as a loop of its own beside the square. The square still
    // gives the uv box, while the infinite edge takes away the 3D bounds.
    const FaceDomain open = FaceDomain::of(f.model, f.face(kPlane, {square, Loop{{with_unbounded.coedges.back()}}}), 1e-3).value();
    EXPECT_TRUE(open.uv_box());
    EXPECT_FALSE(open.bounds());
}

TEST(FaceDomain, BoxesOfEachPolygonAndOfAllWidenedByTheirSags) {
    // A disc of radius 3 with a hole of radius 0.5 and a square hole: three sags (the square's 0).
    Faces f;
    // The 3D circle and the pcurve share centre, radius and start angle, so the same parameter
    // gives the same point on both. A hole is made by using the edge reversed.
    const auto circle_loop = [&](Vec2 c, double r, bool hole) {
        const math::Frame frame = math::Frame::make({c.x, c.y, 0}, {0, 0, 1}, {1, 0, 0}).value();
        const topo::VertexId v = f.vertex({c.x + r, c.y, 0});
        const topo::CurveId circle = f.model.add_curve(geom::Circle{frame, r});
        const topo::EdgeId e = f.model.push_edge({EdgeGeometry::Curve{circle, range(0, kTwoPi)}, v, v, 1e-7});
        const topo::Curve2Id p = f.model.add_curve2(geom::Circle2{math::Frame2::identity().translated({c.x, c.y}), r});
        return Loop{{{e, hole ? topo::Orientation::Reversed : topo::Orientation::Forward, p}}};
    };
    const FaceDomain d = FaceDomain::of(f.model,
                                        f.face(kPlane, {circle_loop({0, 0}, 3, false), circle_loop({1, 1}, 0.5, true),
                                                        f.rectangle(kPlane, -2, -1, -1, 0.5, true)}),
                                        1e-4)
                             .value();
    ASSERT_EQ(d.polygons().size(), 3u);
    ASSERT_EQ(d.outline().polygon_boxes().size(), 3u);
    // The expected boxes are built from the points alone: `all` widens each point by its own
    // polygon's sag, while `lo` and `hi` take the bare points.
    geom::ParamBox all{{kInf, -kInf}, {kInf, -kInf}};
    for (std::size_t k = 0; k < 3; ++k) {
        const geom::region::Polygon2& polygon = d.polygons()[k];
        const double sag = polygon.sag();
        Vec2 lo{kInf, kInf}, hi{-kInf, -kInf};
        for (const Vec2 q : polygon.points()) {
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
            hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
            all.u = {std::min(all.u.lo, q.x - sag), std::max(all.u.hi, q.x + sag)};
            all.v = {std::min(all.v.lo, q.y - sag), std::max(all.v.hi, q.y + sag)};
        }
        // The box kept for each polygon is not widened. A caller that needs the true curve inside
        // it has to add that polygon's sag.
        const geom::region::PointsBox& box = d.outline().polygon_boxes()[k];
        EXPECT_EQ(box.lo, lo) << k;
        EXPECT_EQ(box.hi, hi) << k;
        EXPECT_TRUE(box.finite) << k;
    }
    EXPECT_GT(d.polygons()[0].sag(), d.polygons()[1].sag());
    EXPECT_EQ(d.polygons()[2].sag(), 0.0);
    EXPECT_EQ(d.uv_box(), all);
    // The static function must give the same box, bit for bit, from just the model, the id and the
    // tolerance.
    EXPECT_EQ(FaceDomain::uv_box_of(f.model, d.face(), 1e-4).value(), all);
}

// of() stops at the first id it cannot resolve and reports that id. Each dead id has its own
// number, so the error shows how far the walk got.
TEST(FaceDomain, FailsWithTheFirstIdThatDoesNotResolve) {
    Faces f;
    const Loop good = f.rectangle(kPlane, 0, 1, 0, 1);
    Loop dead_pcurve = good, dead_edge = good, dead_curve = good;
    dead_pcurve.coedges[2].pcurve = topo::Curve2Id{900, 0};
    dead_edge.coedges[1].edge = topo::EdgeId{901, 0};
    const topo::record::Edge e0 = **f.model.edge(good.coedges[0].edge);
    // This edge itself resolves; only the curve it names does not.
    dead_curve.coedges[0].edge =
        f.model.push_edge({EdgeGeometry::Curve{topo::CurveId{902, 0}, range(0, 1)}, e0.start, e0.end, 1e-7});
    const topo::SurfaceId plane = f.model.add_surface(kPlane);
    struct Case {
        const char* name;
        topo::FaceId face;
        topo::AnyId id;
    };
    // The pcurve row has a good loop first, so the walk must go on into the second loop. The edge
    // row has two dead ids, and the edge in the first loop must be reported before the pcurve in
    // the second.
    const Case cases[] = {
        {"face", topo::FaceId{903, 0}, topo::FaceId{903, 0}},
        {"surface", f.model.push_face({topo::SurfaceId{904, 0}, {good}, 1e-7}), topo::SurfaceId{904, 0}},
        {"pcurve", f.model.push_face({plane, {good, dead_pcurve}, 1e-7}), topo::Curve2Id{900, 0}},
        {"edge", f.model.push_face({plane, {dead_edge, dead_pcurve}, 1e-7}), topo::EdgeId{901, 0}},
        {"curve", f.model.push_face({plane, {dead_curve}, 1e-7}), topo::CurveId{902, 0}},
    };
    for (const Case& c : cases) {
        const auto d = FaceDomain::of(f.model, c.face, 1e-3);
        ASSERT_FALSE(d) << c.name;
        EXPECT_EQ(d.error(), topo::NotFound{c.id}) << c.name;
    }
}

}  // namespace
}  // namespace norve::check
