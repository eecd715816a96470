// tests/ops/boolean/result/contacts_test.cpp
#include "ops/boolean/result/contacts/contacts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "support/ops/expect_ok.h"
#include "support/ops/result_build.h"

namespace norve::ops::boolean::result {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::face_through;
using ops::testing::ok;
using ops::testing::ResultBuild;
using platform::Vec3;

geom::Curve line(Vec3 origin, Vec3 direction) { return *geom::Line::make(origin, direction); }
geom::SurfaceIntersection tangent(geom::Curve curve) {
    return geom::SurfaceIntersection::Curves{{{std::move(curve), geom::MeetKind::Tangent}}, {}};
}

// Two operands whose faces touch along a line through `point`, as paving records it: one face
// pair holding that tangent line and one contact over its parameters [0, 2]; and, when given, a
// third operand.
struct Touching {
    topo::Model model;
    Interferences paving;
    topo::Face a, b;

    // Two cylinders of radius 1 standing on z = 0 side by side, touching along x = 0, y = 1.
    static Touching cylinders(std::optional<std::pair<Vec3, Vec3>> third = std::nullopt) {
        Touching t;
        math::Meter meter;
        const auto cylinder = [&](Vec3 base) {
            return ok(primitive_cylinder(t.model, *math::Axis::make(base, {0, 0, 1}), 1.0, 2.0, meter)).body;
        };
        t.paving.operands = {cylinder({0, 0, 0}), cylinder({0, 2, 0})};
        t.paving.bounds = {{{-1, -1, 0}, {1, 1, 2}}, {{-1, 1, 0}, {1, 3, 2}}};
        t.finish({0, 1, 1}, line({0, 1, 0}, {0, 0, 1}), third);
        return t;
    }
    // The box [0, 2]³ and a cylinder of radius 1 along x over [0, 2] touching its top face along
    // y = 1, z = 2: from below (`inside`, the cylinder within the box) or from above.
    static Touching box_and_cylinder(bool inside) {
        Touching t;
        math::Meter meter;
        const double axis_z = inside ? 1.0 : 3.0;
        t.paving.operands = {
            ok(primitive_box(t.model, {0, 0, 0}, {2, 2, 2}, meter)).body,
            ok(primitive_cylinder(t.model, *math::Axis::make({0, 1, axis_z}, {1, 0, 0}), 1.0, 2.0, meter)).body};
        t.paving.bounds = {{{0, 0, 0}, {2, 2, 2}}, {{0, 0, axis_z - 1}, {2, 2, axis_z + 1}}};
        t.finish({1, 1, 2}, line({0, 1, 2}, {1, 0, 0}), std::nullopt);
        return t;
    }
    // The box [0, 2]³ and the box on its top face: two planes touching along x = 1, z = 2.
    static Touching planes() {
        Touching t;
        math::Meter meter;
        t.paving.operands = {ok(primitive_box(t.model, {0, 0, 0}, {2, 2, 2}, meter)).body,
                             ok(primitive_box(t.model, {0, 0, 2}, {2, 2, 4}, meter)).body};
        t.paving.bounds = {{{0, 0, 0}, {2, 2, 2}}, {{0, 0, 2}, {2, 2, 4}}};
        t.finish({1, 1, 2}, line({1, 0, 2}, {0, 1, 0}), std::nullopt);
        return t;
    }

    void finish(Vec3 point, geom::Curve along, std::optional<std::pair<Vec3, Vec3>> third) {
        a = face_through(model, paving.operands[0], point);
        b = face_through(model, paving.operands[1], point);
        paving.pairs.push_back({tangent(std::move(along)), {a.id, b.id}, {0, 1}});
        paving.contacts.push_back({{}, {0.0, 2.0}, 0, 0, point});
        if (third) {
            math::Meter meter;
            paving.operands.push_back(ok(primitive_box(model, third->first, third->second, meter)).body);
            paving.bounds.push_back({third->first, third->second});
        }
    }

    std::expected<void, OpError> run(Selection selection) {
        ResultBuild build = testing::result_build(model, paving, selection);
        build.operands.faces = testing::operand_faces(model, paving.operands);
        return contacts(build.setup);
    }
    std::string no_closed_form() const {
        return "no closed form for " + topo::Shape(topo::Face{a.id, topo::Orientation::Forward}).text() + " (" +
               kind(a) + ") against " + topo::Shape(b).text() + " (" + kind(b) + ")";
    }
    std::string kind(topo::Face f) const { return (*model.surface((*model.face(f.id))->surface))->geom_kind().text(); }
};

TEST(Contacts, RefusesACurveAlongWhichTheSelectionKeepsBothFaces) {
    struct Case {
        std::string name;
        Selection selection;
        std::optional<std::pair<Vec3, Vec3>> third;
        bool refused;
    };
    const Case cases[] = {
        // Each cylinder runs outside the other: a fuse keeps both faces there.
        {"fuse", Selection::Fuse, std::nullopt, true},
        {"common", Selection::Common, std::nullopt, false},
        {"cut", Selection::Cut, std::nullopt, false},
        // A third operand whose box misses the contact leaves the verdict as it was.
        {"fuse beside a far box", Selection::Fuse, std::pair<Vec3, Vec3>{{5, 5, 5}, {6, 6, 6}}, true},
        // One holding the whole contact: neither face is kept there.
        {"fuse in a box", Selection::Fuse, std::pair<Vec3, Vec3>{{-0.5, 0.5, -1}, {0.5, 1.5, 3}}, false},
    };
    for (const Case& c : cases) {
        Touching t = Touching::cylinders(c.third);
        const auto r = t.run(c.selection);
        if (!c.refused) {
            EXPECT_TRUE(r.has_value()) << c.name << ": " << r.error().message();
            continue;
        }
        ASSERT_FALSE(r.has_value()) << c.name;
        const auto* d = r.error().get_if<OpError::Degenerate>();
        ASSERT_NE(d, nullptr) << c.name << ": " << r.error().message();
        EXPECT_EQ(d->reason.text(), "the faces touch along a curve interior to both result faces") << c.name;
        EXPECT_EQ(d->entities, (std::vector<topo::Shape>{t.a, t.b})) << c.name;
    }
}

TEST(Contacts, ChecksEachFaceWithItsOwnSide) {
    // The box's top runs outside the cylinder within it and the cylinder inside the box: a cut
    // keeps both faces there. Resting on the box from above, the tool's face lies outside the
    // target and is not kept.
    struct Case {
        std::string name;
        bool inside;
        Selection selection;
        bool refused;
    };
    const Case cases[] = {
        {"cut of a cylinder within", true, Selection::Cut, true},
        {"fuse with a cylinder within", true, Selection::Fuse, false},
        {"common with a cylinder within", true, Selection::Common, false},
        {"cut of a cylinder on top", false, Selection::Cut, false},
    };
    for (const Case& c : cases) {
        Touching t = Touching::box_and_cylinder(c.inside);
        const auto r = t.run(c.selection);
        if (!c.refused) {
            EXPECT_TRUE(r.has_value()) << c.name << ": " << r.error().message();
            continue;
        }
        ASSERT_FALSE(r.has_value()) << c.name;
        const auto* d = r.error().get_if<OpError::Degenerate>();
        ASSERT_NE(d, nullptr) << c.name << ": " << r.error().message();
        EXPECT_EQ(d->reason.text(), "the faces touch along a curve interior to both result faces") << c.name;
        EXPECT_EQ(d->entities, (std::vector<topo::Shape>{t.a, t.b})) << c.name;
    }
}

TEST(Contacts, ASampleOnABoundaryGivesWayToTheNext) {
    // The third box's x = 0 face holds the contact's lower half only; the samples above it lie
    // outside every other operand, where a fuse keeps both faces.
    Touching t = Touching::cylinders(std::pair<Vec3, Vec3>{{0, 0.5, -1}, {1, 1.5, 1}});
    const auto r = t.run(Selection::Fuse);
    ASSERT_FALSE(r.has_value());
    const auto* d = r.error().get_if<OpError::Degenerate>();
    ASSERT_NE(d, nullptr) << r.error().message();
    EXPECT_EQ(d->reason.text(), "the faces touch along a curve interior to both result faces");
    EXPECT_EQ(d->entities, (std::vector<topo::Shape>{t.a, t.b}));
}

TEST(Contacts, WithoutADecidedSideOrAConclusiveSampleHasNoClosedForm) {
    // Two planes bend alike, so neither side is decided.
    Touching planes = Touching::planes();
    auto r = planes.run(Selection::Fuse);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), planes.no_closed_form());
    // A third operand whose face holds the whole contact leaves every sample on its boundary.
    Touching on_face = Touching::cylinders(std::pair<Vec3, Vec3>{{0, 0.5, -1}, {1, 1.5, 3}});
    r = on_face.run(Selection::Fuse);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), on_face.no_closed_form());
}

TEST(Contacts, AContactThePavingDoesNotBackIsAKernelBug) {
    struct Case {
        std::string name;
        void (*spoil)(Interferences&);
        std::string message;
    };
    const Case cases[] = {
        {"pair", [](Interferences& p) { p.contacts[0].pair = 4; }, "kernel bug: a contact's face pair was not found"},
        {"face", [](Interferences& p) { p.pairs[0].operands = {1, 0}; },
         "kernel bug: a contact's face among its operand was not found"},
        {"curve index", [](Interferences& p) { p.contacts[0].curve = 1; },
         "kernel bug: a contact's curve touches was not found"},
        {"crossing curve",
         [](Interferences& p) {
             std::get<geom::SurfaceIntersection::Curves>(p.pairs[0].intersection.value).curves[0].kind =
                 geom::MeetKind::Crossing;
         },
         "kernel bug: a contact's curve touches was not found"},
    };
    for (const Case& c : cases) {
        Touching t = Touching::cylinders();
        c.spoil(t.paving);
        const auto r = t.run(Selection::Fuse);
        ASSERT_FALSE(r.has_value()) << c.name;
        EXPECT_EQ(r.error().message(), c.message) << c.name;
    }
}

TEST(Contacts, NoContactPasses) {
    Touching t = Touching::cylinders();
    t.paving.contacts.clear();
    EXPECT_TRUE(t.run(Selection::Fuse).has_value());
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::result
