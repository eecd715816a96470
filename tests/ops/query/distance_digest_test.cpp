// tests/ops/query/distance_digest_test.cpp: the answers of a table of distance queries between
// points, faces, edges and solids folded bit for bit into one digest per scene, recorded from the
// evaluation that builds a full face domain for every face of a body's tree. Any change to the
// candidates, their order or their arithmetic shows up here; so does a refusal that changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "math/axis.h"
#include "math/isometry.h"
#include "math/periodic.h"
#include "ops/construct/transform.h"
#include "ops/query/distance/distance.h"
#include "ops/sweep/revolve.h"
#include "support/ops/digest.h"
#include "support/ops/profile_fixture.h"
#include "support/ops/query_fixture.h"
#include "topo/walk.h"

namespace norve::ops::query::distance {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
namespace sketch = norve::testing;

Made made(std::expected<Made, OpError> result) {
    if (!result) throw std::runtime_error(result.error().message());
    return *result;
}

topo::Body revolved(topo::Model& m, const geom::region::ProfileLoop& loop, Vec3 shift) {
    math::Meter meter;
    const topo::Body body =
        made(sweep::revolve(m, sketch::profile(loop), *math::Axis::make({0, 0, 0}, {0, 1, 0}), math::kTwoPi, meter))
            .body;
    return made(transform(m, body, math::Isometry::from_translation(shift), meter)).body;
}

topo::Shape face_of(const topo::Model& m, topo::Body body, std::size_t i) {
    return topo::Shape(topo::faces(m, body)->at(i));
}
topo::Shape edge_of(const topo::Model& m, topo::Body body, std::size_t i) {
    return topo::Shape(topo::edges(m, body)->at(i));
}

struct Pair {
    QueryOperand a, b;
};

struct Scene {
    const char* name;
    std::function<std::vector<Pair>(topo::Model&)> make;
};

// Boxes, cylinders, a torus, a cone and a sphere, queried body against body, point against body
// (outside, inside, on an axis), and face or edge against body.
const std::vector<Scene>& scenes() {
    static const std::vector<Scene> table = {
        {"boxes",
         [](topo::Model& m) {
             const topo::Body a = testing::made_box(m, {0, 0, 0}, {4, 3, 2}).body;
             const topo::Body b = testing::made_box(m, {10, 1, 1}, {12, 4, 3}).body;
             const topo::Body c = testing::made_box(m, {5.5, -3, 2.5}, {6, 7, 2.75}).body;
             return std::vector<Pair>{{topo::Shape(a), topo::Shape(b)}, {topo::Shape(b), topo::Shape(a)},
                                      {topo::Shape(a), topo::Shape(c)}, {Vec3{5, 1, 1}, topo::Shape(a)},
                                      {Vec3{1, 1, 1}, topo::Shape(a)},  {Vec3{-1, -2, 7}, topo::Shape(b)},
                                      {face_of(m, b, 0), topo::Shape(a)}, {edge_of(m, c, 3), topo::Shape(b)}};
         }},
        {"cylinders",
         [](topo::Model& m) {
             const topo::Body c0 = testing::made_cylinder(m, {0, 0, 0}, 1, 2).body;
             const topo::Body c1 = testing::made_cylinder(m, {5, 1, 0.5}, 1, 2).body;
             const topo::Body c2 = testing::made_cylinder(m, {0.5, 0, 5}, 0.5, 1).body;
             const topo::Body box = testing::made_box(m, {3, -1, 0}, {4, 1, 1}).body;
             return std::vector<Pair>{{topo::Shape(c0), topo::Shape(c1)}, {topo::Shape(c0), topo::Shape(c2)},
                                      {topo::Shape(c0), topo::Shape(box)}, {Vec3{3, 1, 1.5}, topo::Shape(c0)},
                                      {Vec3{0, 0, 5}, topo::Shape(c0)},    {Vec3{0.2, 0.1, 1}, topo::Shape(c1)},
                                      {face_of(m, c1, 1), topo::Shape(c0)}, {edge_of(m, c2, 0), topo::Shape(c0)}};
         }},
        {"revolved",
         [](topo::Model& m) {
             const topo::Body torus = revolved(m, sketch::circle({3, 0.5}, 1), {0, 0, 0});
             const topo::Body cone = revolved(m, sketch::polygon({{0, 0}, {1, 0}, {0, 2}}), {9, 0, 0.5});
             const topo::Body sphere = revolved(
                 m,
                 geom::region::ProfileLoop{geom::region::ProfileLoop::Path{
                     {0, -1.5},
                     {{geom::region::ProfileSegment::ArcTo{{0, 1.5}, {1.5, 0}}},
                      {geom::region::ProfileSegment::LineTo{{0, -1.5}}}}}},
                 {-2, 7, 1});
             return std::vector<Pair>{{topo::Shape(torus), topo::Shape(cone)}, {topo::Shape(sphere), topo::Shape(torus)},
                                      {topo::Shape(cone), topo::Shape(sphere)}, {Vec3{0, 0, 0}, topo::Shape(torus)},
                                      {Vec3{-2, 7.5, 1}, topo::Shape(sphere)}, {Vec3{9, 3, 0.5}, topo::Shape(cone)},
                                      {face_of(m, cone, 0), topo::Shape(torus)}};
         }},
    };
    return table;
}

// Folds a foot: its entity (kind, index, generation, orientation) when it has one, its point and
// its parameter.
void fold_foot(norve::testing::Digest& d, const Foot& f) {
    d.fold(f.entity.has_value());
    if (f.entity) {
        d.fold(static_cast<std::uint64_t>(f.entity->id.kind()));
        d.fold(f.entity->id.index());
        d.fold(f.entity->id.generation());
        d.fold(static_cast<std::uint64_t>(f.entity->orientation));
    }
    for (const double x : {f.point.x, f.point.y, f.point.z}) d.bits(x);
    d.fold(f.param.index());
    if (const double* t = std::get_if<double>(&f.param)) d.bits(*t);
    if (const platform::Vec2* uv = std::get_if<platform::Vec2>(&f.param)) {
        d.bits(uv->x);
        d.bits(uv->y);
    }
}

// The answers' digest, and the steps' digest of the meter counts apart: work that skips pairs which
// cannot matter changes the steps, never the answers.
struct Digests {
    std::uint64_t answers = 0;
    std::uint64_t steps = 0;
};

Digests digest_of(const Scene& scene, std::size_t& answers) {
    topo::Model model;
    const std::vector<Pair> pairs = scene.make(model);
    norve::testing::Digest d, steps;
    for (const Pair& p : pairs) {
        math::Meter meter;
        const auto got = distance(model, p.a, p.b, meter);
        steps.fold(meter.count());
        if (!got) {
            d.text(got.error().message());
            continue;
        }
        ++answers;
        d.bits(got->distance);
        d.fold(got->unique);
        d.fold(got->contained);
        fold_foot(d, got->a);
        fold_foot(d, got->b);
    }
    return {d.value, steps.value};
}

// The answers recorded from the evaluation that builds every face's domain for the tree and
// solves every pair of edges and faces it visits; the steps from the one that passes over the
// pairs whose boxes, or for two circles whose gap, lie beyond the best distance found, and solves
// a pair of edges once however many pairs of faces bring it up.
const Digests kDigests[] = {
    {0xe55a8f0aee6ec914u, 0x49bf81d85a984f77u},  // boxes
    {0xe881e51c959799c5u, 0x53d306fdf48a6b88u},  // cylinders
    {0xca0d891a53da61d9u, 0xb829b12830299a9du},  // revolved
};

TEST(DistanceDigest, EveryQueryAnswersTheSameBits) {
    ASSERT_EQ(std::size(kDigests), scenes().size());
    for (std::size_t s = 0; s < scenes().size(); ++s) {
        std::size_t answers = 0;
        const Digests digest = digest_of(scenes()[s], answers);
        EXPECT_GE(answers, 7u) << scenes()[s].name;
        EXPECT_EQ(digest.answers, kDigests[s].answers) << scenes()[s].name << ": digest 0x" << std::hex << digest.answers;
        EXPECT_EQ(digest.steps, kDigests[s].steps) << scenes()[s].name << ": steps 0x" << std::hex << digest.steps;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::query::distance
