// tests/io/step/read/assembly/placements_test.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "io/step/read/assembly/placements.h"
#include "support/io/step_assembly.h"
#include "support/io/step_geometry.h"

namespace norve::io::step::reader::assembly {
namespace NORVE_TEST_NAMESPACE {

using testing::frame;
using testing::placed_by;
using testing::placing;
using testing::ref;
using testing::shape_rep;
using testing::StepFile;
using testing::unit_scales;

using Path = std::vector<std::uint64_t>;

// The placements of a file whose DATA is `kWorld` and `data`, for the solids `solids`.
struct Placements {
    // Kept beside the result so that the parsed file lives as long as the placements taken from
    // it.
    StepFile file;
    Flat flat;

    // Throws if the walk as a whole is interrupted, because a fatal assertion cannot be used in a
    // constructor. A refusal that concerns one placement does not throw: it stays in that site or
    // placement, where the tests read it.
    Placements(const std::string& data, const std::set<std::uint64_t>& solids, const UnitsOf& units = unit_scales())
        : file(std::string(testing::kWorld) + data) {
        math::Meter meter;
        auto r = placements(file.entities, solids, units, meter);
        if (!r) throw std::runtime_error(r.error().message());
        flat = std::move(*r);
    }

    // The entries for one solid, in the order of the result, so that position k can be compared
    // with instance k. The pointers lead into flat.placed and hold only while this object lives
    // unchanged.
    std::vector<const Placed*> of(std::uint64_t solid) const {
        std::vector<const Placed*> out;
        for (const Placed& p : flat.placed)
            if (p.solid == solid) out.push_back(&p);
        return out;
    }
};

// Tells three states apart: no placement at all, a placement that was refused, and a motion. The
// outer optional has to be tested before the expected inside it.
std::string text_of(const std::optional<Transform>& t) {
    if (!t) return "unplaced";
    if (!*t) return t->error().message();
    return "placed";
}

// Without a motion the result is infinitely far away, so a comparison through near with a finite
// point fails instead of reading an absent value.
platform::Vec3 origin_of(const std::optional<Transform>& t) {
    if (!t || !*t) return {platform::kInf, platform::kInf, platform::kInf};
    return (*t)->apply({0, 0, 0});
}

bool near(platform::Vec3 a, platform::Vec3 b) { return (a - b).norm() <= 1e-12; }

// With no relationship the representation is itself a top root. Its site carries the identity,
// while the solid's own placement stays empty: it is not moved, which differs from being moved by
// an identity.
TEST(StepPlacements, ASolidInOneRepresentationStandsWhereTheFilePutsIt) {
    const Placements p(shape_rep(30, "#4,#100"), {100});
    ASSERT_EQ(p.flat.sites.size(), 1u);
    const Site& site = p.flat.sites[0];
    EXPECT_EQ(site.root, 30u);
    EXPECT_TRUE(site.path.empty());
    EXPECT_EQ(site.rep, 30u);
    ASSERT_TRUE(site.transform.has_value());
    EXPECT_EQ(*site.transform, math::Isometry::identity());
    // Each pair is the solid and the number of its instance at this site.
    EXPECT_EQ(site.solids, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{100, 0}}));
    ASSERT_EQ(p.flat.placed.size(), 1u);
    EXPECT_EQ(p.flat.placed[0].context, 20u);
    EXPECT_FALSE(p.flat.placed[0].placement.has_value());
    EXPECT_EQ(p.flat.placed[0].instance, 0u);
    EXPECT_EQ(p.flat.groups, (std::map<std::uint64_t, std::vector<std::uint64_t>>{{30, {30}}}));
}

TEST(StepPlacements, RepresentationsTiedWithoutATransformationAreOneGroupNamedByTheSmallerId) {
    // The solid's context is that of the representation listing it, #21.
    const Placements p(shape_rep(40, "#4") + shape_rep(35, "#100", 21) +
                           "#50=SHAPE_REPRESENTATION_RELATIONSHIP('',''," + ref(40) + "," + ref(35) + ");" +
                           "#51=DRAUGHTING_MODEL('',(#100),#20);#52=MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_"
                           "REPRESENTATION('',(#100),#20);",
                       {100});
    // The group is keyed by its smallest member although the relationship names #40 first. #51 and
    // #52 list the same solid under #20, but they are no representations here and appear neither
    // in the groups nor in the solid's context.
    EXPECT_EQ(p.flat.groups, (std::map<std::uint64_t, std::vector<std::uint64_t>>{{35, {35, 40}}}));
    ASSERT_EQ(p.flat.sites.size(), 1u);
    EXPECT_EQ(p.flat.sites[0].rep, 35u);
    ASSERT_EQ(p.flat.placed.size(), 1u);
    EXPECT_EQ(p.flat.placed[0].context, 21u);
}

TEST(StepPlacements, ALongChainOfTiedRepresentationsIsOneGroup) {
    // Tied from the top down, so each tie hangs the group under one more link.
    constexpr std::uint64_t kCount = 3000, kFirst = 10'000;
    // The topmost representation, #13000, is the one that lists the solid, so the solid is found
    // only if the whole chain counts as one group.
    std::string data = shape_rep(kFirst + kCount, "#4,#100");
    std::vector<std::uint64_t> ids{kFirst + kCount};
    // The test comes before the decrement, so k runs from 2999 down to 0 and the unsigned counter
    // is not used after it wraps.
    for (std::uint64_t k = kCount; k-- > 0;) {
        // Relationship ids start at 20000, clear of the representations 10000 to 13000. The first
        // tie joins #12999 to #13000 and the last joins #10000 to #10001.
        data += shape_rep(kFirst + k, "#4") + ref(2 * kFirst + k) + "=SHAPE_REPRESENTATION_RELATIONSHIP('',''," +
                ref(kFirst + k) + "," + ref(kFirst + k + 1) + ");";
        ids.push_back(kFirst + k);
    }
    // The ids were gathered in descending order, while a group lists its members in ascending
    // order.
    std::sort(ids.begin(), ids.end());
    const Placements p(data, {100});
    EXPECT_EQ(p.flat.groups, (std::map<std::uint64_t, std::vector<std::uint64_t>>{{kFirst, ids}}));
    ASSERT_EQ(p.flat.sites.size(), 1u);
    EXPECT_EQ(p.flat.sites[0].rep, kFirst);
    ASSERT_EQ(p.flat.placed.size(), 1u);
}

// An assembly #30 with the component #40 (listing solid #100) placed twice by the relationships
// #60 (at (0, 2, 0)) and #50 (at (1, 0, 0)).
std::string twice_placed() {
    // #60 is written before #50, so the order expected from the walk cannot come from the position
    // in the file.
    return shape_rep(30, "#4,#70,#80") + shape_rep(40, "#4,#100") + frame(70, {1, 0, 0}) + frame(80, {0, 2, 0}) +
           placed_by(60, 40, 30, 61, 4, 80) + placed_by(50, 40, 30, 51, 4, 70);
}

// Sites follow the relationship ids, #50 before #60, and the instances are numbered in that same
// order. The first site is the assembly itself, with an empty path and no solid.
TEST(StepPlacements, AComponentPlacedTwiceGivesTwoSitesAndInstancesInRelationshipOrder) {
    const Placements p(twice_placed(), {100});
    ASSERT_EQ(p.flat.sites.size(), 3u);
    EXPECT_EQ(p.flat.sites[0].path, Path{});
    EXPECT_EQ(p.flat.sites[1].path, Path{50});
    EXPECT_EQ(p.flat.sites[2].path, Path{60});
    // The number beside the solid is its instance, the same one that the entry in flat.placed
    // carries, so the two lists can be matched.
    EXPECT_EQ(p.flat.sites[1].solids, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{100, 0}}));
    EXPECT_EQ(p.flat.sites[2].solids, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{100, 1}}));
    EXPECT_TRUE(near((*p.flat.sites[1].transform).apply({0, 0, 0}), {1, 0, 0}));
    const auto placed = p.of(100);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0]->instance, 0u);
    EXPECT_EQ(placed[1]->instance, 1u);
    EXPECT_TRUE(near(origin_of(placed[0]->placement), {1, 0, 0}));
    EXPECT_TRUE(near(origin_of(placed[1]->placement), {0, 2, 0}));
}

// The origin of #45 goes to (1, 0, 0) in #40, the quarter turn takes that to (0, 1, 0), and the
// shift gives (10, 1, 0). Applying the parent's motion first would give (11, 0, 0) instead.
TEST(StepPlacements, NestedPlacementsApplyTheChildsMotionFirst) {
    // #40 sits in #30 turned a quarter about z (x along y) at (10, 0, 0); #45 sits in #40 at
    // (1, 0, 0), so its origin lands at (10, 1, 0).
    const Placements p(shape_rep(30, "#4,#70") + shape_rep(40, "#4,#80") + shape_rep(45, "#4,#100") +
                           frame(70, {10, 0, 0}, 5) + frame(80, {1, 0, 0}) + placed_by(50, 40, 30, 51, 4, 70) +
                           placed_by(55, 45, 40, 56, 4, 80),
                       {100});
    const auto placed = p.of(100);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_TRUE(near(origin_of(placed[0]->placement), {10, 1, 0})) << text_of(placed[0]->placement);
    ASSERT_EQ(p.flat.sites.size(), 3u);
    // A path names the relationships from the root downwards, so the outer #50 comes first.
    EXPECT_EQ(p.flat.sites[2].path, (Path{50, 55}));
}

// A refused transformation does not remove the component. It keeps its site and its one placement,
// both carrying the refusal, and a sibling placed through a sound relationship is not affected.
TEST(StepPlacements, ABrokenTransformationRefusesWhatIsPlacedThroughIt) {
    struct Case {
        std::string changes;
        UnitsOf units;
        std::string text;
    };
    // Defines #51, the operator that relationship #50 refers to. It is an instance of another type
    // than the item-defined transformation the other cases use.
    const std::string op_at_50 = "#51=CARTESIAN_TRANSFORMATION_OPERATOR_3D('','',$,#4,$,#1,$,$);";
    // The number that opens each message is the instance at fault: the relationship #50 when it
    // names no operator or an undefined one, the operator #51 when its own parameters are bad, and
    // #21 or #1 when a context or a frame is. Parameters are read one at a time, so an operator
    // with three is found short of 4, while one with two is already short of 3.
    const Case cases[] = {
        {op_at_50 + placing(50, 40, 30, 51), unit_scales(),
         "#51: CARTESIAN_TRANSFORMATION_OPERATOR_3D as an assembly's placement is outside the subset the reader maps"},
        {"#50=(REPRESENTATION_RELATIONSHIP('','',#40,#30)REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION($)"
         "SHAPE_REPRESENTATION_RELATIONSHIP());",
         unit_scales(), "#50: a relationship with a transformation that names none"},
        {placing(50, 40, 30, 59), unit_scales(), "#50: refers to #59, which the file does not define"},
        {"#51=ITEM_DEFINED_TRANSFORMATION('','',#4);" + placing(50, 40, 30, 51), unit_scales(),
         "#51: ITEM_DEFINED_TRANSFORMATION has 3 parameters, fewer than 4"},
        {"#51=ITEM_DEFINED_TRANSFORMATION('','',$,#70);" + placing(50, 40, 30, 51), unit_scales(),
         "#51: ITEM_DEFINED_TRANSFORMATION parameter 3 is not a reference"},
        {placed_by(50, 40, 30, 51, 4, 70), unit_scales({21}), "#21: the context declares no length unit"},
        {"#50=(REPRESENTATION_RELATIONSHIP('','',#40,#30)REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION()"
         "SHAPE_REPRESENTATION_RELATIONSHIP());",
         unit_scales(), "#50: a relationship with a transformation that names none"},
        {"#51=ITEM_DEFINED_TRANSFORMATION('','');" + placing(50, 40, 30, 51), unit_scales(),
         "#51: ITEM_DEFINED_TRANSFORMATION has 2 parameters, fewer than 3"},
        {"#51=ITEM_DEFINED_TRANSFORMATION('','',#4,$);" + placing(50, 40, 30, 51), unit_scales(),
         "#51: ITEM_DEFINED_TRANSFORMATION parameter 4 is not a reference"},
        // The frames are read with the operator as referrer.
        {"#51=ITEM_DEFINED_TRANSFORMATION('','',#4,#999);" + placing(50, 40, 30, 51), unit_scales(),
         "#51: refers to #999, which the file does not define"},
        {"#51=ITEM_DEFINED_TRANSFORMATION('','',#1,#70);" + placing(50, 40, 30, 51), unit_scales(),
         "#1: is CARTESIAN_POINT, where AXIS2_PLACEMENT_3D belongs"},
    };
    for (const Case& c : cases) {
        // #40 (context #21) holds #100 and is placed by #50; #45 holds #101 at (0, 2, 0), unharmed.
        const Placements p(shape_rep(30, "#4,#70,#80") + shape_rep(40, "#4,#100", 21) + shape_rep(45, "#4,#101") +
                               frame(70, {1, 0, 0}) + frame(80, {0, 2, 0}) + c.changes +
                               placed_by(60, 45, 30, 61, 4, 80),
                           {100, 101}, c.units);
        // #101 comes in through #60, whose two representations both use context #20. It therefore
        // stays placed even in the case where #21 has no length unit.
        const auto refused = p.of(100), kept = p.of(101);
        ASSERT_EQ(refused.size(), 1u) << c.text;
        EXPECT_EQ(text_of(refused[0]->placement), c.text);
        ASSERT_EQ(kept.size(), 1u) << c.text;
        EXPECT_TRUE(near(origin_of(kept[0]->placement), {0, 2, 0})) << c.text;
        // The site of #40 carries the refusal too.
        ASSERT_EQ(p.flat.sites.size(), 3u);
        // #50 is smaller than #60, so the refused site comes directly after the root.
        EXPECT_EQ(p.flat.sites[1].path, Path{50});
        ASSERT_FALSE(p.flat.sites[1].transform.has_value()) << c.text;
        EXPECT_EQ(p.flat.sites[1].transform.error().message(), c.text);
    }
}

// Each edge first tries its own transformation, and only a sound one takes over the refusal from
// above. A message thus names the nearest broken edge on the way up from the solid.
TEST(StepPlacements, AnEdgesOwnRefusalWinsOverTheOneAboveIt) {
    // #40 is placed in #30 through a foreign operator; #45 in #40 through a missing one, and #46
    // in #40 soundly.
    const Placements p(shape_rep(30, "#4") + shape_rep(40, "#4") + shape_rep(45, "#4,#100") +
                           shape_rep(46, "#4,#101") + "#51=CARTESIAN_TRANSFORMATION_OPERATOR_3D('','',$,#4,$,#1,$,$);" +
                           placing(50, 40, 30, 51) + placing(55, 45, 40, 59) + placed_by(57, 46, 40, 58, 4, 4),
                       {100, 101});
    // #55 fails by itself, so the refusal of #51 above it does not replace its message.
    EXPECT_EQ(text_of(p.of(100)[0]->placement), "#55: refers to #59, which the file does not define");
    // #57 is sound, but it hangs under #40, whose motion is unknown, so it inherits that refusal.
    EXPECT_EQ(text_of(p.of(101)[0]->placement),
              "#51: CARTESIAN_TRANSFORMATION_OPERATOR_3D as an assembly's placement is outside the subset the reader "
              "maps");
}

// Each representation is placed by the other, so neither is a top root and the walk has nowhere to
// start. Each requested solid still gets one entry, with no placement and instance 0.
TEST(StepPlacements, RepresentationsPlacingEachOtherFallBackToOneUnplacedPlacementEach) {
    const Placements p(shape_rep(30, "#4,#100") + shape_rep(40, "#4,#101", 21) + placed_by(50, 40, 30, 51, 4, 4) +
                           placed_by(60, 30, 40, 61, 4, 4),
                       {100, 101, 102});
    EXPECT_TRUE(p.flat.sites.empty());
    ASSERT_EQ(p.flat.placed.size(), 3u);
    // The context comes from the representation that lists the solid, so it is known even though
    // no site was walked.
    EXPECT_EQ(p.flat.placed[0].context, 20u);
    EXPECT_EQ(p.flat.placed[1].context, 21u);
    // A solid that no representation lists has no context.
    EXPECT_FALSE(p.flat.placed[2].context.has_value());
    for (const Placed& placed : p.flat.placed) {
        EXPECT_FALSE(placed.placement.has_value());
        EXPECT_EQ(placed.instance, 0u);
    }
}

// The walk stops after 64 edges. A solid beyond that depth is not refused: it falls back to the
// same empty placement as a solid that no site reaches.
TEST(StepPlacements, NodesSixtyFourEdgesDownAreReadAndNothingBelowThemIsReached) {
    // Representation 1000 + k lists solid 5000 + k and is placed in 1000 + k - 1 by relationship
    // 3000 + k, each a step of (1, 0, 0).
    std::string data = frame(900, {1, 0, 0}) + shape_rep(1000, "#4,#5000");
    std::set<std::uint64_t> solids{5000};
    for (std::uint64_t k = 1; k <= 65; ++k) {
        data += shape_rep(1000 + k, "#4,#" + std::to_string(5000 + k));
        // A relationship and its operator take two neighbouring ids: k = 1 uses #3002 and #3003, k
        // = 2 uses #3004 and #3005. None of them meets another.
        data += placed_by(3000 + 2 * k, 1000 + k, 1000 + k - 1, 3000 + 2 * k + 1, 4, 900);
        solids.insert(5000 + k);
    }
    const Placements p(data, solids);
    // The root and the 64 nodes below it. Representation 1065 would be the 66th node, and it is no
    // top root either, since #1064 places it.
    EXPECT_EQ(p.flat.sites.size(), 65u);
    EXPECT_EQ(p.flat.sites.back().path.size(), 64u);
    const auto deepest = p.of(5064), below = p.of(5065);
    ASSERT_EQ(deepest.size(), 1u);
    // Each of the 64 edges moves by (1, 0, 0), so the deepest solid shows that all the motions
    // were combined.
    EXPECT_TRUE(near(origin_of(deepest[0]->placement), {64, 0, 0}));
    ASSERT_EQ(below.size(), 1u);
    // The placement is absent, which differs from a present placement that holds a refusal.
    EXPECT_FALSE(below[0]->placement.has_value());
}

TEST(StepPlacements, MappedItemsPlaceTheirRepresentationOncePerGroup) {
    // #30 lists the mapped item #80 twice and its tied twin #35 lists it again: one site. The map
    // #81 places #40 by its origin #4 onto the target #70 at (3, 0, 0).
    const std::string mapped = shape_rep(30, "#4,#80,#80") + shape_rep(35, "#80") + shape_rep(40, "#4,#100") +
                               frame(70, {3, 0, 0}) + "#80=MAPPED_ITEM('',#81,#70);#81=REPRESENTATION_MAP(#4,#40);" +
                               "#90=SHAPE_REPRESENTATION_RELATIONSHIP('','',#30,#35);";
    const Placements p(mapped, {100});
    ASSERT_EQ(p.flat.sites.size(), 2u);
    // For a mapped item the path holds the item's own id, where an assembly relationship would
    // give the id of the relationship.
    EXPECT_EQ(p.flat.sites[1].path, Path{80});
    EXPECT_EQ(p.flat.sites[1].rep, 40u);
    const auto placed = p.of(100);
    ASSERT_EQ(placed.size(), 1u);
    // The motion takes the map's origin #4 onto the item's target #70, so the shift is exactly (3,
    // 0, 0).
    EXPECT_TRUE(near(origin_of(placed[0]->placement), {3, 0, 0}));
}

// If it cannot be found out which representation the item maps, nothing can hang below it. The
// item then becomes a site itself, so that the refusal is still reported.
TEST(StepPlacements, AnUnreadableMappedItemIsALeafCarryingItsRefusal) {
    struct Case {
        std::string map;
        std::string text;
    };
    // The steps are the item's map, the map's origin, the item's target and last the mapped
    // representation, and the first that fails gives the message. An item with one parameter fails
    // at the map, short of 2, while an item with two fails at the target, short of 3.
    const Case cases[] = {
        {"#80=MAPPED_ITEM('',#81,#70);#81=REPRESENTATION_MAP(#4,#70);",
         "#81: maps #70, which is no representation"},
        {"#80=MAPPED_ITEM('',#81);#81=REPRESENTATION_MAP(#4,#40);", "#80: MAPPED_ITEM has 2 parameters, fewer than 3"},
        {"#80=MAPPED_ITEM('',#70,#70);", "#70: is AXIS2_PLACEMENT_3D, where REPRESENTATION_MAP belongs"},
        {"#80=MAPPED_ITEM('',#81,#70);#81=REPRESENTATION_MAP(#4,'x');",
         "#81: REPRESENTATION_MAP parameter 2 is not a reference"},
        {"#80=MAPPED_ITEM('');", "#80: MAPPED_ITEM has 1 parameters, fewer than 2"},
        {"#80=MAPPED_ITEM('',$,#70);", "#80: MAPPED_ITEM parameter 2 is not a reference"},
        {"#80=MAPPED_ITEM('',#89,#70);", "#80: refers to #89, which the file does not define"},
        {"#80=MAPPED_ITEM('',#81,#70);#81=REPRESENTATION_MAP();", "#81: REPRESENTATION_MAP has 0 parameters, fewer than 1"},
        {"#80=MAPPED_ITEM('',#81,#70);#81=REPRESENTATION_MAP($,#40);",
         "#81: REPRESENTATION_MAP parameter 1 is not a reference"},
        {"#80=MAPPED_ITEM('',#81,#70);#81=REPRESENTATION_MAP(#4);",
         "#81: REPRESENTATION_MAP has 1 parameters, fewer than 2"},
        {"#80=MAPPED_ITEM('',#81,'t');#81=REPRESENTATION_MAP(#4,#40);",
         "#80: MAPPED_ITEM parameter 3 is not a reference"},
        // The map is read before the item's target, and the target before the mapped representation.
        {"#80=MAPPED_ITEM('',#81);#81=REPRESENTATION_MAP(#4,'x');",
         "#81: REPRESENTATION_MAP parameter 2 is not a reference"},
        {"#80=MAPPED_ITEM('',#81);#81=REPRESENTATION_MAP(#4,#70);", "#80: MAPPED_ITEM has 2 parameters, fewer than 3"},
    };
    for (const Case& c : cases) {
        const Placements p(shape_rep(30, "#4,#80") + shape_rep(40, "#4,#100") + frame(70, {3, 0, 0}) + c.map, {100});
        ASSERT_EQ(p.flat.sites.size(), 3u) << c.text;
        // The item itself is the node; #40, placed by nothing, is a top root of its own.
        const Site& leaf = p.flat.sites[1];
        // A leaf has no representation to name, so its own id #80 stands in both the path and this
        // field.
        EXPECT_EQ(leaf.rep, 80u);
        EXPECT_EQ(leaf.path, Path{80});
        ASSERT_FALSE(leaf.transform.has_value());
        EXPECT_EQ(leaf.transform.error().message(), c.text);
        // The unreadable item places nothing, so #40 keeps no parent and the walk starts from it
        // as well.
        EXPECT_EQ(p.flat.sites[2].root, 40u);
    }
}

// Unlike an unreadable map, a bad target leaves the mapped representation known. The
// representation keeps its place in the tree, and only the motion is lost.
TEST(StepPlacements, AMappedItemWhoseMotionIsRefusedStillPlacesItsRepresentation) {
    // The target #1 is no frame: #40 hangs under #30 through #80 with that refusal.
    const Placements p(shape_rep(30, "#4,#80") + shape_rep(40, "#4,#100") +
                           "#80=MAPPED_ITEM('',#81,#1);#81=REPRESENTATION_MAP(#4,#40);",
                       {100});
    // Two sites and not three: #40 was placed, so it is not walked again as a root.
    ASSERT_EQ(p.flat.sites.size(), 2u);
    const Site& placed = p.flat.sites[1];
    EXPECT_EQ(placed.root, 30u);
    EXPECT_EQ(placed.path, Path{80});
    EXPECT_EQ(placed.rep, 40u);
    ASSERT_FALSE(placed.transform.has_value());
    const std::string text = "#1: is CARTESIAN_POINT, where AXIS2_PLACEMENT_3D belongs";
    EXPECT_EQ(placed.transform.error().message(), text);
    const auto solid = p.of(100);
    ASSERT_EQ(solid.size(), 1u);
    EXPECT_EQ(text_of(solid[0]->placement), text);
}

// Neither site moves the solid, so they share instance 0, and the solid gets a single entry with
// no motion instead of one per site.
TEST(StepPlacements, TwoTopGroupsListingOneSolidGiveItOnePlacement) {
    const Placements p(shape_rep(30, "#100") + shape_rep(40, "#100"), {100});
    ASSERT_EQ(p.flat.sites.size(), 2u);
    for (const Site& site : p.flat.sites)
        EXPECT_EQ(site.solids, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{100, 0}}));
    ASSERT_EQ(p.flat.placed.size(), 1u);
}

// Representation 1000 + k places 1000 + k + 1 twice, k < depth, and lists solid 5000 + k: 2^k
// paths reach the k-th.
std::string doubling(std::uint64_t depth, std::set<std::uint64_t>& solids) {
    // The frame one step along x, used by the first of the two relationships at each level. The
    // second uses #4 on both sides and does not move the child.
    std::string data = frame(900, {1, 0, 0});
    for (std::uint64_t k = 0; k <= depth; ++k) {
        data += shape_rep(1000 + k, "#4,#" + std::to_string(5000 + k));
        solids.insert(5000 + k);
        // The last level lists its solid but has nothing below it to place.
        if (k == depth) break;
        // Each level takes four ids, two for relationships and two for operators: k = 1 uses
        // #10004 to #10007, so levels do not collide.
        data += placed_by(10000 + 4 * k, 1000 + k + 1, 1000 + k, 10001 + 4 * k, 4, 900);
        data += placed_by(10002 + 4 * k, 1000 + k + 1, 1000 + k, 10003 + 4 * k, 4, 4);
    }
    return data;
}

TEST(StepPlacements, AWalkThatDoublesAtEveryLevelIsMeteredAndCapped) {
    // Sixty levels: 2^61 sites were the walk left alone. The budget stops it.
    {
        std::set<std::uint64_t> solids;
        const StepFile file(std::string(testing::kWorld) + doubling(60, solids));
        // Far fewer ticks than the sites to walk. Running out interrupts the whole call, and no
        // partial result is returned, unlike the cap below.
        math::Meter meter(5000);
        const auto r = placements(file.entities, solids, unit_scales(), meter);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), (math::Interrupted{5000, math::StopCause::Budget}));
    }
    // Seventeen levels: 2^18 − 1 sites, past the limit; every solid below the cut gets a refused
    // placement after those walked, and the top's solid is untouched.
    {
        std::set<std::uint64_t> solids;
        const Placements p(doubling(17, solids), solids);
        // Each site here lists one solid and so stores one placement, which makes the number of
        // sites equal to the cap on placements.
        EXPECT_EQ(p.flat.sites.size(), kPlacementLimit);
        const auto top = p.of(5000);
        ASSERT_EQ(top.size(), 1u);
        // The top's solid is unplaced, neither moved nor refused, because the root has no motion
        // and the cut lies below it.
        EXPECT_TRUE(top[0]->placement.has_value() == false);
        const auto deepest = p.of(5017);
        ASSERT_FALSE(deepest.empty());
        const Placed& last = *deepest.back();
        // The optional is filled but holds an error: this instance exists and was refused, which
        // is not the same as being unplaced.
        ASSERT_TRUE(last.placement.has_value() && !last.placement->has_value());
        const Refusal& refusal = last.placement->error();
        EXPECT_EQ(refusal.kind(), RefusalKind::Unsupported);
        // The walk is a preorder of a full binary tree of 18 levels, each site one placement: the
        // site past the cap is node number kPlacementLimit (from 0) of that order.
        std::uint64_t level = 0;
        // Finds the level of node n by descending: leave the current node, then skip the first
        // child's subtree if n lies beyond it. From 100000 at level 0, n becomes 99999, below
        // 131071, so the walk stays in the first child. At level 1 it becomes 99998, which is at
        // least 65535, so 34463 is left in the second child. This goes on until n is 0 at level
        // 15.
        for (std::uint64_t n = kPlacementLimit; n > 0; ++level) {
            const std::uint64_t below = (std::uint64_t{1} << (17 - level)) - 1;  // nodes under one child
            n -= 1;
            if (n >= below) n -= below;
        }
        // Representation 1000 + k stands at level k, so the refusal names #1015, the
        // representation at the first site past the cap.
        EXPECT_EQ(refusal.entity(), 1000 + level);
        EXPECT_EQ(refusal.message(), "#" + std::to_string(refusal.entity()) +
                                         ": an assembly placing shapes at more than 100000 sites is outside the "
                                         "subset the reader maps");
        // The refused entry takes the next free instance number, after those that were walked.
        EXPECT_EQ(last.instance, deepest.size() - 1);
        for (std::size_t k = 0; k + 1 < deepest.size(); ++k) EXPECT_TRUE(deepest[k]->placement->has_value());
    }
}

// An assembly #30, listing no solid, that places the component #40 `count` times (relationships
// 10000 + 2k) where #40 lists the `listed` solids 50000 + j, then the items `more`.
std::string fan(std::uint64_t count, std::uint64_t listed, std::set<std::uint64_t>& solids,
                const std::string& more = "") {
    // The frame comes first, so the list is valid even when no solids are asked for. The solids
    // are also added to the caller's set, which is then passed on as the solids to place.
    std::string items = "#4";
    for (std::uint64_t j = 0; j < listed; ++j) {
        items += ",#" + std::to_string(50000 + j);
        solids.insert(50000 + j);
    }
    std::string data = shape_rep(30, "#4") + shape_rep(40, items + more);
    // Relationships take the even ids and operators the odd ones. Both frames are #4, so the
    // copies of #40 coincide and differ only in path and instance.
    for (std::uint64_t k = 0; k < count; ++k) data += placed_by(10000 + 2 * k, 40, 30, 10001 + 2 * k, 4, 4);
    return data;
}

TEST(StepPlacements, TheCapCountsEveryPlacementASiteStores) {
    // The root stores one (it lists no solid) and each placement of #40 stores one per solid.
    struct Case {
        std::uint64_t count;
        std::uint64_t listed;
        // Placements of #40 walked before the cap, and whether the rest are refused.
        std::uint32_t walked;
        bool refused;
    };
    // A site is stored whole or not at all. With 120 x 1000, the root and 99 copies make 1 + 99000
    // = 99001, and the next copy would reach 100001. With 3 x 40000, two copies make 80001 and the
    // third would reach 120001.
    const Case cases[] = {
        {271, 369, 271, false},   // 1 + 271 * 369 = 100000 exactly
        {120, 1000, 99, true},    // the hundredth would store the 100001st
        {3, 40000, 2, true},      // three sites, 120001 placements
        {1, 100000, 0, true},     // one placement of the component is already too many
    };
    for (const Case& c : cases) {
        std::set<std::uint64_t> solids;
        const Placements p(fan(c.count, c.listed, solids), solids);
        const std::string label = std::to_string(c.count) + " x " + std::to_string(c.listed);
        // The refused copy is not a site, so only the root and the copies walked before the cap
        // are counted.
        EXPECT_EQ(p.flat.sites.size(), 1u + c.walked) << label;
        // After the cut each listed solid gets one refused entry, however many copies were left.
        // For 120 x 1000 that is 1000 * (99 + 1) = 100000 entries, for the 21 copies not walked
        // together.
        EXPECT_EQ(p.flat.placed.size(), c.listed * (c.walked + (c.refused ? 1 : 0))) << label;
        // The first and the last listed solid are checked, which would show a cut made in the
        // middle of a site's list.
        for (const std::uint64_t solid : {std::uint64_t{50000}, 50000 + c.listed - 1}) {
            const auto placed = p.of(solid);
            ASSERT_EQ(placed.size(), c.walked + (c.refused ? 1u : 0u)) << label;
            for (std::uint32_t k = 0; k < placed.size(); ++k) {
                EXPECT_EQ(placed[k]->instance, k) << label;
                const bool last_refused = c.refused && k + 1 == placed.size();
                EXPECT_EQ(text_of(placed[k]->placement),
                          last_refused ? "#40: an assembly placing shapes at more than 100000 sites is outside the "
                                         "subset the reader maps"
                                       : "placed")
                    << label << " instance " << k;
            }
        }
    }
}

// The root stores 1 and each full copy 999 + 1. After 99 copies that is 99001, and the solids of
// the hundredth bring it to 100000, so its leaf is the first one too many.
TEST(StepPlacements, ACutAtAnUnreadableMappedItemNamesTheRepresentationListingIt) {
    // #40 lists 999 solids and the unreadable mapped item #80, and is placed 101 times: each of
    // its sites stores 999 placements and its leaf #80 one more, so the hundredth leaf would be
    // the 100001st. The 101st placement of #40 is refused.
    std::set<std::uint64_t> solids;
    const Placements p(fan(101, 999, solids, ",#80") + "#80=MAPPED_ITEM('',#89,#70);", solids);
    const auto placed = p.of(50000);
    // The hundredth copy had stored its solids before its leaf was cut, so they stay placed. The
    // one refused entry is added after them.
    ASSERT_EQ(placed.size(), 101u);
    for (std::size_t k = 0; k < 100; ++k) EXPECT_EQ(text_of(placed[k]->placement), "placed") << k;
    // The message names #40, which lists the item, although the cut fell on the leaf #80.
    EXPECT_EQ(text_of(placed[100]->placement),
              "#40: an assembly placing shapes at more than 100000 sites is outside the subset the reader maps");
}

TEST(StepPlacements, TheWalkTicksOncePerStoredPlacement) {
    // Ticks: a site with no solid takes one, a site listing n solids takes n.
    struct Case {
        std::uint64_t count;
        std::uint64_t listed;
        std::uint64_t ticks;
    };
    // With a count of 0 nothing places #40, so it is a top root beside #30 and takes 3 ticks for
    // its solids. With 4 x 0 each copy lists no solid and still takes one tick, so empty sites are
    // not free.
    const Case cases[] = {{0, 3, 1 + 3}, {2, 1, 1 + 2}, {2, 3, 1 + 6}, {4, 0, 1 + 4}};
    for (const Case& c : cases) {
        std::set<std::uint64_t> solids;
        const StepFile file(std::string(testing::kWorld) + fan(c.count, c.listed, solids));
        // One tick less must stop the walk and the exact number must let it finish. Together they
        // fix the cost from both sides.
        math::Meter short_by_one(c.ticks - 1);
        const auto stopped = placements(file.entities, solids, unit_scales(), short_by_one);
        ASSERT_FALSE(stopped.has_value()) << c.count << " x " << c.listed;
        EXPECT_EQ(stopped.error(), (math::Interrupted{c.ticks - 1, math::StopCause::Budget}));
        math::Meter enough(c.ticks);
        EXPECT_TRUE(placements(file.entities, solids, unit_scales(), enough).has_value()) << c.count << " x " << c.listed;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::io::step::reader::assembly
