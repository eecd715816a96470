// tests/ops/boolean/result/result_bits_test.cpp: every boolean of a table leaves the same model
// bytes and the same provenance bytes as when the digests were recorded, so work done on the
// chain's speed cannot move a single bit of a result.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ios>
#include <span>
#include <string>
#include <vector>

#include "ops/boolean/boolean.h"
#include "platform/serial/binary.h"
#include "support/query_fixture.h"
#include "topo/serial/model_serial.h"
#include "topo/serial/provenance_serial.h"

namespace norve::ops::boolean {
namespace NORVE_TEST_NAMESPACE {

using ops::testing::made_box;
using ops::testing::made_cylinder;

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

// The digest of the whole model after the operation (every arena, freed slots included) and of
// the result's body handle and provenance, or of the refusal's text.
Digest result_digest(const std::function<std::expected<Made, OpError>(topo::Model&, math::Meter&)>& run) {
    topo::Model model;
    math::Meter meter;
    const auto made = run(model, meter);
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
    std::function<std::expected<Made, OpError>(topo::Model&, math::Meter&)> run;
    std::uint64_t digest;
};

std::expected<Made, OpError> two(topo::Model& m, math::Meter& meter, Selection selection, topo::Body a,
                                 topo::Body b) {
    const topo::Body bodies[] = {a, b};
    return many(m, bodies, selection, meter);
}

// Two overlapping boxes, a cylinder through a box, a box inside a box, equal boxes, boxes whose
// faces overlap in a square, disjoint boxes, and several tools at once; each digest recorded from the chain
// as it stood before any of its work was shared or skipped for speed.
const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"fuse of overlapping boxes",
         [](topo::Model& m, math::Meter& meter) {
             return two(m, meter, Selection::Fuse, made_box(m, {0, 0, 0}, {2, 2, 2}).body,
                        made_box(m, {1, 1, 1}, {3, 3, 3}).body);
         },
         0x0d0af629235046b6},
        {"cut of overlapping boxes",
         [](topo::Model& m, math::Meter& meter) {
             return two(m, meter, Selection::Cut, made_box(m, {0, 0, 0}, {2, 2, 2}).body,
                        made_box(m, {1, 1, 1}, {3, 3, 3}).body);
         },
         0x5f345b422d239695},
        {"common of overlapping boxes",
         [](topo::Model& m, math::Meter& meter) {
             return two(m, meter, Selection::Common, made_box(m, {0, 0, 0}, {2, 2, 2}).body,
                        made_box(m, {1, 1, 1}, {3, 3, 3}).body);
         },
         0x87a422c9df1cb908},
        {"cut of a cylinder through a box",
         [](topo::Model& m, math::Meter& meter) {
             return two(m, meter, Selection::Cut, made_box(m, {0, 0, 0}, {4, 4, 2}).body,
                        made_cylinder(m, {2, 2, -1}, 1, 4).body);
         },
         0xded53da13e7b1094},
        {"fuse of a cylinder through a box",
         [](topo::Model& m, math::Meter& meter) {
             return two(m, meter, Selection::Fuse, made_box(m, {0, 0, 0}, {4, 4, 2}).body,
                        made_cylinder(m, {2, 2, -1}, 1, 4).body);
         },
         0xe508158b7f7e9f1c},
        {"common of a cylinder across a box's edge",
         [](topo::Model& m, math::Meter& meter) {
             return two(m, meter, Selection::Common, made_box(m, {0, 0, 0}, {4, 4, 2}).body,
                        made_cylinder(m, {4, 2, 1}, 1.5, 3).body);
         },
         0xbd4ca16ab9c4265a},
        {"cut of a box inside a box",
         [](topo::Model& m, math::Meter& meter) {
             return two(m, meter, Selection::Cut, made_box(m, {0, 0, 0}, {4, 4, 4}).body,
                        made_box(m, {1, 1, 1}, {2, 2, 2}).body);
         },
         0x592c928c49bf371d},
        {"fuse of equal boxes",
         [](topo::Model& m, math::Meter& meter) {
             return two(m, meter, Selection::Fuse, made_box(m, {0, 0, 0}, {1, 1, 1}).body,
                        made_box(m, {0, 0, 0}, {1, 1, 1}).body);
         },
         0xf9694f417b0c2a0d},
        {"fuse of boxes whose faces overlap in a square",
         [](topo::Model& m, math::Meter& meter) {
             return two(m, meter, Selection::Fuse, made_box(m, {0, 0, 0}, {2, 2, 2}).body,
                        made_box(m, {2, 1, 1}, {3, 3, 3}).body);
         },
         0x523d280e6e7eafea},
        {"fuse of disjoint boxes",
         [](topo::Model& m, math::Meter& meter) {
             return two(m, meter, Selection::Fuse, made_box(m, {0, 0, 0}, {1, 1, 1}).body,
                        made_box(m, {3, 0, 0}, {5, 1, 1}).body);
         },
         0x14fb3f757c689bc3},
        {"fuse of three boxes in a row",
         [](topo::Model& m, math::Meter& meter) {
             const topo::Body bodies[] = {made_box(m, {0, 0, 0}, {2, 2, 2}).body,
                                          made_box(m, {1, 0.5, 0.5}, {3, 1.5, 1.5}).body,
                                          made_box(m, {2.5, 0, 0}, {4, 2, 2}).body};
             return fuse_many(m, bodies, meter);
         },
         0xe21d54b74f5c0312},
        {"cut of four cylinders from a plate",
         [](topo::Model& m, math::Meter& meter) {
             const topo::Body plate = made_box(m, {0, 0, 0}, {4, 4, 1}).body;
             std::vector<topo::Body> tools;
             for (int i = 0; i < 2; ++i)
                 for (int j = 0; j < 2; ++j) tools.push_back(made_cylinder(m, {1.0 + 2 * i, 1.0 + 2 * j, -1}, 0.5, 3).body);
             return cut_many(m, plate, tools, meter);
         },
         0xdada249795723a4a},
        {"cut of two crossing boxes and a cylinder",
         [](topo::Model& m, math::Meter& meter) {
             const topo::Body target = made_box(m, {0, 0, 0}, {4, 4, 2}).body;
             const topo::Body tools[] = {made_box(m, {-1, 1, 1}, {5, 2, 3}).body,
                                         made_box(m, {1, -1, 1}, {2, 5, 3}).body,
                                         made_cylinder(m, {3, 3, -1}, 0.5, 4).body};
             return cut_many(m, target, tools, meter);
         },
         0x855914ecfbe788ad},
    };
    return table;
}

TEST(BooleanResultBits, EachResultKeepsItsRecordedModelAndProvenanceBytes) {
    for (const Case& c : cases()) {
        const Digest digest = result_digest(c.run);
        EXPECT_EQ(digest.refusal, "") << c.name;
        EXPECT_EQ(digest.bits, c.digest) << c.name << ": digest 0x" << std::hex << digest.bits;
        // The same inputs give the same bits on a second run.
        EXPECT_EQ(result_digest(c.run).bits, digest.bits) << c.name;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean
