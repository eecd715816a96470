// tests/ops/geometry_error_test.cpp
#include "ops/geometry_error.h"

#include <gtest/gtest.h>

#include <string>

namespace norve::ops {
namespace NORVE_TEST_NAMESPACE {

using geom::GeomError;
using geom::GeomKind;
using geom::SurfaceKind;

// Checks how geometry_error turns a geometry error about two shapes into an operation error, by
// its message and, for an interruption, by the record it keeps.
TEST(GeometryError, NamesTheEntitiesOfAPairWithoutAClosedForm) {
    const topo::Shape a(topo::Face{topo::FaceId{3, 0}, topo::Orientation::Forward});
    const topo::Shape b(topo::Face{topo::FaceId{8, 1}, topo::Orientation::Forward});
    // Kept outside the table because its own message() forms the end of the expected text.
    const GeomError degenerate = GeomError::Degenerate{GeomKind::surface(SurfaceKind::Cone), "non-finite frame"};
    struct Case {
        const char* name;
        GeomError error;
        std::string want;
    };
    const Case cases[] = {
        {"no closed form",
         GeomError::Unsupported{GeomKind::surface(SurfaceKind::Nurbs), GeomKind::surface(SurfaceKind::Torus)},
         "no closed form for " + a.text() + " (NURBS surface) against " + b.text() + " (torus surface)"},
        {"interrupted", math::Interrupted{4, math::StopCause::Poll}, "interrupted by the caller's poll after 4 steps"},
        {"anything else", degenerate, "kernel bug: a geometry query failed: " + degenerate.message()},
    };
    for (const Case& c : cases) EXPECT_EQ(geometry_error(c.error, a, b).message(), c.want) << c.name;
    // The step count and the cause must survive as data, not only as text. Budget is used here
    // where the table uses Poll, so both causes pass through.
    EXPECT_EQ(geometry_error(math::Interrupted{4, math::StopCause::Budget}, a, b).get_if<OpError::Interrupted>()->record,
              (math::Interrupted{4, math::StopCause::Budget}));
}

}  // namespace
}  // namespace norve::ops
