// tests/ops/boolean/pave/merge_test.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ops/boolean/pave/build.h"
#include "ops/boolean/pave/meetings/hits.h"
#include "ops/boolean/pave/merge/merge.h"
#include "platform/ieee.h"
#include "support/numbers.h"
#include "support/ops/expect_ok.h"
#include "support/ops/paving_fixture.h"

namespace norve::ops::boolean::pave {
namespace NORVE_TEST_NAMESPACE {

using norve::testing::numbers::kNaN;
using ops::testing::edge_between;
using ops::testing::flat_face_at;
using ops::testing::near;
using ops::testing::ok;
using ops::testing::paired;
using ops::testing::PavingSteps;
using platform::Vec3;

// The boxes [0, 2]³ and [1, 3]³ with their pairs intersected and no point meetings yet.
struct Merging {
    // Members initialise in declaration order, and the order matters: `b` is built from the boxes'
    // model, and `edge` and `face` are looked up in `b`.
    ops::testing::Boxes boxes{{{0, 0, 0}, {2, 2, 2}}, {{1, 1, 1}, {3, 3, 3}}};
    PavingSteps b = paired(boxes.model, boxes.bodies);
    // The first box's edge along x at y = z = 0, and the second box's face at x = 1.
    const EdgeInfo& edge = edge_between(b, 0, {0, 0, 0}, {2, 0, 0});
    const FaceInfo& face = flat_face_at(b, 1, 0, 1.0);

    // An edge-face hit of `on` (the edge above by default) at curve parameter t.
    std::size_t hit(double t, Vec3 point, double radius, std::optional<topo::VertexId> end = std::nullopt,
                    bool touch = false, const EdgeInfo* on = nullptr, std::optional<topo::FaceId> at = std::nullopt) {
        const EdgeInfo& e = on ? *on : edge;
        // The face defaults to the second box's face at x = 1. Neither `t` nor `point` is checked
        // against the edge or the face, so a test may record a hit that does not lie on them.
        b.meetings.hits.push_back({std::nullopt, std::nullopt, e.edge, at.value_or(face.face), t, {}, point, end, touch});
        // `hit_radii` runs parallel to `meetings.hits`, so one radius goes in for each hit. The
        // returned index is the hit's place at this moment, and a later sort of the hits can
        // change it.
        b.meetings.hit_radii.push_back(radius);
        return b.meetings.hits.size() - 1;
    }
    topo::VertexId vertex_at(Vec3 p) const { return near(edge.start.point, p) ? edge.start.vertex : edge.end.vertex; }
};

// A candidate that names no operand vertex, so distance is the only thing that can join it to
// another.
MergeCandidate free_at(Vec3 p, double radius) { return {{}, p, radius}; }

// Labels the candidates through the model-aware `labels`, which takes pointers, so `given` has to
// outlive the call. A group's label is the index of its first member rather than a running number:
// {0, 0, 2, 0} means that 0, 1 and 3 belong together and 2 stands alone.
std::vector<std::size_t> labels_of(PavingSteps& b, const std::vector<MergeCandidate>& given) {
    std::vector<const MergeCandidate*> refs;
    for (const MergeCandidate& c : given) refs.push_back(&c);
    return ok(labels(*b.paired.model, refs, b.meter));
}

TEST(MergeLabels, JoinsWithinTheSumOfRadiiOrThroughAnOperandVertex) {
    Merging m;
    const topo::VertexId v = m.edge.start.vertex;
    const Vec3 vp = m.edge.start.point;
    const double tau = m.edge.start.tolerance;
    // The next double above 1. As 0.25 + 0.75 is exactly 1, a point this far away misses the sum
    // of the radii by the smallest possible step.
    const double hair = std::nextafter(1.0, 2.0);
    struct Case {
        const char* name;
        std::vector<MergeCandidate> given;
        std::vector<std::size_t> want;
    };
    // In the bridged case the two candidates are about 0.5 apart with radius 0 and do not meet.
    // Naming `v` brings in a candidate at the vertex with radius `tau`, which the second reaches
    // from `tau` / 2. In the case after it no candidate names the vertex, so nothing is brought in
    // and the same kind of gap stays open.
    const Case cases[] = {
        {"exactly at the sum of the radii", {free_at({0, 0, 0}, 0.25), free_at({1, 0, 0}, 0.75)}, {0, 0}},
        {"a hair further", {free_at({0, 0, 0}, 0.25), free_at({hair, 0, 0}, 0.75)}, {0, 1}},
        {"far apart on one vertex", {{{v}, {5, 0, 0}, 0.0}, {{v}, {9, 0, 0}, 0.0}}, {0, 0}},
        {"bridged by the vertex's own candidate", {{{v}, vp + Vec3{0.5, 0, 0}, 0.0}, free_at(vp + Vec3{tau / 2, 0, 0}, 0.0)},
         {0, 0}},
        {"near a vertex no candidate stands on", {free_at(vp, 0.0), free_at(vp + Vec3{tau / 2, 0, 0}, 0.0)}, {0, 1}},
        {"a point that is not a number", {free_at({kNaN, 0, 0}, 1.0), free_at({0, 0, 0}, 1.0)}, {0, 1}},
        {"a radius that is not a number", {free_at({0, 0, 0}, kNaN), free_at({0, 0, 0}, 1.0)}, {0, 1}},
        {"not a number, joined through a vertex", {{{v}, {kNaN, 0, 0}, 1.0}, {{v}, {3, 0, 0}, 0.0}}, {0, 0}},
        {"two groups interleaved",
         {free_at({0, 0, 0}, 0.1), free_at({5, 0, 0}, 0.1), free_at({0.1, 0, 0}, 0.1), free_at({5.1, 0, 0}, 0.1)},
         {0, 1, 0, 1}},
        {"a later candidate joins two groups",
         {free_at({0, 0, 0}, 0.1), free_at({1, 0, 0}, 0.1), free_at({7, 0, 0}, 0.1), free_at({0.5, 0, 0}, 0.45)},
         {0, 0, 2, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(labels_of(m.b, c.given), c.want) << c.name;
}

TEST(MergeLabels, RefusesAVertexThatDoesNotResolveAndStopsAtTheBudget) {
    Merging m;
    // The index is a live one and only the generation differs, so the lookup has to compare
    // generations to refuse it.
    const topo::VertexId stale{m.edge.start.vertex.index, m.edge.start.vertex.generation + 1};
    const MergeCandidate given[] = {free_at({0, 0, 0}, 1.0), {{stale}, {0, 0, 0}, 1.0}};
    const MergeCandidate* refs[] = {&given[0], &given[1]};
    const auto out = labels(*m.b.paired.model, refs, m.b.meter);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().message(), topo::NotFound{stale}.message());
    EXPECT_NE(out.error().message().find("does not resolve in this model"), std::string::npos);

    const MergeCandidate three[] = {free_at({0, 0, 0}, 1.0), free_at({1, 0, 0}, 1.0), free_at({2, 0, 0}, 1.0)};
    const MergeCandidate* all[] = {&three[0], &three[1], &three[2]};
    // The candidates form a chain of three and name no vertex, so there are three steps to take. A
    // budget of two stops the work before the last, and the result is an interruption rather than
    // a partial grouping.
    m.b.meter = math::Meter(2);
    const auto stopped = labels(*m.b.paired.model, all, m.b.meter);
    ASSERT_FALSE(stopped);
    ASSERT_NE(stopped.error().get_if<OpError::Interrupted>(), nullptr);
    // A fresh meter starts counting at zero, so the count read below belongs to this one call
    // alone.
    m.b.meter = math::Meter();
    ASSERT_TRUE(labels(*m.b.paired.model, all, m.b.meter));
    EXPECT_EQ(m.b.meter.count(), 3u) << "one step per working candidate";
}

// The groups as asking every pair gives them: the reference the sweep must match.
std::vector<std::size_t> every_pair_groups(const std::vector<MergeCandidate>& given) {
    // `components` closes the relation over chains: two candidates that do not meet still share a
    // label when others link them. This asks about pairs of candidates directly, which is slow but
    // has no sweep order to get wrong.
    return components(given.size(), [&](std::size_t i, std::size_t j) { return candidates_meet(given[i], given[j]); });
}

// Calls the sweep without a model. Vertex ids are only compared with each other here and need not
// resolve, and no candidate is brought in for a vertex's own position, as `labels` does.
std::vector<std::size_t> swept_groups(const std::vector<MergeCandidate>& given) {
    std::vector<const MergeCandidate*> refs;
    for (const MergeCandidate& c : given) refs.push_back(&c);
    return candidate_groups(refs);
}

// Clusters of candidates on a lattice of spacing `step`, each radius `share` of a step nudged by
// a few ulps either way (at a half, neighbours sit on either side of meeting); some share a vertex.
std::vector<MergeCandidate> lattice_clusters(std::size_t n, std::uint64_t seed, double step, double share) {
    // A linear congruential generator whose unsigned arithmetic wraps at 2^64. The same seed gives
    // the same clusters, so a failure can be repeated from the seed it prints. The shift drops the
    // low bits, which repeat with short periods in such a generator.
    std::uint64_t state = seed;
    const auto next = [&state](std::uint64_t below) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (state >> 33) % below;
    };
    std::vector<MergeCandidate> out;
    for (std::size_t k = 0; k < n; ++k) {
        // There are 9 × 9 × 2 = 162 sites, so larger clusters are bound to put several candidates
        // on one site, at distance zero from each other.
        const Vec3 p{step * double(next(9)), step * double(next(9)), step * double(next(2))};
        double r = step * share;
        // `next(7)` gives 0 to 6 and the loop runs only while the value is above 3, so 0 to 3
        // leave the radius alone and 4, 5 and 6 move it by one, two and three ulps. The second
        // loop does the same upwards, so the net shift lies between three down and three up.
        for (std::uint64_t nudge = next(7); nudge-- > 3;) r = std::nextafter(r, 0.0);
        for (std::uint64_t nudge = next(7); nudge-- > 3;) r = std::nextafter(r, 1e300);
        // About a quarter of the candidates get radius zero, which reaches another only through
        // that other's radius, a shared site or a shared vertex.
        MergeCandidate c{{}, p, next(4) == 0 ? 0.0 : r};
        // About one in eight names one of five vertices, so candidates far apart on the lattice
        // are joined through the id alone.
        if (next(8) == 0) c.vertices.push_back(topo::VertexId{std::uint32_t(next(5)), 0});
        out.push_back(std::move(c));
    }
    return out;
}

// Checks the sweep against the pairwise reference, first on extreme values written out by hand and
// then on generated clusters. The hand cases fix what rounding, overflow and NaN must lead to,
// since a sweep that skips pairs by its own arithmetic could disagree with the pairwise test
// exactly there.
TEST(MergeLabels, TheSweepGroupsAsEveryPairDoes) {
    const double inf = std::numeric_limits<double>::infinity();
    const double huge = 1e300, tiny = 1e-310;
    const double hair = std::nextafter(1.0, 2.0);
    const topo::VertexId v{3, 1}, w{4, 1};
    struct Case {
        const char* name;
        std::vector<MergeCandidate> given;
        std::vector<std::size_t> want;
    };
    // The distance is taken as computed, overflow included. Points at -1e300 and 1e300 with radii
    // 1e300 would touch on paper, but their squared distance overflows to infinity while the sum
    // of radii stays finite, so they are apart. With radii of 1e308 the sum overflows as well, and
    // infinity reaches infinity. At the small end 1e-310 squares to zero and meets at radius zero,
    // while 1e-150 squares to about 1e-300 and does not.
    const Case cases[] = {
        {"none", {}, {}},
        {"exactly at the sum of the radii", {free_at({0, 0, 0}, 0.25), free_at({1, 0, 0}, 0.75)}, {0, 0}},
        {"a hair further", {free_at({0, 0, 0}, 0.25), free_at({hair, 0, 0}, 0.75)}, {0, 1}},
        {"on the diagonal at the sum", {free_at({0, 0, 0}, 1.5), free_at({2, 2, 1}, 1.5)}, {0, 0}},
        {"far apart on one vertex, through a third", {{{v}, {5, 0, 0}, 0.0}, free_at({0, 0, 0}, 0.0), {{w, v}, {-9, 0, 0}, 0.0}},
         {0, 1, 0}},
        {"a point that is not a number", {free_at({kNaN, 0, 0}, 1.0), free_at({0, 0, 0}, 1.0)}, {0, 1}},
        {"a radius that is not a number", {free_at({0, 0, 0}, kNaN), free_at({0, 0, 0}, 1.0)}, {0, 1}},
        {"not a number, joined through a vertex", {{{v}, {kNaN, 0, 0}, 1.0}, {{v}, {3, 0, 0}, 0.0}}, {0, 0}},
        {"an infinite radius reaches every number",
         {free_at({0, 0, 0}, 0.0), free_at({1e9, 0, 0}, inf), free_at({kNaN, 0, 0}, 0.0), free_at({-3, 4, 0}, 0.0)},
         {0, 0, 2, 0}},
        {"an infinite point meets an infinite radius", {free_at({inf, 0, 0}, 1.0), free_at({0, 0, 0}, inf)}, {0, 0}},
        {"an infinite point is beyond a finite radius", {free_at({inf, 0, 0}, 1.0), free_at({0, 0, 0}, huge)}, {0, 1}},
        {"a negative radius made up by the other",
         {free_at({0, 0, 0}, -1.0), free_at({3, 0, 0}, 4.0), free_at({9, 0, 0}, -inf)}, {0, 0, 2}},
        {"huge radii whose sum overflows", {free_at({-1e308, 0, 0}, 1e308), free_at({1e308, 0, 0}, 1e308)}, {0, 0}},
        {"huge points whose squares overflow", {free_at({-huge, 0, 0}, huge), free_at({huge, 0, 0}, huge)}, {0, 1}},
        {"huge points a hair apart", {free_at({huge, 0, 0}, 0.0), free_at({std::nextafter(huge, inf), 0, 0}, 0.0)}, {0, 1}},
        {"a huge radius", {free_at({0, 0, 0}, huge), free_at({1e140, 1e140, 0}, 0.0)}, {0, 0}},
        {"points whose squares underflow meet at radius zero",
         {free_at({0, 0, 0}, 0.0), free_at({tiny, 0, 0}, 0.0), free_at({0, 1e-150, 0}, 0.0)}, {0, 0, 2}},
        {"a later candidate joins two groups",
         {free_at({0, 0, 0}, 0.1), free_at({1, 0, 0}, 0.1), free_at({7, 0, 0}, 0.1), free_at({0.5, 0, 0}, 0.45)},
         {0, 0, 2, 0}},
    };
    // The reference is held to the expected labels too, so that it has been checked itself before
    // the generated clusters rely on it.
    for (const Case& c : cases) {
        EXPECT_EQ(every_pair_groups(c.given), c.want) << c.name << " (the reference)";
        EXPECT_EQ(swept_groups(c.given), c.want) << c.name;
    }
    // Cluster sizes run from 11 to 209. At share 0.5 the radii of lattice neighbours add up to
    // about one step, so the nudged ulps decide whether they meet. At 0.25 they reach only half a
    // step, and groups come from shared sites and shared vertices.
    for (std::uint64_t seed = 1; seed <= 300; ++seed)
        for (const double step : {1.0, 0.1, 1e-7, 3e5})
            for (const double share : {0.5, 0.25}) {
                const std::vector<MergeCandidate> given = lattice_clusters(10 + seed % 200, seed, step, share);
                ASSERT_EQ(swept_groups(given), every_pair_groups(given))
                    << "seed " << seed << " step " << step << " share " << share;
            }
}

// Hits are pushed out of order and the vertices filled in by hand, so that `resort_hits` is tested
// without a merge. It has to move three things together: the hits, their parallel radii, and the
// hit indices the vertices hold.
TEST(MergeSortHits, PutsHitsBackInOrderAndRenumbersTheResultVertices) {
    Merging m;
    const EdgeInfo& other = edge_between(m.b, 0, {0, 0, 0}, {0, 2, 0});
    const topo::FaceId side = flat_face_at(m.b, 1, 1, 1.0).face;
    // Face ids depend on how the box was built, so the smaller and larger are worked out here
    // instead of assumed.
    const topo::FaceId low = std::min(m.face.face, side), high = std::max(m.face.face, side);
    m.hit(1.5, {1.5, 0, 0}, 0.5, std::nullopt, false, &m.edge, high);
    m.hit(0.5, {0, 0.5, 0}, 0.0625, std::nullopt, false, &other, low);
    m.hit(1.5, {1.5, 0, 0}, 0.25, std::nullopt, false, &m.edge, low);
    m.hit(0.0, {0, 0, 0}, 0.125, std::nullopt, false, &m.edge, low);
    // -0.0 and 0.0 compare equal as doubles, so the point is shifted by 1e-9 to let `std::find`
    // below tell this hit from the one before it. The five radii differ for the same reason: a
    // radius left behind by its hit shows up.
    m.hit(-0.0, {0, 0, 1e-9}, 1.0, std::nullopt, false, &m.edge, low);
    m.b.vertices.resize(2);
    m.b.vertices[0].hits = {0, 2};
    m.b.vertices[1].hits = {1, 3, 4};
    const std::vector<EdgeFaceHit> before = m.b.meetings.hits;
    const std::vector<double> radii = m.b.meetings.hit_radii;
    // The members are copied as hits because the indices in the vertices mean something else once
    // the hits have moved.
    std::vector<std::vector<EdgeFaceHit>> members(2);
    for (std::size_t v = 0; v < 2; ++v)
        for (const std::size_t i : m.b.vertices[v].hits) members[v].push_back(before[i]);
    resort_hits(m.b.meetings, m.b.vertices);
    ASSERT_EQ(m.b.meetings.hits.size(), before.size());
    EXPECT_TRUE(std::is_sorted(m.b.meetings.hits.begin(), m.b.meetings.hits.end(), hit_before));
    for (std::size_t k = 0; k < before.size(); ++k) {
        const auto at = std::find(m.b.meetings.hits.begin(), m.b.meetings.hits.end(), before[k]);
        ASSERT_NE(at, m.b.meetings.hits.end());
        EXPECT_EQ(m.b.meetings.hit_radii[static_cast<std::size_t>(at - m.b.meetings.hits.begin())], radii[k]) << "radius moves along";
    }
    for (std::size_t v = 0; v < 2; ++v) {
        const std::vector<std::size_t>& now = m.b.vertices[v].hits;
        EXPECT_TRUE(std::is_sorted(now.begin(), now.end()));
        // The order inside a vertex may change, so membership is compared as a set: the old
        // members must be found again, and the equal size rules out extra ones.
        std::vector<EdgeFaceHit> named;
        for (const std::size_t i : now) named.push_back(m.b.meetings.hits[i]);
        for (const EdgeFaceHit& h : members[v]) EXPECT_NE(std::find(named.begin(), named.end(), h), named.end());
        EXPECT_EQ(named.size(), members[v].size());
    }
    // Along `edge`: -0 before +0, and the two hits at 1.5 ordered by face.
    std::vector<const EdgeFaceHit*> along;
    for (const EdgeFaceHit& h : m.b.meetings.hits)
        if (h.edge == m.edge.edge) along.push_back(&h);
    ASSERT_EQ(along.size(), 4u);
    // Only the sign bit tells the two zeros apart, as `==` would accept them in either order.
    EXPECT_TRUE(std::signbit(along[0]->t));
    EXPECT_FALSE(std::signbit(along[1]->t));
    EXPECT_EQ(along[2]->face, low);
    EXPECT_EQ(along[3]->face, high);
}

// The hits lie 1e-8 apart with radii of 1e-7 each, well within their sum of 2e-7, so they fall
// into one group.
TEST(Merge, HitsOfOneEdgeAtOneCornerMakeOneVertexWithOnePaveAtTheFirstHit) {
    Merging m;
    const topo::FaceId other = flat_face_at(m.b, 1, 1, 1.0).face;
    m.hit(1.0, {1, 0, 0}, 1e-7, std::nullopt, false, nullptr, std::min(m.face.face, other));
    m.hit(1.0 + 1e-8, {1 + 1e-8, 0, 0}, 1e-7, std::nullopt, false, nullptr, std::max(m.face.face, other));
    ASSERT_TRUE(m.b.merge());
    ASSERT_EQ(m.b.vertices.size(), 1u);
    const VertexBuild& v = m.b.vertices[0];
    EXPECT_EQ(v.hits, (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(std::holds_alternative<VertexOrigin::OnEdge>(v.origin.value));
    EXPECT_EQ(v.centre, (Vec3{1, 0, 0}));
    EXPECT_EQ(m.b.meetings.hits[0].vertex, 0u);
    EXPECT_EQ(m.b.meetings.hits[1].vertex, 0u);
    // The tolerance is the radius plus the distance from the centre to the farthest point: 1e-7 +
    // 1e-8 = 1.1e-7.
    EXPECT_NEAR(v.tolerance(m.boxes.model), 1e-7 + 1e-8, 1e-15);
    m.b.pave_edges();
    ASSERT_EQ(m.b.paves.size(), 1u);
    // The second hit belongs to the same vertex on the same edge, so it adds no pave at 1 + 1e-8.
    EXPECT_EQ(m.b.paves.at(m.edge.edge), (std::vector<Pave>{{1.0, 0}}));
}

TEST(Merge, AChainMakesOneVertexWhoseToleranceCoversTheFarthestPoint) {
    Merging m;
    // Neighbours are 0.001 apart and their radii add up to 0.0012, so they meet. Hits two places
    // apart are 0.002 from each other and do not, so the four become one group only through the
    // chain.
    for (int k = 0; k < 4; ++k) m.hit(0.5 + 0.001 * k, {0.5 + 0.001 * k, 0, 0}, 0.0006);
    ASSERT_TRUE(m.b.merge());
    ASSERT_EQ(m.b.vertices.size(), 1u);
    const VertexBuild& v = m.b.vertices[0];
    EXPECT_EQ(v.points.size(), 4u);
    EXPECT_EQ(v.margin, 0.0006);
    // The centre is the first hit, not the middle of the chain, so the full length of 0.003 counts
    // towards the tolerance.
    EXPECT_NEAR(v.tolerance(m.boxes.model), 0.0006 + 0.003, 1e-12) << "the first and last lie 0.003 apart";
    const SectionVertex done = v.finish(m.boxes.model);
    EXPECT_EQ(done.point, (Vec3{0.5, 0, 0}));
    EXPECT_EQ(done.hits, (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_EQ(done.tolerance, v.tolerance(m.boxes.model));
}

TEST(Merge, AHitAtAnEndVertexSitsAtTheVertexAndPutsNoPave) {
    Merging m;
    const EdgeEnd& start = m.edge.start;
    const Vec3 off = start.point + Vec3{start.tolerance / 2, 0, 0};
    m.hit(start.tolerance / 2, off, 1e-9, start.vertex);
    // Within reach of the vertex's own candidate only: it joins through that candidate.
    m.hit(start.tolerance, start.point + Vec3{start.tolerance, 0, 0}, 0.0);
    ASSERT_TRUE(m.b.merge());
    ASSERT_EQ(m.b.vertices.size(), 1u);
    const VertexBuild& v = m.b.vertices[0];
    EXPECT_EQ(v.vertices, (std::vector<topo::VertexId>{start.vertex}));
    // An operand vertex in the group fixes the position: the result stands at the vertex's own
    // point and not at the first hit, which lies off it.
    EXPECT_EQ(v.centre_point(m.boxes.model), start.point);
    EXPECT_EQ(v.margin, start.tolerance);
    m.b.pave_edges();
    EXPECT_TRUE(m.b.paves.empty()) << "the hit on the end and the one merged with it put no pave";
}

TEST(Merge, TwoVerticesOfOneOperandInOneResultVertexFail) {
    Merging m;
    const EdgeEnd& start = m.edge.start;
    const EdgeEnd& end = m.edge.end;
    // The ends are 2 apart and the radii add up to 4, so both vertices land in one group. The
    // merge has to refuse it, because both ends of the edge would become the same point.
    m.hit(0.0, start.point, 2.0, start.vertex);
    m.hit(2.0, end.point, 2.0, end.vertex);
    const auto out = m.b.merge();
    ASSERT_FALSE(out);
    const auto* tol = out.error().get_if<OpError::Tolerance>();
    ASSERT_NE(tol, nullptr);
    const topo::VertexId later = std::max(start.vertex, end.vertex);
    EXPECT_EQ(tol->entity, topo::Shape(topo::Vertex{later, m.boxes.bodies[0].orientation}));
    // The merged vertex can still be read after the failure, and the error carries its tolerance
    // as the one wanted.
    EXPECT_EQ(tol->wanted, m.b.vertices[0].tolerance(m.boxes.model));
    EXPECT_NE(out.error().message().find("above the model's maximum"), std::string::npos);
}

TEST(Merge, AVertexAboveTheMaximumToleranceFailsNamingItsFirstHitsEdge) {
    Merging m;
    const EdgeInfo& other = edge_between(m.b, 0, {0, 0, 0}, {0, 2, 0});
    m.hit(1.0, {1, 0, 0}, 0.004);
    // The points are 0.007 apart, within the radii's sum of 0.008, so they join and need 0.004 +
    // 0.007 = 0.011. The point is not on `other`, which runs along y; merging looks only at the
    // recorded point and radius.
    m.hit(0.5, {1.007, 0, 0}, 0.004, std::nullopt, false, &other);
    const auto out = m.b.merge();
    ASSERT_FALSE(out);
    const auto* tol = out.error().get_if<OpError::Tolerance>();
    ASSERT_NE(tol, nullptr);
    EXPECT_EQ(tol->entity, topo::Shape(topo::Edge{m.edge.edge, m.boxes.bodies[0].orientation}));
    EXPECT_GT(tol->wanted, m.boxes.model.precision().max_tolerance);

    Merging under;
    under.hit(1.0, {1, 0, 0}, 0.004);
    under.hit(1.001, {1.001, 0, 0}, 0.004);
    EXPECT_TRUE(under.b.merge()) << "0.004 + 0.001 stays under the maximum";
}

// The closing `true` marks these meetings as touches. The edge crossing at (1, 0, 0) has radius 1
// and the hit lies 0.75 away, so the two would join if a touching crossing were taken as a
// candidate.
TEST(Merge, TangentMeetingsAreNeverMergedAndALoneTouchKeepsNoVertex) {
    Merging m;
    m.b.meetings.section_crossings.push_back({std::nullopt, 0, {0, 1}, {0, 0}, {1, 1, 1}, true});
    m.b.meetings.section_crossing_radii.push_back(1.0);
    m.b.meetings.crossings.push_back({std::nullopt, 0, m.edge.edge, 1.0, m.edge.edge, 1.0, {1, 0, 0}, true});
    m.b.meetings.crossing_radii.push_back(1.0);
    const std::size_t lone = m.hit(0.25, {0.25, 0, 0}, 1e-7, std::nullopt, true);
    ASSERT_TRUE(m.b.merge());
    EXPECT_TRUE(m.b.vertices.empty());
    EXPECT_FALSE(m.b.meetings.section_crossings[0].vertex);
    EXPECT_FALSE(m.b.meetings.crossings[0].vertex);
    EXPECT_FALSE(m.b.meetings.hits[lone].vertex);
    m.b.pave_edges();
    EXPECT_TRUE(m.b.paves.empty());
}

TEST(Merge, ATouchWithinReachOrOnAnEndIsMergedLikeACrossing) {
    Merging m;
    m.hit(1.0, {1, 0, 0}, 1e-7);
    // A touch counts when it has something to stand on. This one is 1e-8 from a real crossing and
    // joins its vertex, while the next has no hit near it but lies on the edge's end vertex and so
    // makes a result vertex there.
    const std::size_t reached = m.hit(1.0 + 1e-8, {1 + 1e-8, 0, 0}, 1e-7, std::nullopt, true);
    const std::size_t on_end = m.hit(2.0, m.edge.end.point, 1e-7, m.edge.end.vertex, true);
    ASSERT_TRUE(m.b.merge());
    ASSERT_EQ(m.b.vertices.size(), 2u);
    EXPECT_EQ(m.b.meetings.hits[reached].vertex, 0u);
    EXPECT_EQ(m.b.meetings.hits[on_end].vertex, 1u);
    EXPECT_EQ(m.b.vertices[1].vertices, (std::vector<topo::VertexId>{m.edge.end.vertex}));
}

TEST(Merge, SectionCrossingsAndTriplePointsMakeVerticesOfTheirOwnOrigin) {
    Merging m;
    m.b.meetings.section_crossings.push_back({std::nullopt, 0, {0, 1}, {0, 0}, {1, 1, 1}, false});
    m.b.meetings.section_crossing_radii.push_back(1e-7);
    // This triple point is 1e-8 from the section crossing and joins it, and the vertex keeps the
    // section crossing as its origin. The one at (1.5, 1.5, 1.5) is out of reach and makes a
    // vertex of its own.
    m.b.meetings.triple_points.push_back({std::nullopt, 0, 0, m.face.face, 0.0, {1, 1, 1 + 1e-8}});
    m.b.meetings.triple_point_radii.push_back(1e-7);
    m.b.meetings.triple_points.push_back({std::nullopt, 0, 0, m.face.face, 0.0, {1.5, 1.5, 1.5}});
    m.b.meetings.triple_point_radii.push_back(1e-7);
    ASSERT_TRUE(m.b.merge());
    ASSERT_EQ(m.b.vertices.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<VertexOrigin::SectionCrossing>(m.b.vertices[0].origin.value));
    EXPECT_TRUE(std::holds_alternative<VertexOrigin::TriplePoint>(m.b.vertices[1].origin.value));
    // Neither kind of meeting sets a centre, so `centre_point` falls back on the first point of
    // the group.
    EXPECT_FALSE(m.b.vertices[0].centre);
    EXPECT_EQ(m.b.vertices[0].section_crossings, (std::vector<std::size_t>{0}));
    EXPECT_EQ(m.b.vertices[0].triple_points, (std::vector<std::size_t>{0}));
    EXPECT_EQ(m.b.vertices[1].triple_points, (std::vector<std::size_t>{1}));
    EXPECT_EQ(m.b.meetings.triple_points[1].vertex, 1u);
    EXPECT_EQ(m.b.vertices[0].centre_point(m.boxes.model), (Vec3{1, 1, 1})) << "the first point without a centre";
}

TEST(Merge, AnEdgeCrossingStandsOnTheEndVertexWhoseToleranceHoldsIt) {
    Merging m;
    const EdgeInfo& b_edge = edge_between(m.b, 1, {1, 1, 1}, {3, 1, 1});
    // The point decides which end the crossing stands on: it is the first edge's end, while both
    // ends of `b_edge` are √3 away. The result vertex therefore takes up one operand vertex, and
    // `b_edge` is treated as crossed inside.
    m.b.meetings.crossings.push_back({std::nullopt, 0, m.edge.edge, 2.0, b_edge.edge, 0.0, m.edge.end.point, false});
    m.b.meetings.crossing_radii.push_back(1e-7);
    ASSERT_TRUE(m.b.merge());
    ASSERT_EQ(m.b.vertices.size(), 1u);
    EXPECT_EQ(m.b.vertices[0].vertices, (std::vector<topo::VertexId>{m.edge.end.vertex}));
    EXPECT_EQ(m.b.vertices[0].crossings, (std::vector<std::size_t>{0}));
    EXPECT_EQ(m.b.meetings.crossings[0].vertex, 0u);
    m.b.pave_edges();
    EXPECT_EQ(m.b.paves.size(), 1u) << "the other edge is paved, not the one whose end it is";
    EXPECT_EQ(m.b.paves.at(b_edge.edge), (std::vector<Pave>{{0.0, 0}}));
}

TEST(Merge, ASingleCrossingListsBothEdgesEndsInHitOrderAndASecondMemberSortsThem) {
    // Two boxes sharing the corner (2, 2, 2): the first box's edge ending there and the second's
    // starting there.
    // The later-made box is the first operand, so its vertex ids are the larger.
    ops::testing::Boxes boxes{{{0, 0, 0}, {2, 2, 2}}, {{2, 2, 2}, {4, 4, 4}}};
    const topo::Body operands[] = {boxes.bodies[1], boxes.bodies[0]};
    PavingSteps b = ops::testing::gathered(boxes.model, operands);
    // `gathered` is used here in place of `paired`, and the crossing below names pair 0, so a pair
    // with an empty intersection is added by hand. `pair_faces` runs parallel to `pairs` and needs
    // its entry too.
    b.paired.pairs.push_back({geom::SurfaceIntersection::Empty{}, {b.paired.faces[0][0].face, b.paired.faces[1][0].face}, {0, 1}});
    b.paired.pair_faces.push_back({0, 0});
    const EdgeInfo& ea = edge_between(b, 0, {2, 2, 2}, {4, 2, 2});
    const EdgeInfo& eb = edge_between(b, 1, {2, 2, 0}, {2, 2, 2});
    const topo::VertexId va = near(ea.start.point, {2, 2, 2}) ? ea.start.vertex : ea.end.vertex;
    const topo::VertexId vb = near(eb.start.point, {2, 2, 2}) ? eb.start.vertex : eb.end.vertex;
    // The order checks below mean something only if the first edge's vertex has the larger id,
    // since otherwise hit order and sorted order would be the same.
    ASSERT_GT(va, vb);
    b.meetings.crossings.push_back({std::nullopt, 0, ea.edge, 2.0, eb.edge, 0.0, {2, 2, 2}, false});
    b.meetings.crossing_radii.push_back(1e-7);
    // Copied before the merge, which writes into `b`, so that the second half starts from the same
    // unmerged crossing.
    PavingSteps joined = b;
    ASSERT_TRUE(b.merge());
    ASSERT_EQ(b.vertices.size(), 1u);
    // The two vertices belong to different operands, so sharing one result vertex is allowed here,
    // unlike two vertices of the same operand.
    EXPECT_EQ(b.vertices[0].vertices, (std::vector<topo::VertexId>{va, vb})) << "hit order, unsorted";
    EXPECT_EQ(b.vertices[0].centre_point(boxes.model), (Vec3{2, 2, 2}));
    b.pave_edges();
    EXPECT_TRUE(b.paves.empty()) << "the crossing lies on both edges' ends";

    joined.meetings.triple_points.push_back({std::nullopt, 0, 0, b.paired.faces[1][0].face, 0.0, {2, 2, 2}});
    joined.meetings.triple_point_radii.push_back(1e-7);
    ASSERT_TRUE(joined.merge());
    ASSERT_EQ(joined.vertices.size(), 1u);
    EXPECT_EQ(joined.vertices[0].vertices, (std::vector<topo::VertexId>{vb, va})) << "sorted";
}

TEST(PaveEdges, ACrossingPavesEachEdgeAtItsOwnParameterAndEqualParametersKeepTheirOrder) {
    Merging m;
    const EdgeInfo& b_edge = edge_between(m.b, 1, {1, 1, 1}, {1, 3, 1});
    m.b.meetings.crossings.push_back({std::nullopt, 0, m.edge.edge, 0.75, b_edge.edge, 1.25, {0.75, 0.5, 0.5}, false});
    m.b.meetings.crossing_radii.push_back(1e-7);
    // Pushed after the crossing, yet it becomes vertex 0, because hits are numbered before edge
    // crossings. Its point is about 0.71 from the crossing's, so the two stay separate vertices
    // although their parameters on the edge are equal.
    m.hit(0.75, {0.75, 0, 0}, 1e-7);
    ASSERT_TRUE(m.b.merge());
    ASSERT_EQ(m.b.vertices.size(), 2u);
    m.b.pave_edges();
    EXPECT_EQ(m.b.paves.at(m.edge.edge), (std::vector<Pave>{{0.75, 0}, {0.75, 1}}))
        << "the hit's pave is proposed first";
    EXPECT_EQ(m.b.paves.at(b_edge.edge), (std::vector<Pave>{{1.25, 1}}));
}

TEST(PaveBuildMerge, TheDriverMergesEveryHitAndPavesItsEdge) {
    ops::testing::Boxes boxes{{{0, 0, 0}, {2, 2, 2}}, {{1, 1, 1}, {3, 3, 3}}};
    math::Meter meter;
    const Interferences out = ok(build(boxes.model, boxes.bodies, meter));
    // Three edges of the first box run from its corner (2, 2, 2) out through the second box's
    // faces, as at (2, 2, 1), and three edges of the second run from (1, 1, 1) through the
    // first's, as at (2, 1, 1).
    ASSERT_EQ(out.hits.size(), 6u);
    ASSERT_EQ(out.vertices.size(), 6u);
    // Six hits with six different vertex numbers below 6 use each vertex exactly once, so no two
    // hits were merged.
    std::vector<bool> seen(6, false);
    for (const EdgeFaceHit& h : out.hits) {
        ASSERT_TRUE(h.vertex);
        ASSERT_LT(*h.vertex, 6u);
        EXPECT_FALSE(seen[*h.vertex]);
        seen[*h.vertex] = true;
        const SectionVertex& v = out.vertices[*h.vertex];
        // Exact equality holds because a vertex made from one hit takes that hit's point unchanged
        // as its centre.
        EXPECT_EQ(v.point, h.point);
        EXPECT_TRUE(v.vertices.empty());
        EXPECT_EQ(out.paves.at(h.edge), (std::vector<Pave>{{h.t, *h.vertex}}));
    }
    // Six paved edges for six hits: no edge is crossed twice, and none has a pave without a hit.
    EXPECT_EQ(out.paves.size(), 6u);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::ops::boolean::pave
