// tests/io/native/loaded_budget_test.cpp: loaded cylinders whose pcurves were bent so that the
// points of a face spread over hundreds of binary orders. Their exact in-circle tests take the
// slow big integers; a budget must still bound the time of their tessellation.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "io/native/native.h"
#include "math/axis.h"
#include "mesh/tessellate.h"
#include "ops/construct/primitive_cylinder.h"

namespace norve::io::native {
namespace NORVE_TEST_NAMESPACE {

// A cylinder of radius 2 and height 5 written as native JSON, with one pcurve's text replaced,
// and read back. The body keeps its handle.
struct Loaded {
    topo::Model model;
    topo::Body body;
};

Loaded bent_cylinder(const std::string& pcurve, const std::string& bent) {
    topo::Model made;
    math::Meter meter;
    const auto cylinder = ops::primitive_cylinder(made, *math::Axis::make({0, 0, 0}, {0, 0, 1}), 2, 5, meter);
    EXPECT_TRUE(cylinder);
    std::string text = to_json(made).value();
    const auto at = text.find(pcurve);
    EXPECT_NE(at, std::string::npos) << pcurve;
    if (at != std::string::npos) text.replace(at, pcurve.size(), bent);
    auto loaded = from_json(text);
    EXPECT_TRUE(loaded) << loaded.error().message();
    return {std::move(loaded).value(), cylinder->body};
}

struct Timed {
    std::expected<mesh::TriMesh, mesh::MeshError> mesh;
    double seconds;
};

Timed tessellate_timed(const Loaded& l, double chord, math::Meter& meter) {
    const auto start = std::chrono::steady_clock::now();
    auto mesh = mesh::tessellate(l.model, l.body, chord, meter);
    return {std::move(mesh), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

// The seam turned to run along [1e300, 1]: its face asks more segments of it than the cap allows,
// so the call is refused at once, before any triangle is made.
TEST(LoadedBudget, SeamAlongAHugeDirectionIsRefusedAtOnce) {
    const Loaded l = bent_cylinder(R"("origin":[6.283185307179586,0.0],"direction":[0.0,1.0])",
                                   R"("origin":[6.283185307179586,0.0],"direction":[1e300,1.0])");
    math::Meter meter(100000);
    const Timed t = tessellate_timed(l, 0.01, meter);
    ASSERT_FALSE(t.mesh);
    EXPECT_NE(t.mesh.error().get_if<mesh::MeshError::ChordTooFine>(), nullptr) << t.mesh.error().message();
    EXPECT_LT(t.seconds, 1.0);
}

// The wall's lower pcurve rising by 1e-200 per unit of u: every in-circle test between its
// samples needs big integers. The meter is ticked for that work, so a budget of 100,000 steps
// stops the call well within a second, and the same mesh costs far more steps than the
// unbent cylinder's.
TEST(LoadedBudget, WidelySpreadPointsTickTheMeter) {
    const std::string lower = R"("origin":[0.0,0.0],"direction":[1.0,0.0])";
    const Loaded plain = bent_cylinder(lower, lower);
    const Loaded bent = bent_cylinder(lower, R"("origin":[0.0,0.0],"direction":[1.0,1e-200])");

    math::Meter unbent_meter, bent_meter;
    ASSERT_TRUE(mesh::tessellate(plain.model, plain.body, 1e-4, unbent_meter));
    ASSERT_TRUE(mesh::tessellate(bent.model, bent.body, 1e-4, bent_meter));
    EXPECT_GT(bent_meter.count(), 10 * unbent_meter.count());

    math::Meter budget(100000);
    const Timed t = tessellate_timed(bent, 1e-6, budget);
    ASSERT_FALSE(t.mesh);
    const auto* stop = t.mesh.error().get_if<mesh::MeshError::Interrupted>();
    ASSERT_NE(stop, nullptr) << t.mesh.error().message();
    EXPECT_EQ(stop->record, (math::Interrupted{100000, math::StopCause::Budget}));
    EXPECT_LT(t.seconds, 1.0);
}

}  // namespace
}  // namespace norve::io::native
