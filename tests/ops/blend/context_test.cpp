// tests/ops/blend/context_test.cpp
#include "ops/blend/context.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geom/curve.h"
#include "ops/construct/primitive_box.h"
#include "support/ops/expect_ok.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using testing::ok;

// The four precision settings all differ, so a context that took one tolerance for another would
// fail here.
TEST(BlendCtx, CarriesTheKindsValueNameAndTheModelsTolerances) {
    math::Precision precision = math::Precision::DEFAULT;
    precision.default_tolerance = 1e-6;
    precision.max_tolerance = 1e-3;
    precision.angular_tolerance = 1e-9;
    precision.check_samples = 7;
    topo::Model model = *topo::Model::make(precision);
    math::Meter meter;
    const ops::Made made = ok(primitive_box(model, {0, 0, 0}, {1, 1, 1}, meter));
    const edit::BodyView view = ok(edit::BodyView::of(model, made.body));
    struct Case {
        BlendKind kind;
        const char* name;
    };
    for (const Case c : {Case{BlendKind::Fillet, "radius"}, Case{BlendKind::Chamfer, "distance"}}) {
        const BlendCtx ctx = BlendCtx::make(model, view, c.kind, 0.25, meter);
        EXPECT_EQ(ctx.value_name(), c.name);
        // The free function and the context's method must give the same word for a kind.
        EXPECT_EQ(value_name(c.kind), c.name);
        EXPECT_EQ(ctx.kind, c.kind);
        EXPECT_EQ(ctx.value, 0.25);
        EXPECT_EQ(ctx.default_tolerance, 1e-6);
        EXPECT_EQ(ctx.angular_tolerance, 1e-9);
        EXPECT_EQ(ctx.check_samples, 7u);
        // Equal addresses show that the context refers to the caller's view and meter instead of
        // copying them, so both must outlive it.
        EXPECT_EQ(&ctx.view, &view);
        EXPECT_EQ(&ctx.meter, &meter);
    }
}

TEST(MaxTolerance, IgnoresOperandsThatAreNotNumbers) {
    struct Case {
        std::initializer_list<double> tolerances;
        double largest;
    };
    // Comparisons with NaN are false, so a plain running maximum depends on the order. NaN
    // therefore stands first, in the middle and last: in the third row, a maximum that let NaN in
    // and then replaced it would end at 1e-7 and lose 3e-7.
    const Case cases[] = {
        {{1e-7, 2e-7}, 2e-7}, {{NAN, 1e-7}, 1e-7}, {{3e-7, NAN, 1e-7}, 3e-7}, {{1e-7, NAN}, 1e-7},
    };
    for (const Case& c : cases) EXPECT_EQ(max_tolerance(c.tolerances), c.largest);
    // Without a single number the result stays NaN, which needs isnan because NaN does not equal
    // itself.
    EXPECT_TRUE(std::isnan(max_tolerance({NAN, NAN})));
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
