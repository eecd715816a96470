// tests/ops/measure/mass_digest_test.cpp: the mass properties of a table of bodies folded bit for
// bit into one digest per body, recorded from the straightforward evaluation (each node through
// the surface variant and the integrand table). Any change to the order of the sums or to the
// arithmetic of the integrands shows up here; so does a refusal that changes its text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "math/axis.h"
#include "math/isometry.h"
#include "math/periodic.h"
#include "math/reflection.h"
#include "ops/construct/mirror.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/construct/transform.h"
#include "ops/measure/mass_properties.h"
#include "ops/sweep/extrude.h"
#include "ops/sweep/revolve.h"
#include "support/numbers.h"
#include "support/ops/digest.h"
#include "support/ops/profile_fixture.h"
#include "support/ops/query_fixture.h"
#include "support/ops/sheet_fixture.h"
#include "support/ops/staged_cylinder.h"
#include "topo/walk.h"

namespace norve::ops {
namespace NORVE_TEST_NAMESPACE {

using geom::region::ProfileLoop;
using geom::region::ProfileSegment;
using platform::Vec3;
namespace sketch = norve::testing;
namespace numbers = norve::testing::numbers;

// Builds a table of bodies, measures each one and folds the exact bits of the results into a
// digest that must equal a recorded one. The small builders below turn profiles and primitives
// into bodies and throw through made() when a construction fails, so a broken builder cannot pass
// for a measurement. digest_of() runs mass_properties first, then the integrand table and the area
// over a face list it collects itself, folding refusals as text. The test pairs samples with
// digests by position, so the two tables must stay in the same order.
Made made(std::expected<Made, OpError> result) {
    if (!result) throw std::runtime_error(result.error().message());
    return *result;
}

// The result is dereferenced untested, so the direction has to be one that Axis::make accepts.
math::Axis axis(Vec3 origin, Vec3 direction) { return *math::Axis::make(origin, direction); }

topo::Body revolved(topo::Model& m, const ProfileLoop& loop, math::Axis about, double angle) {
    math::Meter meter;
    // A meter of its own, as in the other builders, so the steps spent on construction never enter
    // the count that the digest folds.
    return made(sweep::revolve(m, sketch::profile(loop), about, angle, meter)).body;
}

topo::Body extruded(topo::Model& m, const geom::region::Profile& profile, Vec3 direction, double distance) {
    math::Meter meter;
    return made(sweep::extrude(m, profile, direction, distance, meter)).body;
}

topo::Body moved(topo::Model& m, topo::Body body, const math::Isometry& motion) {
    math::Meter meter;
    return made(transform(m, body, motion, meter)).body;
}

topo::Body mirrored(topo::Model& m, topo::Body body, Vec3 origin, Vec3 normal) {
    math::Meter meter;
    return made(mirror(m, body, *math::Reflection::make(origin, normal), meter)).body;
}

topo::Body cylinder_along(topo::Model& m, Vec3 origin, Vec3 direction, double radius, double height) {
    math::Meter meter;
    return made(primitive_cylinder(m, axis(origin, direction), radius, height, meter)).body;
}

// A turn of 0.7 about (1, 2, 2)/3 and a shift.
math::Isometry motion() {
    // A unit quaternion with the scalar last, built from half the angle: 0.7 / 2 = 0.35. (1, 2, 2)
    // has length 3, so dividing by 3 gives a unit axis and the four squares add up to 1.
    const double s = std::sin(0.35), c = std::cos(0.35);
    return math::Isometry({s / 3, 2 * s / 3, 2 * s / 3, c}, {0.25, -3, 1.5});
}

struct Sample {
    const char* name;
    // Builds the body in the model passed in; the ids inside the result mean something only there.
    std::function<topo::Body(topo::Model&)> make;
    // Whether mass_properties is expected to refuse the body. Only the refused rows set it.
    bool refused = false;
};

// Planes, cylinders, elliptic cylinders, cones, spheres and tori, moved and mirrored, whole and
// in part; then bodies the measurement refuses, each for a different reason.
const std::vector<Sample>& samples() {
    // Built once, on the first call. A row added, removed or moved here needs the same change in
    // kDigests.
    static const std::vector<Sample> table = {
        {"box", [](topo::Model& m) { return testing::made_box(m, {0, 0, 0}, {1, 2, 3}).body; }},
        {"odd box", [](topo::Model& m) { return testing::made_box(m, {-1.25, 0.3, 2}, {0.7, 4.1, 2.9}).body; }},
        {"far box", [](topo::Model& m) { return testing::made_box(m, {1e6, -2e6, 3e5}, {1e6 + 3, -2e6 + 1, 3e5 + 7}).body; }},
        {"cylinder", [](topo::Model& m) { return testing::made_cylinder(m, {1, 2, 3}, 1, 2).body; }},
        {"tilted cylinder", [](topo::Model& m) { return cylinder_along(m, {0.5, -1, 2}, {1, 2, 2}, 0.75, 3.5); }},
        {"moved box",
         [](topo::Model& m) { return moved(m, testing::made_box(m, {-1, 0, 0.5}, {2, 1.5, 4}).body, motion()); }},
        {"mirrored box",
         [](topo::Model& m) {
             return mirrored(m, testing::made_box(m, {0, 0, 0}, {1, 2, 3}).body, {0.5, 0.1, 0}, {1, 1, 0.3});
         }},
        {"mirrored cylinder",
         [](topo::Model& m) {
             return mirrored(m, cylinder_along(m, {0.5, -1, 2}, {1, 2, 2}, 0.75, 3.5), {0, 0, 0}, {0.2, -1, 0.4});
         }},
        {"torus",
         [](topo::Model& m) { return revolved(m, sketch::circle({3, 0.5}, 1), axis({0, 0, 0}, {0, 1, 0}), math::kTwoPi); }},
        {"moved torus",
         [](topo::Model& m) {
             // A tube of radius 0.5 whose centre runs at distance 2 from the y axis, so it stays
             // clear of the axis.
             return moved(m, revolved(m, sketch::circle({2, -0.5}, 0.5), axis({0, 0, 0}, {0, 1, 0}), math::kTwoPi),
                          motion());
         }},
        {"half torus",
         [](topo::Model& m) { return revolved(m, sketch::circle({3, 0.5}, 1), axis({0, 0, 0}, {0, 1, 0}), numbers::kPi); }},
        {"cone",
         [](topo::Model& m) {
             // The side from (0, 2) back to (0, 0) lies on the axis and sweeps no face, which
             // leaves a cone of radius 1 and height 2 with its base disc.
             return revolved(m, sketch::polygon({{0, 0}, {1, 0}, {0, 2}}), axis({0, 0, 0}, {0, 1, 0}), math::kTwoPi);
         }},
        {"frustum ring",
         [](topo::Model& m) {
             // The slanted side sweeps a cone between radii 3 and 2, and the side at x = 1 a
             // cylinder. 2.5 radians is less than a full turn, so flat faces close the two ends.
             return revolved(m, sketch::polygon({{1, 0}, {3, 0}, {2, 1.5}, {1, 1.5}}), axis({0, 0, 0}, {0, 1, 0}),
                             2.5);
         }},
        {"sphere",
         [](topo::Model& m) {
             // The arc runs from (0, -1.5) through (1.5, 0) to (0, 1.5), and the line returns
             // along the axis, so the turn gives a whole ball of radius 1.5.
             const ProfileLoop half_disc{ProfileLoop::Path{
                 {0, -1.5}, {{ProfileSegment::ArcTo{{0, 1.5}, {1.5, 0}}}, {ProfileSegment::LineTo{{0, -1.5}}}}}};
             return revolved(m, half_disc, axis({0, 0, 0}, {0, 1, 0}), math::kTwoPi);
         }},
        {"sphere shell",
         [](topo::Model& m) {
             // Out along the arc of radius 2, down the axis to y = 1, back along the arc of radius
             // 1, and down the axis again. Only the arcs sweep faces, giving two spheres with a
             // hollow between the centre and radius 1.
             const ProfileLoop half_annulus{ProfileLoop::Path{
                 {0, -2},
                 {{ProfileSegment::ArcTo{{0, 2}, {2, 0}}}, {ProfileSegment::LineTo{{0, 1}}},
                  {ProfileSegment::ArcTo{{0, -1}, {1, 0}}}, {ProfileSegment::LineTo{{0, -2}}}}}};
             return revolved(m, half_annulus, axis({0, 0, 0}, {0, 1, 0}), math::kTwoPi);
         }},
        {"quarter ring",
         [](topo::Model& m) {
             return revolved(m, sketch::rectangle(1, 2, {2, -1}), axis({0, 0, 0}, {0, 1, 0}), numbers::kPi / 2);
         }},
        {"L extrusion",
         [](topo::Model& m) {
             // A concave outline of area 3 * 1 + 1 * 1.5 = 4.5.
             return extruded(m, sketch::profile(sketch::polygon({{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2.5}, {0, 2.5}})),
                             {0, 0, 1}, 1.75);
         }},
        {"slot extrusion",
         [](topo::Model& m) {
             // Two straight sides joined by half circles of radius 0.5; the last arc ends at the
             // starting point and closes the loop. The round hole shares its centre, (2, 0.5),
             // with the right-hand arc.
             const ProfileLoop slot{ProfileLoop::Path{
                 {0, 0},
                 {{ProfileSegment::LineTo{{2, 0}}}, {ProfileSegment::ArcTo{{2, 1}, {2.5, 0.5}}},
                  {ProfileSegment::LineTo{{0, 1}}}, {ProfileSegment::ArcTo{{0, 0}, {-0.5, 0.5}}}}}};
             return extruded(m, sketch::profile(slot, {sketch::circle({2, 0.5}, 0.25)}), {0, 0, 1}, 0.5);
         }},
        {"elliptic extrusion",
         [](topo::Model& m) {
             return extruded(m, sketch::profile(ProfileLoop{ProfileLoop::Ellipse{{1, -1}, {1.5, 0.5}, 0.6}}),
                             {0, 0, 1}, 2);
         }},
        {"disc with holes",
         [](topo::Model& m) { return extruded(m, sketch::disc_with_four_holes(), {0, 0, 1}, 2.5); }},
        {"hollow box",
         [](topo::Model& m) {
             const topo::Body outer = testing::made_box(m, {0, 0, 0}, {4, 4, 4}).body;
             const topo::Body inner = testing::made_box(m, {1, 1.5, 1}, {2, 2, 3}).body;
             // Takes the single shell of each box and joins them in one new solid, the inner one
             // reversed so that it bounds a cavity. The volume enclosed is 64 - 1 * 0.5 * 2 = 63.
             const topo::Shell a = topo::shells(m, outer)->at(0), b = topo::shells(m, inner)->at(0);
             return topo::Body{
                 m.push_body({topo::record::BodyKind::Solid, {a, {b.id, topo::reversed(b.orientation)}}, {}, {}}),
                 topo::Orientation::Forward};
         }},
        {"reversed box", [](topo::Model& m) { return testing::made_box(m, {0, 0, 0}, {1, 2, 3}).body.reversed(); }, true},
        {"sheet", [](topo::Model& m) { return testing::square_sheet(m); }, true},
        // Staged: the primitive refuses a rod so long that the rounding along it passes its width.
        {"long rod",
         [](topo::Model& m) { return ops::testing::staged_cylinder(m, axis({0, 0, 0}, {1, 0, 0}), 1, 2.7e154); }, true},
        {"huge box", [](topo::Model& m) { return testing::made_box(m, {0, 0, 0}, {1, 1, 1e104}).body; }, true},
        {"hollow face",
         [](topo::Model& m) {
             const topo::Body box = testing::made_box(m, {0, 0, 0}, {1, 2, 3}).body;
             // A copy of the shell's record, so adding a face to it leaves the box itself as it
             // was.
             topo::record::Shell shell = **m.shell(topo::shells(m, box)->at(0).id);
             const topo::record::Face& any = **m.face(shell.faces.at(0).id);
             // The added face borrows the surface of an existing one, but its only loop has no
             // coedges and so bounds nothing.
             shell.faces.push_back({m.push_face({any.surface, {topo::record::Loop{}}, 1e-7}), topo::Orientation::Forward});
             return topo::Body{
                 m.push_body({topo::record::BodyKind::Solid, {{m.push_shell(shell), topo::Orientation::Forward}}, {}, {}}),
                 topo::Orientation::Forward};
         },
         true},
    };
    return table;
}

// The mass properties (or the refusal's text) and the meter's count, then the area alone and the
// ten integrands in one table about a fixed point through the face list of the body's one-sided
// uses, so the entry points besides `mass_properties` are held to the same bits.
std::uint64_t digest_of(const Sample& sample, bool& refused) {
    // A new model for each sample, so the entities of one body cannot affect the digest of the
    // next.
    topo::Model model;
    const topo::Body body = sample.make(model);
    norve::testing::Digest d;
    // Counts the steps of mass_properties alone. The count is folded below for refused bodies too,
    // so a change in the work done shows even when the numbers agree.
    math::Meter meter;
    const auto m = measure::mass_properties(model, body, meter);
    if (m) {
        // The order of folding is part of the digest: volume, area, centroid, then the inertia row
        // by row.
        for (const double x : {m->volume, m->area, m->centroid.x, m->centroid.y, m->centroid.z}) d.bits(x);
        for (const auto& row : m->inertia)
            for (const double x : row) d.bits(x);
    } else {
        // Set here and never cleared, so the caller has to start it at false. Failures of the
        // later calls do not set it; they only fold their text.
        refused = true;
        d.text(m.error().message());
    }
    d.fold(meter.count());

    // If the shells cannot be listed, the list stays empty and both calls below still run on it,
    // their results or messages entering the digest.
    measure::FaceList faces;
    if (auto shells = topo::shells(model, body))
        for (const topo::Shell& shell : *shells)
            for (const topo::Face& use : (**model.shell(shell.id)).faces)
                faces.push_back({use.id, use.orientation == topo::Orientation::Forward ? 1.0 : -1.0});
    // The sums come back for FIRST and then SECOND, and are folded in that order.
    std::vector<measure::Integrand> all(measure::FIRST.begin(), measure::FIRST.end());
    all.insert(all.end(), measure::SECOND.begin(), measure::SECOND.end());
    // Shared by the two remaining calls; its count is not folded.
    math::Meter table_meter;
    // The point is a constant rather than the measured centroid, so the sums can also be asked for
    // when mass_properties has refused the body.
    const auto sums = measure::integrate_faces(model, body, faces, {0.25, -0.5, 0.75}, all, table_meter);
    if (sums)
        for (const double x : *sums) d.bits(x);
    else
        d.text(sums.error().message());
    const auto area = measure::face_area(model, body, faces, table_meter);
    if (area)
        d.bits(*area);
    else
        d.text(area.error().message());
    return d.value;
}

// Recorded from the straightforward evaluation.
const std::uint64_t kDigests[] = {
    0x1638f6f7eeeabe01u,  // box
    0x63d3649ff1aabdeau,  // odd box
    0xa30d3476abc20680u,  // far box
    0x5ce89a29e6adc633u,  // cylinder
    0x25ef012da6297ccbu,  // tilted cylinder
    0xa2704b837fb01de6u,  // moved box
    0xc73f8d0122db8d73u,  // mirrored box
    0x238544e7d74fece6u,  // mirrored cylinder
    0xc6cf5a9324cb46d3u,  // torus
    0xc7a18bb76cfcb0fdu,  // moved torus
    0x6896be3034b15b2fu,  // half torus
    0xe9392fd1bbd79430u,  // cone
    0x7d5f4956964f90a0u,  // frustum ring
    0xf409668b4ebbcb0cu,  // sphere
    0xe431e84ed002d853u,  // sphere shell
    0x7e96c7223f0565c0u,  // quarter ring
    0x5f5bc310159b9feu,  // L extrusion
    0x582e16bf6ddffcd5u,  // slot extrusion
    0x95a7d439e26871a1u,  // elliptic extrusion
    0x611faa5e382600d0u,  // disc with holes
    0x7f4f950db96335e4u,  // hollow box
    0x8333ee189c2bb81eu,  // reversed box
    0x9dd17a29f3a0e292u,  // sheet
    0x3bbc15417c6d680cu,  // long rod
    0xabc98f17555373cau,  // huge box
    0xf2744997eecd1558u,  // hollow face
};

TEST(MassDigest, EveryBodyMeasuresTheSameBits) {
    // An assertion that ends the test, because the loop indexes kDigests by the sample's position
    // and would run past its end if the table were shorter.
    ASSERT_EQ(std::size(kDigests), samples().size());
    for (std::size_t s = 0; s < samples().size(); ++s) {
        const Sample& sample = samples()[s];
        bool refused = false;
        const std::uint64_t digest = digest_of(sample, refused);
        // Checked apart from the digest, so a body that turns from measured to refused is named as
        // such and not only as a changed number.
        EXPECT_EQ(refused, sample.refused) << sample.name;
        // On a mismatch the new digest is printed in hexadecimal, the form the table uses.
        EXPECT_EQ(digest, kDigests[s]) << sample.name << ": digest 0x" << std::hex << digest;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops
