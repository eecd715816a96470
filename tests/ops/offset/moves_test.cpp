// tests/ops/offset/moves_test.cpp
#include "ops/offset/moves.h"

#include <gtest/gtest.h>

#include "ops/construct/primitive_box.h"
#include "ops/edit/body_view.h"
#include "support/ops/expect_ok.h"

namespace norve::ops::offset {
namespace NORVE_TEST_NAMESPACE {

using testing::ok;

// Checks the record of which faces an offset moves and what surface each one ends on. A face with
// an entry in surfaces moves, and dragged marks those that follow a chosen face; gap_between needs
// one dragged face and one that stays, in either order. surface_of gives the recorded surface for
// a moving face and otherwise reads the face's own from the model.
TEST(Moves, GapOnlyBetweenADraggedFaceAndAFaceThatStays) {
    const topo::FaceId chosen{1, 0}, dragged{2, 0}, also_dragged{3, 0}, staying{4, 0}, other{5, 0};
    Moves moves;
    for (topo::FaceId f : {chosen, dragged, also_dragged}) moves.surfaces.emplace(f, geom::Surface(geom::Plane{}));
    moves.dragged = {dragged, also_dragged};
    struct Case {
        topo::FaceId a, b;
        bool gap;
    };
    const Case cases[] = {
        {dragged, staying, true},  {staying, dragged, true},       {chosen, staying, false},
        {staying, chosen, false},  {dragged, also_dragged, false}, {staying, other, false},
        {chosen, dragged, false},
    };
    for (const Case& c : cases) EXPECT_EQ(moves.gap_between(c.a, c.b), c.gap) << c.a.text() << " " << c.b.text();
}

// Only one face of the box has an entry, so both branches are tried on the same body. A face that
// has no entry and is not in the model gives an error.
TEST(Moves, SurfaceOfIsTheOffsetOfAMovingFaceAndTheOwnSurfaceOfAStayingOne) {
    topo::Model model;
    math::Meter meter;
    const Made box = ok(primitive_box(model, {0, 0, 0}, {1, 2, 3}, meter));
    const edit::BodyView view = ok(edit::BodyView::of(model, box.body));
    const topo::FaceId moving = view.faces[0], staying = view.faces[1];
    const geom::Surface own = *ok(model.surface((*model.face(staying))->surface));
    const geom::Surface offset = *(*ok(model.surface((*model.face(moving))->surface))).offset(0.5);
    // The braces fill the moving surfaces, the dragged faces and the distance, in that order.
    // Nothing is dragged here.
    Moves moves{{{moving, offset}}, {}, 0.5};
    EXPECT_EQ(ok(moves.surface_of(model, moving)), offset);
    EXPECT_EQ(ok(moves.surface_of(model, staying)), own);
    const auto dead = moves.surface_of(model, topo::FaceId{999, 0});
    ASSERT_FALSE(dead.has_value());
    EXPECT_EQ(dead.error().message(), "f999 does not resolve in this model");
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::offset
