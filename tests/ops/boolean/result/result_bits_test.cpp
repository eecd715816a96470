// tests/ops/boolean/result/result_bits_test.cpp: every boolean of a table leaves the same model
// bytes and the same provenance bytes as when the digests were recorded, so work done on the
// chain's speed cannot move a single bit of a result.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ios>
#include <numbers>
#include <stdexcept>
#include <span>
#include <string>
#include <vector>

#include "geom/region/profile.h"
#include "math/axis.h"
#include "ops/boolean/boolean.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/sweep/revolve.h"
#include "support/expect_near.h"
#include "platform/serial/binary.h"
#include "support/ops/query_fixture.h"
#include "topo/serial/model_serial.h"
#include "topo/serial/provenance_serial.h"

namespace norve::ops::boolean {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::made_box;
using ops::testing::made_cylinder;
using platform::Vec3;

// FNV-1a over bytes.
std::uint64_t fnv1a(std::span<const std::uint8_t> bytes, std::uint64_t digest = 0xcbf29ce484222325u) {
    for (const std::uint8_t b : bytes) {
        digest ^= b;
        digest *= 0x100000001b3u;
    }
    return digest;
}

struct Digest {
    std::uint64_t bits = 0;
    std::string refusal;  // empty when the operation built its body
};

// The operands of one boolean, made in the order listed (the target of a cut first).
using Operands = std::function<std::vector<topo::Body>(topo::Model&)>;

// The digest of the whole model after the boolean (every arena, freed slots included) and of
// the result's body handle and provenance, or of the refusal's text.
Digest result_digest(Selection selection, const Operands& operands) {
    topo::Model model;
    const std::vector<topo::Body> bodies = operands(model);
    math::Meter meter;
    const auto made = many(model, bodies, selection, meter);
    std::vector<std::uint8_t> bytes;
    platform::BinaryWriter w(bytes);
    if (!made) {
        const std::string text = made.error().message();
        bytes.assign(text.begin(), text.end());
        return {fnv1a(bytes), text};
    }
    topo::write_binary(w, model);
    w.varint(made->body.id.index);
    w.varint(made->body.id.generation);
    w.byte(static_cast<std::uint8_t>(made->body.orientation));
    platform::Serial<topo::Provenance>::write_binary(w, made->provenance);
    return {fnv1a(bytes), ""};
}

struct Case {
    const char* name;
    Selection selection;
    Operands operands;
    std::uint64_t digest;
};

topo::Body box(topo::Model& m, Vec3 min, Vec3 max) { return made_box(m, min, max).body; }
topo::Body cylinder(topo::Model& m, Vec3 base, double radius, double height) {
    return made_cylinder(m, base, radius, height).body;
}

topo::Body made_or_throw(std::expected<Made, OpError> made) {
    if (!made) throw std::runtime_error(made.error().message());
    return made->body;
}

// The cylinder of `radius` and `height` on the axis through `base` along `axis`.
topo::Body cylinder_along(topo::Model& m, Vec3 base, Vec3 axis, double radius, double height) {
    math::Meter meter;
    return made_or_throw(primitive_cylinder(m, *math::Axis::make(base, axis), radius, height, meter));
}

// The loop drawn in the xz plane (x across, z up) turned by `angle` about the z axis.
topo::Body revolved(topo::Model& m, geom::region::ProfileLoop loop, double angle) {
    math::Meter meter;
    const geom::region::Profile profile{std::move(loop), {}, geom::testing::frame({0, 0, 0}, {0, -1, 0}, {1, 0, 0})};
    return made_or_throw(sweep::revolve(m, profile, *math::Axis::make({0, 0, 0}, {0, 0, 1}), angle, meter));
}

// Two overlapping boxes, a cylinder through a box, a box inside a box, equal boxes, boxes whose
// faces overlap in a square, disjoint boxes, and several tools at once; each digest recorded
// from the chain as it stood before any of its work was shared or skipped for speed.
const std::vector<Case>& cases() {
    using S = Selection;
    using M = topo::Model;
    using Bodies = std::vector<topo::Body>;
    static const std::vector<Case> table = {
        {"fuse of overlapping boxes", S::Fuse,
         [](M& m) { return Bodies{box(m, {0, 0, 0}, {2, 2, 2}), box(m, {1, 1, 1}, {3, 3, 3})}; }, 0xb7a9b05f6b909cf4},
        {"cut of overlapping boxes", S::Cut,
         [](M& m) { return Bodies{box(m, {0, 0, 0}, {2, 2, 2}), box(m, {1, 1, 1}, {3, 3, 3})}; }, 0x331cfad24ee4572f},
        {"common of overlapping boxes", S::Common,
         [](M& m) { return Bodies{box(m, {0, 0, 0}, {2, 2, 2}), box(m, {1, 1, 1}, {3, 3, 3})}; }, 0x3bc5d03a1b5433d2},
        {"cut of a cylinder through a box", S::Cut,
         [](M& m) { return Bodies{box(m, {0, 0, 0}, {4, 4, 2}), cylinder(m, {2, 2, -1}, 1, 4)}; }, 0x249765d94cbb1c4a},
        {"fuse of a cylinder through a box", S::Fuse,
         [](M& m) { return Bodies{box(m, {0, 0, 0}, {4, 4, 2}), cylinder(m, {2, 2, -1}, 1, 4)}; }, 0xc9884f336ad7d88c},
        {"common of a cylinder across a box's edge", S::Common,
         [](M& m) { return Bodies{box(m, {0, 0, 0}, {4, 4, 2}), cylinder(m, {4, 2, 1}, 1.5, 3)}; }, 0x6fee81c6bd1509a0},
        {"cut of a box inside a box", S::Cut,
         [](M& m) { return Bodies{box(m, {0, 0, 0}, {4, 4, 4}), box(m, {1, 1, 1}, {2, 2, 2})}; }, 0xa51cf0d984d8d5a8},
        {"fuse of equal boxes", S::Fuse,
         [](M& m) { return Bodies{box(m, {0, 0, 0}, {1, 1, 1}), box(m, {0, 0, 0}, {1, 1, 1})}; }, 0xcd4e8fe0a28015f6},
        {"fuse of boxes whose faces overlap in a square", S::Fuse,
         [](M& m) { return Bodies{box(m, {0, 0, 0}, {2, 2, 2}), box(m, {2, 1, 1}, {3, 3, 3})}; }, 0xd836f52e4097752a},
        {"fuse of disjoint boxes", S::Fuse,
         [](M& m) { return Bodies{box(m, {0, 0, 0}, {1, 1, 1}), box(m, {3, 0, 0}, {5, 1, 1})}; }, 0x3cfea56c2522541b},
        {"fuse of three boxes in a row", S::Fuse,
         [](M& m) {
             return Bodies{box(m, {0, 0, 0}, {2, 2, 2}), box(m, {1, 0.5, 0.5}, {3, 1.5, 1.5}),
                           box(m, {2.5, 0, 0}, {4, 2, 2})};
         },
         0xe21d54b74f5c0312},
        {"cut of four cylinders from a plate", S::Cut,
         [](M& m) {
             Bodies out{box(m, {0, 0, 0}, {4, 4, 1})};
             for (int i = 0; i < 2; ++i)
                 for (int j = 0; j < 2; ++j) out.push_back(cylinder(m, {1.0 + 2 * i, 1.0 + 2 * j, -1}, 0.5, 3));
             return out;
         },
         0xdada249795723a4a},
        {"cut of two crossing boxes and a cylinder", S::Cut,
         [](M& m) {
             return Bodies{box(m, {0, 0, 0}, {4, 4, 2}), box(m, {-1, 1, 1}, {5, 2, 3}), box(m, {1, -1, 1}, {2, 5, 3}),
                           cylinder(m, {3, 3, -1}, 0.5, 4)};
         },
         0x855914ecfbe788ad},
        // Sections traced and fitted as splines (two quadrics, a torus against cylinders): these
        // two digests are the same before and after the walker's and the fit's work was shared.
        {"common of two crossing cylinders", S::Common,
         [](M& m) {
             return Bodies{cylinder(m, {0, 0, -3}, 1, 6), cylinder_along(m, {-3, 0, 0}, {1, 0, 0}, 0.8, 6)};
         },
         0x839994689bd8ce18},
        {"fuse of a half-turn elbow and the pipes at its ends", S::Fuse,
         [](M& m) {
             return Bodies{revolved(m, {geom::region::ProfileLoop::Circle{{2, 0}, 0.5}}, std::numbers::pi),
                           cylinder_along(m, {2, 0, 0}, {0, -1, 0}, 0.5, 3),
                           cylinder_along(m, {-2, 0, 0}, {0, -1, 0}, 0.5, 3)};
         },
         0x6a52c1626c46bfe9},
    };
    return table;
}

TEST(BooleanResultBits, EachResultKeepsItsRecordedModelAndProvenanceBytes) {
    for (const Case& c : cases()) {
        const Digest digest = result_digest(c.selection, c.operands);
        EXPECT_EQ(digest.refusal, "") << c.name;
        EXPECT_EQ(digest.bits, c.digest) << c.name << ": digest 0x" << std::hex << digest.bits;
        // The same inputs give the same bits on a second run.
        EXPECT_EQ(result_digest(c.selection, c.operands).bits, digest.bits) << c.name;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean
