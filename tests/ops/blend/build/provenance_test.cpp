// tests/ops/blend/build/provenance_test.cpp
#include "ops/blend/build/provenance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ops/blend_fixture.h"
#include "support/ops/expect_ok.h"
#include "support/ops/plain_blend.h"

namespace norve::ops::blend {
namespace NORVE_TEST_NAMESPACE {

using platform::Vec3;
using topo::Shape;
using testing::BlendOn;
using testing::edge_between;

// A rebuild's result over made ids that name nothing in a model: vertex i is v(100 + i), edge i
// e(200 + i), added face i f(300 + i). Its provenance holds one modified entry, which stays.
edit::Rewritten rebuilt() {
    edit::Rewritten out;
    for (std::uint32_t i = 0; i < 12; ++i) out.vertices.push_back({100 + i, 0});
    for (std::uint32_t i = 0; i < 12; ++i) out.edges.push_back({200 + i, 0});
    for (std::uint32_t i = 0; i < 6; ++i) out.faces.push_back({300 + i, 0});
    out.body = topo::Body{{7, 0}};
    out.provenance.add_modified(topo::Face{{1, 0}}, topo::Face{{9, 0}});
    return out;
}

Shape v(std::uint32_t i) { return topo::Vertex{{100 + i, 0}}; }
Shape e(std::uint32_t i) { return topo::Edge{{200 + i, 0}}; }
Shape f(std::uint32_t i) { return topo::Face{{300 + i, 0}}; }

// The blend pieces and made records of one build, each made list index-aligned with its pieces.
struct Pieces {
    topo::Model model;
    topo::Body body = testing::unit_box(model);
    BlendOn on{model, body, 0.2};
    std::vector<Blend> blends;
    std::vector<Ring> rings;
    Joins joins;
    Drafted drafted;
    topo::EdgeId x, y, z;  // the box's edges along x, y and z at the origin

    Pieces() {
        x = edge_between(model, body, {0, 0, 0}, Vec3{1, 0, 0});
        y = edge_between(model, body, {0, 0, 0}, Vec3{0, 1, 0});
        z = edge_between(model, body, {0, 0, 0}, Vec3{0, 0, 1});
    }
    std::expected<ops::Made, OpError> run() const { return record(rebuilt(), blends, rings, joins, drafted); }
};

Ring ring_on(topo::EdgeId edge, bool closed) {
    Ring ring{RingEnds{RingEnds::Seam(RingSeam{})}, {}, std::nullopt, geom::Surface{}, edge};
    if (!closed) {
        const RingEnd end{RingEnd::Junction{}};
        ring.ends = RingEnds{RingEnds::Ends(std::array<RingEnd, 2>{end, end})};
    }
    return ring;
}

Miter miter_of(topo::EdgeId a, topo::EdgeId b, std::optional<std::uint8_t> trimmed) {
    Miter m;
    m.edges = {a, b};
    if (trimmed) {
        m.trim = TrimArc{};
        m.trim->slot = *trimmed;
    }
    return m;
}

TEST(BlendProvenance, RecordsWhatEachPieceMadeUnderItsBlendedEdge) {
    Pieces p;
    p.blends.push_back(testing::plain_blend(p.on.ctx, p.x));
    StripeMade stripe;
    stripe.face = 0;
    stripe.contacts = {0, 1};
    stripe.end_edges = {std::vector<std::size_t>{2}, std::vector<std::size_t>{3, 4}};
    stripe.corner_vertices = {{{0, 1}, {2, 3}}};
    stripe.extra_vertices = {4};
    p.drafted.stripes.push_back(stripe);

    // A plain miter adds nothing; a trimmed one lists its end vertex under its wider blend's edge.
    p.joins.miters = {miter_of(p.x, p.y, std::nullopt), miter_of(p.x, p.z, 1)};
    p.drafted.miters = {MiterMade{std::nullopt, 5, 6, 5}, MiterMade{std::pair<std::size_t, std::size_t>{8, 6}, 9, 7, 7}};

    // A corner's face and pole edge under each of its three edges, after what the x edge has.
    Corner corner{};
    corner.edges = {p.x, p.y, p.z};
    p.joins.corners.push_back(corner);
    p.drafted.corners.push_back(CornerMade{8, {9, 10, 11}, {9, 10, 11}, 1});

    // A closed ring lists its seam and its two vertices once; an open one both end edges and
    // all four vertices.
    const topo::EdgeId rim = edge_between(p.model, p.body, {0, 1, 1}, Vec3{1, 1, 1});
    p.rings = {ring_on(p.y, true), ring_on(rim, false)};
    p.drafted.rings = {Made{{0, 1, 0, 1}, {2, 3}, {4, 4}, 2}, Made{{5, 6, 7, 8}, {9, 10}, {11, 0}, 3}};

    const ops::Made made = testing::ok(p.run());
    EXPECT_EQ(made.body, (topo::Body{{7, 0}}));
    const topo::Provenance& provenance = made.provenance;
    const auto list = [&](topo::EdgeId edge) {
        const auto shapes = provenance.generated_from(topo::Edge{edge});
        return std::vector<Shape>(shapes.begin(), shapes.end());
    };
    EXPECT_EQ(list(p.x), (std::vector<Shape>{f(0), e(0), e(1), e(2), e(3), e(4), v(0), v(1), v(2), v(3), v(4), f(1),
                                              e(8)}));
    EXPECT_EQ(list(p.y), (std::vector<Shape>{f(1), e(8), f(2), e(2), e(3), e(4), v(0), v(1)}));
    EXPECT_EQ(list(p.z), (std::vector<Shape>{v(7), f(1), e(8)}));
    EXPECT_EQ(list(rim), (std::vector<Shape>{f(3), e(9), e(10), e(11), e(0), v(5), v(6), v(7), v(8)}));
    EXPECT_EQ(provenance.generated().size(), 4u);
    EXPECT_EQ(provenance.modified_from(topo::Face{{1, 0}}).size(), 1u);
}

TEST(BlendProvenance, RefusesMadeListsThatDoNotMatchThePieces) {
    struct Case {
        std::string name, message;
    };
    const Case cases[] = {
        {"stripe", "kernel bug: a made stripe per blend was not found"},
        {"miter", "kernel bug: a made miter per miter was not found"},
        {"corner", "kernel bug: a made corner per corner was not found"},
        {"ring", "kernel bug: a made ring per ring was not found"},
    };
    for (const Case& c : cases) {
        Pieces p;
        if (c.name == "stripe") p.blends.push_back(testing::plain_blend(p.on.ctx, p.x));
        if (c.name == "miter") p.joins.miters.push_back(miter_of(p.x, p.y, 0));
        if (c.name == "corner") p.drafted.corners.emplace_back();
        if (c.name == "ring") p.drafted.rings.emplace_back();
        const auto result = p.run();
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error().message(), c.message) << c.name;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::blend
