// tests/ops/boolean/pave/pcurves_test.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "check/classify/domain/face_domain.h"
#include "geom/pcurve/pcurve.h"
#include "math/axis.h"
#include "ops/boolean/pave/meetings/hits.h"
#include "ops/boolean/pave/pcurves/pcurves.h"
#include "ops/construct/primitive_cylinder.h"
#include "support/numbers.h"
#include "support/ops/expect_ok.h"
#include "support/ops/paving_fixture.h"

namespace norve::ops::boolean::pave {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kNaN;
using norve::testing::numbers::kPi;
using ops::testing::flat_face_at;
using ops::testing::near;
using ops::testing::ok;
using ops::testing::paired;
using ops::testing::paved_edges;
using ops::testing::PavingSteps;
using platform::Vec2;
using platform::Vec3;

// A cylinder of radius 0.5 on the z axis from z = 0 to 3 (its wall's u from 0 to 2π, v = z) and
// the box [-2, 2]² × [1, 2] through it.
struct Wall {
    topo::Model model;
    std::vector<topo::Body> bodies;
    PavingSteps b;
    const FaceInfo* wall = nullptr;
    topo::FaceId top;

    Wall() {
        math::Meter meter;
        bodies.push_back(ok(primitive_cylinder(model, *math::Axis::make({0, 0, 0}, {0, 0, 1}), 0.5, 3.0, meter)).body);
        bodies.push_back(ops::testing::paving_box(model, {-2, -2, 1}, {2, 2, 2}));
        b = paired(model, bodies);
        for (const FaceInfo& f : b.paired.faces[0])
            if (geom::holds<geom::Cylinder>(*f.surface)) wall = &f;
        top = flat_face_at(b, 1, 2, 2.0).face;
    }
    // The wall's parallel at height z, parametrised by the wall's u.
    static geom::Curve parallel(double z) { return geom::Circle{*math::Frame::from_z({0, 0, z}, {0, 0, 1}), 0.5}; }
    std::size_t vertex_at(Vec3 p, double margin = 1e-7) {
        VertexBuild v;
        v.points = {p};
        v.margin = margin;
        b.vertices.push_back(v);
        return b.vertices.size() - 1;
    }
};

TEST(PavePcurves, SamplesIncludeBothEndsAndAtLeastTwo) {
    Wall w;
    w.b.paired.precision.check_samples = 5;
    EXPECT_EQ(w.b.paired.sample_params(1.0, 3.0), (std::vector<double>{1.0, 1.5, 2.0, 2.5, 3.0}));
    w.b.paired.precision.check_samples = 0;
    EXPECT_EQ(w.b.paired.sample_params(1.0, 3.0), (std::vector<double>{1.0, 3.0}));
}

TEST(PavePcurves, ResidualIsTheWorstSampleDistancePlusARelativeFloor) {
    Wall w;
    const geom::Curve circle = Wall::parallel(1.5);
    const Fitted exact = ok(w.b.fitter().pcurve_of(*w.wall, w.top, circle, 1.0, 2.0, 1e-7, {}, {1.5, 1.5}));
    EXPECT_GT(exact.residual, 0.0);
    EXPECT_LT(exact.residual, 1e-14);
    EXPECT_EQ(exact.residual, w.b.fitter().residual(exact.pcurve, *w.wall->surface, circle, 1.0, 2.0));
    const double lifted = w.b.fitter().residual(exact.pcurve.translated({0, 0.125}), *w.wall->surface, circle, 1.0, 2.0);
    EXPECT_NEAR(lifted, 0.125 + 0x1p-49 * std::sqrt(0.25 + 1.625 * 1.625), 1e-16)
        << "the floor of 2^-49 times the larger point norm is added";
    const geom::Curve2 lost = geom::Line2{{kNaN, kNaN}, {1, 0}};
    EXPECT_EQ(w.b.fitter().residual(lost, *w.wall->surface, circle, 1.0, 2.0), 0.0) << "NaN terms are passed over";
}

TEST(PavePcurves, APcurveLandsOnTheCopyOfThePlaneHoldingTheReference) {
    Wall w;
    const geom::Curve circle = Wall::parallel(1.5);
    // The range one turn up: the pcurve is moved back down onto the wall's domain.
    const Fitted up = ok(w.b.fitter().pcurve_of(*w.wall, w.top, circle, 1.0 + 2 * kPi, 2.0 + 2 * kPi, 1e-7, {}, {1.5, 1.5}));
    EXPECT_NEAR(up.pcurve.point(1.5 + 2 * kPi).x, 1.5, 1e-12);
    EXPECT_NEAR(up.pcurve.point(1.5 + 2 * kPi).y, 1.5, 1e-12);
    // A whole turn fits the wall's box.
    EXPECT_TRUE(w.b.fitter().pcurve_of(*w.wall, w.top, circle, 0.0, 2 * kPi, 1e-7, {}, {kPi, 1.5}));
}

TEST(PavePcurves, APcurveAcrossTheSeamAwayFromItsEndsIsASeamFault) {
    Wall w;
    const geom::Curve circle = Wall::parallel(1.5);
    const double delta = 1e-4;
    const EndPoint loose{circle.point(-delta), 1e-3}, tight{circle.point(-delta), 1e-5};
    const EndPoint far_end{circle.point(1.0), 1e-3};
    struct Case {
        const char* name;
        double t0, t1;
        std::vector<EndPoint> ends;
        bool fault;
    };
    const Case cases[] = {
        {"across the seam in the middle", -1.0, 1.0, {}, true},
        {"across the seam in the middle, with ends", -1.0, 1.0, {EndPoint{circle.point(-1.0), 1e-3}, far_end}, true},
        {"just past the seam at an end, without ends", -delta, 1.0, {}, true},
        {"just past the seam within the end's band", -delta, 1.0, {loose, far_end}, false},
        {"just past the seam beyond the end's band", -delta, 1.0, {tight, far_end}, true},
        {"just past the seam at the other end's point", -delta, 1.0, {far_end}, true},
    };
    const std::string seam = "kernel bug: a section edge of " + w.wall->face.text() + " and " + w.top.text() +
                             " crosses a seam of " + w.wall->face.text() + " without a pave there";
    for (const Case& c : cases) {
        const auto made = w.b.fitter().pcurve_of(*w.wall, w.top, circle, c.t0, c.t1, 1e-7, c.ends, {0.5 * c.t0 + 0.5 * c.t1, 1.5});
        EXPECT_EQ(!made, c.fault) << c.name;
        if (!made) {
            EXPECT_EQ(made.error().message(), seam) << c.name;
        }
    }
}

TEST(PavePcurves, APcurveOffTheSurfaceIsAGeometryFault) {
    Wall w;
    // The circle of height 1.5 and radius 1 does not lie on the wall.
    const geom::Curve off = geom::Circle{*math::Frame::from_z({0, 0, 1.5}, {0, 0, 1}), 1.0};
    const auto made = w.b.fitter().pcurve_of(*w.wall, w.top, off, 0.0, 1.0, 1e-7, {}, {0.5, 1.5});
    ASSERT_FALSE(made);
    EXPECT_NE(made.error().message().find("a geometry query failed: "), std::string::npos) << made.error().message();
}

TEST(PavePcurves, ASectionUpToTwiceTheToleranceOffItsFaceIsFittedAgainWithThatResidual) {
    // Parallels of the wall's axis a little wider than the wall: within the tolerance the pcurve
    // is the wall's parallel at once; up to twice the tolerance off, the first fit fails and the
    // pcurve is made again at a tolerance that holds the distance, its residual the distance; past
    // twice the tolerance it stays a geometry fault.
    struct Case {
        double off;
        bool made;
    };
    const Case cases[] = {{0.5e-7, true}, {1.5e-7, true}, {1.9e-7, true}, {2.5e-7, false}, {1e-3, false}};
    for (const Case& c : cases) {
        Wall w;
        const geom::Curve wider = geom::Circle{*math::Frame::from_z({0, 0, 1.5}, {0, 0, 1}), 0.5 + c.off};
        const auto made = w.b.fitter().pcurve_of(*w.wall, w.top, wider, 1.0, 2.0, 1e-7, {}, {1.5, 1.5});
        ASSERT_EQ(made.has_value(), c.made) << c.off << ": " << (made ? "" : made.error().message());
        if (made) {
            EXPECT_NEAR(made->residual, c.off, 1e-12) << c.off;
        } else {
            EXPECT_NE(made.error().message().find("a geometry query failed: "), std::string::npos) << c.off;
        }
    }
}

TEST(PavePcurves, AStopInsideTheSecondFitIsTheInterruption) {
    // An ellipse on a cylinder 1.5e-7 wider than the wall: at the tolerance of 1e-7 its pcurve
    // fails as off the wall, and a second one is fitted. A budget that the first attempt leaves
    // unspent but the second fit outruns stops the call with the stop, not the first failure.
    const double r = 0.5 + 1.5e-7;
    const geom::Curve ellipse = geom::Ellipse{*math::Frame::make({0, 0, 1.5}, {0, 0.6, 0.8}, {0, 0.8, -0.6}), r / 0.8, r};
    Wall w;
    math::Meter first;
    ASSERT_FALSE(geom::pcurve_on(ellipse, 0.5, 2.0, *w.wall->surface, {1e-7, w.b.paired.precision.angular_tolerance},
                                 first));
    const auto unmetered = w.b.fitter().pcurve_of(*w.wall, w.top, ellipse, 0.5, 2.0, 1e-7, {}, {1.0, 1.5});
    ASSERT_TRUE(unmetered) << unmetered.error().message();
    ASSERT_GT(w.b.meter.count(), first.count() + 1);
    w.b.meter = math::Meter(first.count() + 1);
    const auto made = w.b.fitter().pcurve_of(*w.wall, w.top, ellipse, 0.5, 2.0, 1e-7, {}, {1.0, 1.5});
    ASSERT_FALSE(made);
    EXPECT_TRUE(std::holds_alternative<OpError::Interrupted>(made.error().variant())) << made.error().message();
}

TEST(PavePcurves, AVertexOnABoundaryEdgeTakesItsPcurvesPointNearestTheReference) {
    // A box from x = 0.5 cuts the wall's seam at z = 0.5: the seam's pave there gives the vertex's
    // (u, v), one copy per seam side, moved to the period of the point asked about.
    topo::Model model;
    math::Meter meter;
    const topo::Body bodies[] = {
        ok(primitive_cylinder(model, *math::Axis::make({0, 0, 0}, {0, 0, 1}), 1.0, 2.0, meter)).body,
        ops::testing::paving_box(model, {0.5, -3, 0.5}, {3, 3, 1.5})};
    PavingSteps b = paved_edges(model, bodies);
    const auto wall = std::find_if(b.paired.faces[0].begin(), b.paired.faces[0].end(),
                                   [](const FaceInfo& f) { return geom::holds<geom::Cylinder>(*f.surface); });
    ASSERT_NE(wall, b.paired.faces[0].end());
    std::optional<std::size_t> seam;
    for (std::size_t v = 0; v < b.vertices.size(); ++v)
        if (near(b.vertices[v].centre_point(model), {1, 0, 0.5})) seam = v;
    ASSERT_TRUE(seam);
    const struct {
        Vec2 near;
        double u;
    } cases[] = {{{0.1, 0.4}, 0.0}, {{2 * kPi - 0.1, 0.4}, 2 * kPi}, {{4 * kPi + 0.1, 0.6}, 4 * kPi}};
    for (const auto& c : cases) {
        const auto uv = b.fitter().vertex_uv(0, *wall, *seam, c.near);
        ASSERT_TRUE(uv) << c.u;
        EXPECT_NEAR(uv->x, c.u, 1e-12);
        EXPECT_NEAR(uv->y, 0.5, 1e-12);
    }
}

TEST(PavePcurves, AVertexOffTheBoundaryTakesTheFootOfItsCentre) {
    Wall w;
    const std::size_t v = w.vertex_at({0, 0.5, 1.25});
    const auto uv = w.b.fitter().vertex_uv(0, *w.wall, v, {0.5 * kPi + 2 * kPi, 1.0});
    ASSERT_TRUE(uv);
    EXPECT_NEAR(uv->x, 0.5 * kPi + 2 * kPi, 1e-12);
    EXPECT_NEAR(uv->y, 1.25, 1e-12);
}

TEST(PavePcurves, EndsWithinHalfABandStayAndOthersArePinnedOntoTheirVertices) {
    Wall w;
    const geom::Curve circle = Wall::parallel(1.5);
    const std::array<std::size_t, 2> ends = {w.vertex_at(circle.point(1.0)), w.vertex_at(circle.point(2.0))};
    const Fitted exact = ok(w.b.fitter().pcurve_of(*w.wall, w.top, circle, 1.0, 2.0, 1e-7, {}, {1.5, 1.5}));
    const double band = check::bands(*w.wall->surface, {1.0, 1.5}, w.b.paired.precision.parametric_tolerance).u;
    const Fitted kept = ok(w.b.fitter().ended(0, *w.wall, w.top, circle, 1.0, 2.0, 1e-7, ends, exact));
    EXPECT_EQ(kept.pcurve, exact.pcurve);
    EXPECT_EQ(kept.residual, exact.residual);
    const Fitted nudged{exact.pcurve.translated({0.25 * band, 0}), exact.residual};
    const Fitted still = ok(w.b.fitter().ended(0, *w.wall, w.top, circle, 1.0, 2.0, 1e-7, ends, nudged));
    EXPECT_EQ(still.pcurve, nudged.pcurve) << "a quarter band is within half a band";
    EXPECT_EQ(still.residual, exact.residual) << "and the residual is not measured again";

    const geom::Curve2 off = exact.pcurve.translated({1e-3, 0});
    const Fitted moved = ok(w.b.fitter().ended(0, *w.wall, w.top, circle, 1.0, 2.0, 1e-2, ends,
                                      {off, w.b.fitter().residual(off, *w.wall->surface, circle, 1.0, 2.0)}));
    EXPECT_NEAR(moved.pcurve.point(1.0).x, 1.0, 1e-12);
    EXPECT_NEAR(moved.pcurve.point(2.0).x, 2.0, 1e-12);
    EXPECT_NEAR(moved.pcurve.point(1.0).y, 1.5, 1e-12);
    EXPECT_EQ(moved.residual, w.b.fitter().residual(moved.pcurve, *w.wall->surface, circle, 1.0, 2.0));
    EXPECT_LT(moved.residual, 1e-3 * 0.5);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::pave
