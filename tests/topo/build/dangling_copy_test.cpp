/*
 * Builds a small sheet whose records name one id that resolves to nothing, then copies it with
 * `Assembly::of_body` under a `Move` and under a `Reflect`. Each copy must fail with `NotFound`
 * carrying exactly that id. A final sheet with only live ids shows that the same construction
 * copies when nothing dangles.
 */
#include <gtest/gtest.h>

#include <string>

#include "topo/build/body_copy.h"
#include "topo/build/remap.h"
#include "topo/model.h"

namespace norve::topo {
namespace NORVE_TEST_NAMESPACE {

math::Interval range(double lo, double hi) { return math::Interval::make(lo, hi).value(); }

// A one-face sheet whose records name exactly one dead slot (as a loaded model may), or none.
struct Dangling {
    std::string what;
    IdKind kind;
    std::uint32_t index, generation;
};

// The sheet and the dead id it names.
std::pair<Model, AnyId> sheet_naming(const Dangling& d) {
    AnyId dead;
    Model m;
    const VertexId v = m.push_vertex({{0, 0, 0}, 1e-7});
    const CurveId c = m.add_curve(geom::Line{{0, 0, 0}, {1, 0, 0}});
    const SurfaceId s = m.add_surface(geom::Plane{});
    const Curve2Id p = m.add_curve2(geom::Line2{{0, 0}, {1, 0}});
    // Swaps in the dead id where the kind matches and records it in `dead`; other kinds pass
    // through. No `Body` id goes through here, so `IdKind::Body` leaves the sheet whole.
    auto pick = [&]<IdKind K>(Id<K> live) -> Id<K> {
        if (K != d.kind) return live;
        const Id<K> id{d.index, d.generation};
        dead = id;
        return id;
    };
    const EdgeId e = m.push_edge({record::EdgeGeometry::Curve{pick(c), range(0, 1)}, pick(v), v, 1e-7});
    const FaceId f = m.push_face({pick(s), {record::Loop{{{pick(e), Orientation::Forward, pick(p)}}}}, 1e-7});
    const ShellId sh = m.push_shell({{Face{f, Orientation::Forward}}});
    m.push_body({record::BodyKind::Sheet, {Shell{sh, Orientation::Forward}}, {}, {}});
    return {std::move(m), dead};
}

TEST(DanglingCopy, AReferenceToADeadSlotIsAMissingId) {
    // Index 7 lies past the few slots pushed. The edge case instead names the occupied slot 0 with
    // generation 1, so only the generation is wrong.
    const Dangling cases[] = {
        {"curve", IdKind::Curve, 7, 0},     {"vertex", IdKind::Vertex, 7, 0}, {"surface", IdKind::Surface, 7, 0},
        {"edge", IdKind::Edge, 0, 1},       {"pcurve", IdKind::Curve2, 7, 0},
    };
    const Body body{{0, 0}, Orientation::Forward};
    for (const Dangling& d : cases) {
        auto [m, dead] = sheet_naming(d);
        Move move(math::Isometry::identity());
        const auto moved = Assembly::of_body(m, body, move);
        ASSERT_FALSE(moved.has_value()) << d.what;
        EXPECT_EQ(moved.error(), NotFound{dead}) << d.what;
        // Copying can add geometry to the model, so the reflection gets a freshly built sheet.
        auto [n, same] = sheet_naming(d);
        Reflect reflect(math::Reflection::make({0, 0, 0}, {1, 0, 0}).value());
        const auto mirrored = Assembly::of_body(n, body, reflect);
        ASSERT_FALSE(mirrored.has_value()) << d.what;
        EXPECT_EQ(mirrored.error(), NotFound{same}) << d.what;
    }
    Model whole = sheet_naming({"nothing", IdKind::Body, 9, 9}).first;
    Move move(math::Isometry::identity());
    EXPECT_TRUE(Assembly::of_body(whole, body, move).has_value());
}

}  // namespace
}  // namespace norve::topo
