// tests/ops/measure/measure_values_test.cpp: the mass properties and ray hits of a table of
// bodies, bit for bit. The expected numbers are the values of the straightforward per-integrand
// evaluation (one region integral per integrand, per face and per pass; one face domain per
// face visited and a tree built from fresh domains), recorded once; any change to the order of
// the sums or the arithmetic shows up here.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "math/axis.h"
#include "math/periodic.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/measure/mass_properties.h"
#include "ops/query/ray_fire.h"
#include "ops/sweep/extrude.h"
#include "ops/sweep/revolve.h"
#include "support/numbers.h"
#include "support/ops/profile_fixture.h"
#include "support/ops/query_fixture.h"

namespace norve::ops {
namespace NORVE_TEST_NAMESPACE {

using geom::region::ProfileLoop;
using geom::region::ProfileSegment;
using platform::Vec2;
using platform::Vec3;
namespace sketch = norve::testing;

// Unwraps the result of a construction. The recipes below return a body and so cannot use ASSERT;
// a refusal is thrown with its message and fails the test that asked for the sample.
Made checked(std::expected<Made, OpError> made) {
    if (!made) throw std::runtime_error(made.error().message());
    return *made;
}

// The bodies: planes only, cylinders upright and tilted, a torus, a cone with its apex, a sphere
// shell with a cavity, and a disc with four holes extruded.
struct Sample {
    // A name and a recipe, not a finished body: each caller runs the recipe in a new model of its
    // own, so ids and records do not depend on which samples were built before. That matters to
    // the digests, which include the ids.
    const char* name;
    std::function<topo::Body(topo::Model&)> make;
};

// Built on the first call and shared afterwards. The order is a contract with the two tables of
// expected results, which are matched by position: a new sample needs a row in kExpected and a
// digest in kRayDigests at the same place.
const std::vector<Sample>& samples() {
    static const std::vector<Sample> table = {
        {"box", [](topo::Model& m) { return testing::made_box(m, {0, 0, 0}, {1, 2, 3}).body; }},
        {"odd box", [](topo::Model& m) { return testing::made_box(m, {-1.25, 0.3, 2}, {0.7, 4.1, 2.9}).body; }},
        {"cylinder", [](topo::Model& m) { return testing::made_cylinder(m, {1, 2, 3}, 1, 2).body; }},
        {"tilted cylinder",
         [](topo::Model& m) {
             // The construction has a meter of its own, separate from the one the measurement is
             // given later.
             math::Meter meter;
             // The direction (1, 2, 2) has length 3, so the unit axis has components 1/3, 2/3 and
             // 2/3, none of them exact in binary: rounding enters from the start, unlike in the
             // upright cylinder. The centroid lies half of 3.5 along it from (0.5, −1, 2), at
             // about (1.083, 0.167, 3.167).
             return checked(primitive_cylinder(m, *math::Axis::make({0.5, -1, 2}, {1, 2, 2}), 0.75, 3.5, meter))
                 .body;
         }},
        {"torus",
         [](topo::Model& m) {
             math::Meter meter;
             // A circle of radius 1 centred 3 from the y axis, clear of the axis, turned fully
             // round it. The volume is 2π²·3 ≈ 59.2 and the centroid is at y = 0.5, in the hole
             // and not in the material.
             return checked(sweep::revolve(m, sketch::profile(sketch::circle({3, 0.5}, 1)),
                                           *math::Axis::make({0, 0, 0}, {0, 1, 0}), math::kTwoPi, meter))
                 .body;
         }},
        {"cone",
         [](topo::Model& m) {
             math::Meter meter;
             // One side of the triangle lies on the axis of revolution, so the result is a cone of
             // radius 1 and height 2 with its apex at (0, 2, 0), volume 2π/3 and its centroid a
             // quarter of the way up, at y = 0.5.
             return checked(sweep::revolve(m, sketch::profile(sketch::polygon({{0, 0}, {1, 0}, {0, 2}})),
                                           *math::Axis::make({0, 0, 0}, {0, 1, 0}), math::kTwoPi, meter))
                 .body;
         }},
        {"sphere shell",
         [](topo::Model& m) {
             // The outline runs up the outer half circle of radius 2 through (2, 0), along the
             // axis to (0, 1), back down the inner half circle of radius 1 through (1, 0), and
             // along the axis to its start. The path has to end where it began. Revolved, it
             // encloses 4π/3·(8 − 1) ≈ 29.3.
             const ProfileLoop half_annulus{ProfileLoop::Path{
                 {0, -2},
                 {{ProfileSegment::ArcTo{{0, 2}, {2, 0}}}, {ProfileSegment::LineTo{{0, 1}}},
                  {ProfileSegment::ArcTo{{0, -1}, {1, 0}}}, {ProfileSegment::LineTo{{0, -2}}}}}};
             math::Meter meter;
             return checked(sweep::revolve(m, sketch::profile(half_annulus),
                                           *math::Axis::make({0, 0, 0}, {0, 1, 0}), math::kTwoPi, meter))
                 .body;
         }},
        {"disc with holes",
         [](topo::Model& m) {
             math::Meter meter;
             // Extruded by 2.5 from z = 0, so the centroid is expected at z = 1.25, with x and y
             // at zero up to rounding.
             return checked(sweep::extrude(m, sketch::disc_with_four_holes(), {0, 0, 1}, 2.5, meter)).body;
         }},
    };
    return table;
}

struct Ray {
    // The direction need not have unit length: the rays below pass it as written, and (1, 1, 1)
    // has length √3.
    Vec3 origin, direction;
};

// Rays at each body: across its middle, slanted, and from far off along a diagonal.
const Ray kRays[] = {
    {{-20, 0.4, 0.6}, {1, 0.01, 0.02}},
    {{0.3, -15, 1.1}, {0.05, 1, 0.1}},
    {{0.2, 0.7, -12}, {0.03, 0.02, 1}},
    {{-9, -8, -7}, {1, 1, 1}},
};

// Every number a sample gives: the 14 of its mass properties, then each ray's hits' t, point and
// normal in order.
std::vector<double> values_of(const Sample& sample) {
    // A new model for each call, so nothing left over from an earlier sample can reach the
    // numbers.
    topo::Model model;
    const topo::Body body = sample.make(model);
    math::Meter meter;
    auto m = measure::mass_properties(model, body, meter);
    // The sample's name goes into the exception because the recorded rows are compared in a loop,
    // where the message alone would not tell which body was refused.
    if (!m) throw std::runtime_error(std::string(sample.name) + ": " + m.error().message());
    // Volume, area and three centroid coordinates, then the nine entries of the inertia row by
    // row, symmetric ones included: 14 numbers. The layout must stay as it is, since the recorded
    // rows are compared by position.
    std::vector<double> out{m->volume, m->area, m->centroid.x, m->centroid.y, m->centroid.z};
    for (const auto& row : m->inertia) out.insert(out.end(), row.begin(), row.end());
    for (const Ray& ray : kRays) {
        // The last argument asks for all the hits along the ray, not just one. A ray that misses
        // adds nothing: none of the four meets the cone, so the cone's row ends after its 14
        // numbers.
        auto hits = query::ray_fire(model, body, ray.origin, ray.direction, true);
        // A refusal ends the sample here, unlike in ray_digest, where the text of a refusal is
        // part of the recorded result.
        if (!hits) throw std::runtime_error(std::string(sample.name) + ": " + hits.error().message());
        // Nine numbers per hit. On the box, for example, the diagonal ray from (−9, −8, −7)
        // reaches x = 0 after nine steps of (1, 1, 1), at the point (0, 1, 2). Its recorded t is
        // about 15.588 = 9·√3, so t is a distance and not a multiple of the direction as given.
        for (const query::RayHit& h : *hits)
            out.insert(out.end(), {h.t, h.uv.x, h.uv.y, h.point.x, h.point.y, h.point.z, h.normal.x, h.normal.y,
                                   h.normal.z});
    }
    // The number of hits is not stored separately; it follows from the length, 14 plus nine per
    // hit. The box's 68 numbers stand for six hits.
    return out;
}

struct Expected {
    const char* name;
    // In the order values_of writes them.
    std::vector<double> values;
};

// Hexadecimal literals give the doubles exactly, with no decimal rounding between the recording
// and the test. Entries that would be zero in exact arithmetic are kept with their rounding
// residue, such as 0x1.ep-57 in the box's inertia, and −0x0p+0 is a different value from 0x0p+0
// here. Tidying such entries to zero would make the test fail.
const Expected kExpected[] = {
        {"box",
        {
         0x1.8000000000001p+2, 0x1.6000000000003p+4, 0x1p-1, 0x1p+0,
         0x1.8p+0, 0x1.ap+2, 0x1.ep-57, -0x0p+0,
         0x1.ep-57, 0x1.4p+2, -0x0p+0, -0x0p+0,
         -0x0p+0, 0x1.4p+1, 0x1.40147a398cbdcp+4, 0x1.6666666666666p+0,
         0x1p+0, 0x0p+0, 0x1.3333333333334p-1, 0x1p+0,
         -0x1p+0, 0x0p+0, 0x0p+0, 0x1.5015805606fa7p+4,
         0x1.3851eb851eb86p-1, 0x1.051eb851eb852p+0, 0x1p+0, 0x1.3851eb851eb86p-1,
         0x1.051eb851eb852p+0, 0x1p+0, 0x0p+0, 0x0p+0,
         0x1.803fe079079dap+3, 0x1.1eb851eb851ecp-1, -0x1.e147ae147ae14p-1, 0x1.1eb851eb851ecp-1,
         0x1.e147ae147ae14p-1, 0x0p+0, 0x0p+0, 0x0p+0,
         -0x1p+0, 0x1.e04fd89749851p+3, 0x1.4cccccccccccdp-1, 0x1p+0,
         0x1.4cccccccccccdp-1, 0x1p+0, 0x1.8p+1, 0x0p+0,
         0x0p+0, 0x1p+0, 0x1.f2d4a4563563fp+3, 0x1p+0,
         0x1p+1, 0x0p+0, 0x1p+0, 0x1p+1,
         -0x1p+0, 0x0p+0, 0x0p+0, 0x1.1520cd1372feap+4,
         0x1p+0, 0x1p+1, 0x1p+0, 0x1p+1,
         0x1.8p+1, 0x0p+0, 0x0p+0, 0x1p+0,
        }},
        {"odd box",
        {
         0x1.aad0e56041894p+2, 0x1.92b851eb851eep+4, -0x1.199999999999ap-2, 0x1.1999999999999p+1,
         0x1.3999999999999p+1, 0x1.0f34bc6a7ef9ep+3, -0x1.fa28f5c28f5c3p-52, -0x1.0ac28f5c28f5cp-55,
         -0x1.fa28f5c28f5c3p-52, 0x1.481d63886594bp+1, -0x1.68p-54, -0x1.0ac28f5c28f5cp-55,
         -0x1.68p-54, 0x1.446cb3e5753a4p+3, 0x1.c04a85e288e29p+3, 0x1.deb851eb851ecp+0,
         -0x1.5c28f5c28f5c2p-1, 0x1.3d70a3d70a3d7p-1, 0x1.f5c28f5c28f5cp-1, 0x1p+1,
         0x0p+0, 0x0p+0, -0x1p+0, 0x1.dd1c1d1ecfdb3p+3,
         0x1.e5a1cac083127p+0, 0x1.65604189374bcp-1, 0x1.4b4395810624ep-1, 0x1.fef9db22d0e56p-1,
         0x1.7333333333334p+1, 0x0p+0, 0x0p+0, 0x1p+0,
         0x1.f2d4a4563563fp+3, 0x1.4p+0, -0x1.6666666666666p-1, 0x0p+0,
         0x1p+0, 0x1p+1, 0x0p+0, 0x0p+0,
         -0x1p+0, 0x1.0cd07500f21adp+4, 0x1.6666666666663p+0, 0x1.666666666666p-1,
         0x1.666666666666p-1, 0x1.b33333333333p+0, 0x1.5999999999998p+1, 0x1p+0,
         0x0p+0, 0x0p+0,
        }},
        {"cylinder",
        {
         0x1.921fb54442d1cp+2, 0x1.2d97c7f3321d4p+4, 0x1.0000000000002p+0, 0x1p+1,
         0x1p+2, 0x1.d524fe24f89f4p+1, -0x1.0000000000001p-55, -0x0p+0,
         -0x1.0000000000001p-55, 0x1.d524fe24f89f2p+1, 0x1.1d6afa6dab9bcp-56, -0x0p+0,
         0x1.1d6afa6dab9bcp-56, 0x1.921fb54442d1ap+1, 0x1.1520cd1372feap+4, 0x0p+0,
         0x0p+0, 0x1p+0, 0x1p+1, 0x1.8p+1,
         -0x0p+0, -0x0p+0, -0x1p+0, 0x1.28b95b277c1fdp+4,
         0x1.921fb54442d18p-1, 0x1.6a09e667f3bdp-1, 0x1.b504f333f9de8p+0, 0x1.5a827999fcef4p+1,
         0x1.da827999fcef4p+1, 0x1.6a09e667f3bcdp-1, 0x1.6a09e667f3bccp-1, -0x0p+0,
        }},
        {"tilted cylinder",
        {
         0x1.8bd7366f31c66p+2, 0x1.40714472653f2p+4, 0x1.1555555555555p+0, 0x1.5555555555554p-3,
         0x1.9555555555555p+1, 0x1.a509f315ae20ep+2, -0x1.35b56bc668211p+0, -0x1.35b56bc66821p+0,
         -0x1.35b56bc668211p+0, 0x1.30e5eaab47148p+2, -0x1.35b56bc66821p+1, -0x1.35b56bc66821p+0,
         -0x1.35b56bc66821p+1, 0x1.30e5eaab47148p+2, 0x1.b5e510b6f6a02p+3, 0x1.e20f35a72bdc7p+1,
         0x1.98ccd9980040cp-3, 0x1.f5bf25c28889ap-1, -0x1.66888666aaap+0, 0x1.3adf92e14444ep+1,
         0x1.1a3d6f80b6056p-1, -0x1.6c44416c71b91p-1, 0x1.be4b13582d6ccp-2, 0x1.fa9ecdc6c708cp+3,
         0x1.375f14d8b839p-6, 0x1.cce664ccfff7bp+0, 0x1.16317e2fcccc4p+0, 0x1.77bbb777ffeap-1,
         0x1.56317e2fcccc4p+1, -0x1.258bcdf49e8fcp-6, 0x1.6c44416c71b8ep-1, -0x1.67ae12349f3eap-1,
         0x1.f462b27bbcddep+3, 0x1.32dc9faf38cbdp+0, 0x1.3dc46b45b21aap+1, 0x1.566dd8c71cbfap-1,
         0x1.0335aea8c550fp+0, 0x1.d03e0e7b44e78p+1, -0x1.c1ae4855f9d9ep-1, 0x1.e81b535b9b9c9p-2,
         -0x1.3368582d0e15cp-5, 0x1.f95aeabfbf602p+3, 0x1.5949fdefaaa24p+0, 0x1.4b79772b777f6p+1,
         0x1.58d01da128d12p-1, 0x1.04011af174017p+0, 0x1.e41ba19454244p+1, -0x1.d6dee53d8192ap-1,
         0x1.8adf0760e00c3p-2, 0x1.2fff77728619fp-4,
        }},
        {"torus",
        {
         0x1.d9bdb2e9d68cep+5, 0x1.d9bdb2e9d68dp+6, -0x1p-48, 0x1.fffffffffffffp-2,
         0x1.a1ffbc6dd5dcfp-54, 0x1.2f7d869e8ce43p+8, -0x1.575811cb24ae8p-49, 0x1.a5a77a5ff338ap-47,
         -0x1.575811cb24ae8p-49, 0x1.20af9906b1dd8p+9, 0x1.daa3e62703bbbp-51, 0x1.a5a77a5ff338ap-47,
         0x1.daa3e62703bbbp-51, 0x1.2f7d869e8ce41p+8, 0x1.01d1ba9d5cd03p+4, 0x1.afea85df2104ep+1,
         0x1.f4d10cb999216p-5, -0x1.f1f61f4cf3d48p+1, 0x1.1f48133a5ca5ap-1, 0x1.d829c00e52e4cp-1,
         -0x1.f1436d6a09ce6p-1, 0x1.f48133a5ca5b1p-5, 0x1.d780502ad080cp-3, 0x1.23fb2a9db7351p+4,
         0x1.d271cf0cfe934p+1, 0x1.878f28d5dee5p+1, -0x1.c178368cdf0cp+0, 0x1.2a35ea6dd2944p-1,
         0x1.ee056e753ec22p-1, 0x1.bf2da962b0c46p-1, 0x1.51af536e94a23p-4, -0x1.eb80bda52657cp-2,
         0x1.5b9a73b59eb11p+4, 0x1.6f77c686c66f1p+2, 0x1.8316865a05f5ep+1, 0x1.b8436b618754p+0,
         0x1.3c01593007d3ap-1, 0x1.08ce25fcd4a06p+0, -0x1.b3ba59e856ba3p-1, 0x1.e00ac9803e9eep-4,
         -0x1.0613cced1173bp-1, 0x1.7d9295963a802p+4, 0x1.80a2ccc4938fcp+2, 0x1.1c67725ba638dp-3,
         0x1.ebd161f56e2e8p+1, 0x1.46df6a517f499p-1, 0x1.13ac371e4c166p+0, 0x1.e84222e9a1d41p-1,
         0x1.1b7da945fd256p-3, 0x1.11ad720c1abf7p-2, 0x1.d3e610f9adae9p+3, 0x1.460f5e40ead85p+2,
         0x1.1d8a0505fb908p+2, 0x1.06ccf32798c05p+0, -0x1.dff403a043e6p-2, 0x1.46ccf32798c06p+1,
         -0x1.7b48cdc716b46p-4, -0x1.effa01d021f1ep-1, -0x1.d7a6da4083c88p-3, 0x1.09a35ffd5261ap+4,
         0x1.4671f9c3f912fp+2, 0x1.998163d256882p+0, 0x1.1ffea34dbf45ep+0, 0x1.7fe4c212f175p+0,
         0x1.5ffea34dbf45ep+1, -0x1.65b27c4da16eep-7, 0x1.ffc98425e2ea4p-1, -0x1.b52fdbb959bd3p-6,
         0x1.032316ec9b895p+3, 0x1.753c7125750ffp+0, 0x1.7b24c8553d346p-2, 0x1.c568f87f35ef1p-2,
         0x1.b9451fa1dec72p-1, -0x1.f41ff4989f468p+1, 0x1.adf7f8bb36a6dp-4, 0x1.728a3f43bd8ebp-2,
         -0x1.da44ac9394afep-1, 0x1.3f7c43fa7d56ap+3, 0x1.54299a2c48d22p+0, 0x1.5d8341c5fe93cp+1,
         0x1.ff4e8c7abb036p-2, 0x1.cc91a64b0b234p-1, -0x1.02e36155f4c74p+1, -0x1.c1fb6635ef5acp-3,
         0x1.99234c9616461p-2, 0x1.c7acf82112806p-1, 0x1.c142666462769p+3, 0x1.40967e83bbb67p+2,
         0x1.51f3a9125e32fp+1, 0x1.3de78b2f2fa7dp-1, 0x1.f611d441973cap-1, 0x1.03dedd33e2768p+1,
         -0x1.069f6d139a9bdp-2, 0x1.ec23a8832e789p-2, -0x1.ad5c787a5885bp-1, 0x1.f9d76fae92bfap+3,
         0x1.38d58c6f60922p+2, 0x1.158f9a9604d86p-1, 0x1.590bd89f14c4p-1, 0x1.041503f0c2a7cp+0,
         0x1.e60d62830261cp+1, 0x1.32900862b9c9cp-3, 0x1.082a07e1854fcp-1, 0x1.afd78be447c81p-1,
        }},
        {"cone",
        {
         0x1.0c152382d7366p+1, 0x1.4553359459a1bp+3, 0x0p+0, 0x1.ffffffffffffcp-2,
         0x1.f58aee3de4e33p-57, 0x1.41b2f769cf0e3p-1, -0x1.f60fe7b562b5bp-58, 0x1.bfc00dd3973e3p-58,
         -0x1.f60fe7b562b5bp-58, 0x1.41b2f769cf0e2p-1, -0x1.6aac7ca75c5c8p-55, 0x1.bfc00dd3973e3p-58,
         -0x1.6aac7ca75c5c8p-55, 0x1.41b2f769cf0e3p-1,
        }},
        {"sphere shell",
        {
         0x1.d524fe24f89f4p+4, 0x1.f6a7a29553862p+5, -0x1.75a73bbd30ce6p-54, 0x1.896db6db6db6bp-55,
         0x1.d4cbe1a28f80cp-56, 0x1.9f872a3e00c7cp+5, -0x1.6b1a2849aa576p-52, 0x1.c6d0fad27ecc7p-50,
         -0x1.6b1a2849aa576p-52, 0x1.9f872a3e00c78p+5, -0x1.713cd830ad49p-52, 0x1.c6d0fad27ecc7p-50,
         -0x1.713cd830ad49p-52, 0x1.9f872a3e00c7bp+5, 0x1.25a9f1b76bfdp+4, 0x1.d5f4e87a93dbbp+1,
         0x1.2f28779cf672dp-2, -0x1.a68d7de50abp+0, 0x1.2abfbaec0f258p-1, 0x1.ef190f71b7e48p-1,
         -0x1.a68d7de50aafp-1, 0x1.2abfbaec0f24bp-2, 0x1.ef190f71b7e2cp-2, 0x1.59aa1268518d2p+4,
         0x1.6d6fddf67b2afp+2, 0x1.4098cc6ce67b8p-2, 0x1.993f52a6fe24p+0, 0x1.3b628be49eaedp-1,
         0x1.082f58b16b7bap+0, 0x1.993f52a6fe246p-1, 0x1.3b628be49eaf2p-2, 0x1.082f58b16b7bfp-1,
         0x1.4986a503d3fa5p+3, 0x1.480e907a7ca2ap+0, 0x1.e14ea6736216bp-2, 0x1.04784150dbd5bp-1,
         0x1.cfc7a302b4b09p-1, -0x1.b58114bc5ac18p+0, 0x1.04784150dbd58p-2, 0x1.cfc7a302b4b06p-2,
         -0x1.b58114bc5ac16p-1, 0x1.b4b237ab7bddfp+3, 0x1.446157ea24a6fp+2, 0x1.0410cc40112bfp-1,
         0x1.37e0c74f7481ap-1, 0x1.f20d51ac6fcdep-1, 0x1.a34cf9d6eb1bp+0, 0x1.37e0c74f74816p-2,
         0x1.f20d51ac6fcdfp-2, 0x1.a34cf9d6eb1bp-1, 0x1.8e2671b886532p+3, 0x1.9f02c1996842dp+1,
         -0x1.aea08d838f146p-2, -0x1.d105eb8061614p+0, -0x1.a20bd700c2c28p-1, 0x1.77d0a3fcf4f6p-3,
         -0x1.d105eb8061621p-1, -0x1.a20bd700c2c34p-2, 0x1.77d0a3fcf4f5dp-4, 0x1.e8a8eb5283426p+3,
         0x1.272641c89f64cp+2, 0x1.aea08d838f165p-2, -0x1.77d0a3fcf4e8p-3, 0x1.a20bd700c2c6p-1,
         0x1.d105eb806163p+0, -0x1.77d0a3fcf4e66p-4, 0x1.a20bd700c2c4fp-2, 0x1.d105eb806161ep-1,
        }},
        {"disc with holes",
        {
         0x1.655b2d9629615p+9, 0x1.9b8c7383dc628p+9, 0x0p+0, -0x1.ca7a694cd0ec6p-52,
         0x1.4p+0, 0x1.1c612c7b7b6bap+14, -0x1.7p-40, -0x0p+0,
         -0x1.7p-40, 0x1.1c612c7b7b6b9p+14, 0x1.349ff56e038fbp-46, -0x0p+0,
         0x1.349ff56e038fbp-46, 0x1.16903092df148p+15, 0x1.407b04bac2dd8p+3, 0x1.8bb836ccbfa61p+1,
         0x1.99ba67a989f14p-1, -0x1.3f997c0e30eep+3, 0x1.00106707f82bep-1, 0x1.99ba67a989f14p-1,
         -0x1.ff5bf9b04e498p-1, 0x1.99b3d80cc0458p-5, 0x0p+0, 0x1.dfba49493649ep+4,
         0x1.1edaa11ce15c8p-4, 0x1.3313120a2600cp+0, 0x1.3f3730bf6d84ap+3, 0x1.6646453d5934p-1,
         0x1.3313120a2600cp+0, 0x1.febeb4657c07ap-1, 0x1.1e9e9dcaadc35p-4, -0x0p+0,
         0x1.42f8a3f2e0348p+2, 0x1.311e99ed999e3p+2, 0x1.99fd128ab46aep+0, 0x1.19fd128ab46adp-1,
         -0x1.3f83a8d29e7a8p+3, 0x1.99fd128ab46aep+0, 0x1.c32e841120a8ep-5, -0x1.ff390e1dca5d8p-1,
         0x0p+0, 0x1.c2ca92ea8ee2p+3, 0x1p+0, -0x1.0000000000008p+0,
         0x1p+0, -0x1.0000000000008p+0, 0x1.4p+1, 0x0p+0,
         0x0p+0, 0x1p+0, 0x1.803fe079079dap+3, 0x1.1eb851eb851ecp-1,
         0x1.e147ae147ae14p-1, 0x1.1eb851eb851ecp-1, 0x1.e147ae147ae14p-1, 0x0p+0,
         -0x0p+0, -0x0p+0, -0x1p+0, 0x1.d04d2f3ce933dp+3,
         0x1.451eb851eb852p-1, 0x1.fae147ae147aep-1, 0x1.451eb851eb852p-1, 0x1.fae147ae147aep-1,
         0x1.4p+1, 0x0p+0, 0x0p+0, 0x1p+0,
         0x1.83fab8b4d4314p+3, -0x1p+1, -0x1p+0, -0x1p+1,
         -0x1p+0, 0x0p+0, -0x0p+0, -0x0p+0,
         -0x1p+0, 0x1.07458f9f46d85p+4, 0x1p-1, 0x1.8p+0,
         0x1p-1, 0x1.8p+0, 0x1.4p+1, 0x0p+0,
         0x0p+0, 0x1p+0,
        }},
};

TEST(MeasureValues, AreTheSameBitsForEveryBody) {
    // Fatal, because the loop indexes both tables with one counter.
    ASSERT_EQ(std::size(kExpected), samples().size());
    for (std::size_t s = 0; s < samples().size(); ++s) {
        const Sample& sample = samples()[s];
        // Compares the text and not the pointers. It catches rows that are out of step with
        // samples() before their numbers are compared and give a flood of misleading differences.
        ASSERT_STREQ(kExpected[s].name, sample.name);
        const std::vector<double> got = values_of(sample);
        // A lost or additional hit changes the length by nine and is reported here; stopping also
        // keeps the loop below within the recorded row.
        ASSERT_EQ(got.size(), kExpected[s].values.size()) << sample.name;
        // The comparison is on bit patterns, not with ==, which would accept −0 for +0 and would
        // never accept a NaN. EXPECT lets the loop go on, so all the differing positions of a
        // sample are listed.
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got[i]), std::bit_cast<std::uint64_t>(kExpected[s].values[i]))
                << sample.name << ", value " << i << ": " << ::testing::PrintToString(got[i]) << " against "
                << ::testing::PrintToString(kExpected[s].values[i]);
    }
}


// Many rays at each body, by a fixed formula: from a sphere of radius 30 about the centroid at
// points near it, from the centroid outwards, and along the axes through points of a coarse
// grid, which run along faces and through edges and corners of the boxes. Each ray is fired with
// `all` true and false; every hit's entity, bits and flag, or the refusal's text, is folded into
// one FNV-1a digest per body.
std::uint64_t ray_digest(const Sample& sample, std::size_t& hit_count, std::size_t& refusals) {
    // Both counters are added to and not reset, so the caller has to start them at zero. They
    // serve only the caller's check and message and do not enter the digest.
    topo::Model model;
    const topo::Body body = sample.make(model);
    math::Meter meter;
    // The rays are placed relative to the measured centroid, so a changed last bit in the mass
    // properties moves them and changes the digest as well. If this test and the one on the values
    // fail together, look at the values first.
    const Vec3 g = measure::mass_properties(model, body, meter).value().centroid;
    // The standard starting value of 64-bit FNV-1a; the multiplier in the loop below is its
    // standard prime.
    std::uint64_t digest = 0xcbf29ce484222325u;
    // Takes the word byte by byte, lowest first. The shifts make this order independent of how the
    // machine stores integers. FNV-1a mixes the byte in before it multiplies, and the product
    // wraps modulo 2⁶⁴, which is well defined for unsigned integers.
    const auto fold = [&](std::uint64_t word) {
        for (int i = 0; i < 8; ++i) {
            digest ^= (word >> (8 * i)) & 0xffu;
            digest *= 0x100000001b3u;
        }
    };
    // Folds the pattern of the double, so −0 and +0 give different digests, as they do in the test
    // of the values.
    const auto bits = [&](double x) { fold(std::bit_cast<std::uint64_t>(x)); };
    const auto fire = [&](Vec3 origin, Vec3 direction) {
        // The order, true first, is part of the digest, as is the order in which the rays
        // themselves are fired.
        for (const bool all : {true, false}) {
            auto hits = query::ray_fire(model, body, origin, direction, all);
            if (!hits) {
                ++refusals;
                // A refusal leaves its text in the digest, so rewording the message changes the
                // recorded numbers. The cast to unsigned char keeps the result the same where
                // plain char is signed: a negative char would otherwise widen to a word with its
                // upper bytes filled with ones.
                for (const char c : hits.error().message()) fold(static_cast<unsigned char>(c));
                continue;
            }
            // The count goes in first, so a miss still leaves a trace, a zero, and the boundary
            // between one ray's hits and the next is part of the digest.
            fold(hits->size());
            for (const query::RayHit& h : *hits) {
                // The hit entity's identity is folded in full, so a change in the order in which a
                // construction hands out its ids alters the digest even when the geometry stays
                // the same.
                fold(static_cast<std::uint64_t>(h.entity.id.kind()));
                fold(h.entity.id.index());
                fold(h.entity.id.generation());
                fold(static_cast<std::uint64_t>(h.entity.orientation));
                for (const double x : {h.t, h.uv.x, h.uv.y, h.point.x, h.point.y, h.point.z, h.normal.x, h.normal.y,
                                       h.normal.z})
                    bits(x);
                fold(h.tangent);
                // Counts over both values of `all`, so a hit found in both runs counts twice.
                ++hit_count;
            }
        }
    };
    constexpr int kSpiral = 64;
    // 64 steps with two rays each. The height z = 1 − (2i + 1)/64 falls evenly from 63/64 to
    // −63/64 and does not reach a pole, so the radius r below stays above zero; it is about 0.176
    // at both ends.
    for (int i = 0; i < kSpiral; ++i) {
        // A golden-angle spiral of origins, each aimed at a point within 1.5 of the centroid.
        const double z = 1 - (2 * i + 1) / double(kSpiral);
        // The library's sine and cosine may differ in the last bit from one implementation to
        // another, and such a difference moves the ray and so changes the digest.
        const double a = 2.399963229728653 * i;
        // The radius of the unit sphere's circle at height z, which makes (r·cos a, r·sin a, z) a
        // unit vector and puts the origin 30 from the centroid.
        const double r = std::sqrt(1 - z * z);
        const Vec3 from = g + 30 * Vec3{r * std::cos(a), r * std::sin(a), z};
        // The three factors 3.1, 1.7 and 0.9 differ so that the targets do not repeat along with
        // the spiral, and the rays pass the centroid at varying distances instead of all meeting
        // in it.
        const Vec3 target = g + Vec3{1.5 * std::sin(3.1 * i), 1.5 * std::cos(1.7 * i), 1.5 * std::sin(0.9 * i + 1)};
        fire(from, target - from);
        // The reverse view, starting at the centroid. For a box that is inside the material, for
        // the torus in its hole and for the sphere shell in its cavity, so rays that begin inside
        // and outside the solid are both covered.
        fire(g, from - g);
    }
    // Three axes with 6 × 6 grid points give 108 rays, which with the 128 of the spiral makes 236
    // rays, each fired twice.
    for (const int axis : {0, 1, 2})
        for (int i = -1; i <= 4; ++i)
            for (int j = -1; j <= 4; ++j) {
                // The braces set all the components to zero; only one entry of the direction is
                // filled in below, so the ray is exactly parallel to its axis.
                std::array<double, 3> origin{}, direction{};
                // The remainders pick the two other axes in turn, with coordinates from −0.5 to 2
                // in steps of 0.5. For axis 2 with i = j = 0 the ray starts at (0, 0, −40) and
                // runs up along the vertical edge of the plain box at the origin, the kind of
                // contact where tie-breaking and the tangent flag matter.
                origin[(axis + 1) % 3] = i * 0.5;
                origin[(axis + 2) % 3] = j * 0.5;
                origin[axis] = -40;
                direction[axis] = 1;
                fire({origin[0], origin[1], origin[2]}, {direction[0], direction[1], direction[2]});
            }
    return digest;
}

// The digests of the rays above, recorded from the same straightforward evaluation as the values.
const std::uint64_t kRayDigests[] = {
    0xc50d9a102211ef55,  // box
    0x3ec6a02d70b8f562,  // odd box
    0xd20d8cfe46235275,  // cylinder
    0xe1192e7c1c909b2f,  // tilted cylinder
    0xbe31071c22c331f7,  // torus
    0xf372526913d8373c,  // cone
    0x470a2c181fd61c8e,  // sphere shell
    0xa8dfc276cdb39def,  // disc with holes
};

TEST(MeasureValues, RayHitsAreTheSameBitsForManyRays) {
    // The digests are matched to the samples by position alone; the names beside them are only
    // remarks, so a reordered table shows up as wrong digests and not as a wrong name.
    ASSERT_EQ(std::size(kRayDigests), samples().size());
    for (std::size_t s = 0; s < samples().size(); ++s) {
        std::size_t hits = 0, refusals = 0;
        const std::uint64_t digest = ray_digest(samples()[s], hits, refusals);
        // Guards against a digest made up mostly of misses and refusals, which could match while
        // testing very little.
        EXPECT_GT(hits, 100u) << samples()[s].name;
        // On a failure the message gives the new digest in hexadecimal, the form the table uses.
        // The two counts come before std::hex and so print in decimal; they help to tell changed
        // hits from changed refusals.
        EXPECT_EQ(digest, kRayDigests[s]) << samples()[s].name << ": " << hits << " hits, " << refusals
                                          << " refusals, digest 0x" << std::hex << digest;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops
