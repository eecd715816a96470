// tests/ops/boolean/pieces/split_order_test.cpp: a boolean's answer does not hang on which
// operand's faces are split first.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ops/boolean/boolean.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "topo/walk.h"
#include "support/ops/expect_ok.h"

namespace norve::ops::boolean {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::ok;

// The half-unit grid box whose top edge along y at x = 3 lies on the wall of the cylinder
// below it, the cylinder lowered by the tolerance: the box's side at x = 3 has its section with
// the wall a tolerance below its top edge, beside it all along, while the wall's sections with
// the box's ends lie along the ends' top edges and are not cut from the wall.
struct GridPair {
    topo::Model model;
    topo::Body box, cylinder;
    GridPair() {
        math::Meter meter;
        box = ok(primitive_box(model, {2, 1, 0}, {3, 3.5, 0.5}, meter)).body;
        const math::Axis axis = *math::Axis::make({3, -1, 1.5 - 1e-7}, {0, 1, 0});
        cylinder = ok(primitive_cylinder(model, axis, 1, 5, meter)).body;
    }
};

using Boolean = std::expected<Made, OpError> (*)(topo::Model&, topo::Body, topo::Body, math::Meter&);

TEST(SplitOperandOrder, ATouchingSeenFromOneFaceIsRefusedWhicheverOperandIsSplitFirst) {
    const std::pair<std::string, Boolean> kinds[] = {{"fuse", &fuse}, {"common", &common}, {"cut", &cut}};
    for (const auto& [kind, run] : kinds)
        for (const bool box_first : {true, false}) {
            GridPair g;
            math::Meter meter;
            const auto made =
                box_first ? run(g.model, g.box, g.cylinder, meter) : run(g.model, g.cylinder, g.box, meter);
            ASSERT_FALSE(made) << kind << (box_first ? ", the box first" : ", the cylinder first");
            const auto* refused = made.error().get_if<OpError::Degenerate>();
            ASSERT_NE(refused, nullptr) << kind << ": " << made.error().message();
            EXPECT_EQ(refused->reason.text(), "the faces touch along a curve interior to both result faces") << kind;
            // The box's side at x = 3, the top edge its section runs along, and the wall.
            const std::vector<topo::Face> box_faces = ok(topo::faces(g.model, g.box));
            const std::vector<topo::Face> walls = ok(topo::faces(g.model, g.cylinder));
            const auto names = [&](const std::vector<topo::Face>& faces) {
                for (const topo::Shape& s : refused->entities)
                    for (const topo::Face& f : faces)
                        if (s.id == topo::EntityId(f.id)) return true;
                return false;
            };
            EXPECT_TRUE(names(box_faces)) << kind << ": " << made.error().message();
            EXPECT_TRUE(names(walls)) << kind << ": " << made.error().message();
        }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean
