// tests/io/step/read/assembly/graph_test.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "io/step/read/assembly/graph.h"
#include "io/step/read/assembly/placements.h"
#include "support/io/step_assembly.h"
#include "support/io/step_geometry.h"

namespace norve::io::step::reader::assembly {
namespace NORVE_TEST_NAMESPACE {

using testing::frame;
using testing::placed_by;
using testing::ref;
using testing::shape_rep;
using testing::StepFile;
using testing::unit_scales;

using Ids = std::vector<std::uint64_t>;
using GroupMap = std::map<std::uint64_t, Ids>;

TEST(StepAssemblyGraph, RepresentationsAreTheRecordsEndingInRepresentationWithItemsAndAContext) {
    struct Case {
        std::string instance;
        // The items and context of #30, or none when #30 is no representation.
        std::optional<std::pair<Ids, std::uint64_t>> representation;
    };
    const Case cases[] = {
        {"#30=SHAPE_REPRESENTATION('',(#4,#100),#20);", {{{4, 100}, 20}}},
        {"#30=ADVANCED_BREP_SHAPE_REPRESENTATION('',(#100),#21);", {{{100}, 21}}},
        {"#30=REPRESENTATION('',(#100),#20);", {{{100}, 20}}},
        // Items that are not references are left out.
        {"#30=SHAPE_REPRESENTATION('',(#4,1.5,'x',$,#100),#20);", {{{4, 100}, 20}}},
        {"#30=SHAPE_REPRESENTATION('',(),#20);", {{{}, 20}}},
        {"#30=SHAPE_REPRESENTATION('',(#100));", std::nullopt},
        {"#30=SHAPE_REPRESENTATION('',#100,#20);", std::nullopt},
        {"#30=SHAPE_REPRESENTATION('',(#100),$);", std::nullopt},
        {"#30=SHAPE_DEFINITION_REPRESENTATION(#4,#20);", std::nullopt},
        {"#30=SHAPE_REPRESENTATION_RELATIONSHIP('','',#4,#20);", std::nullopt},
        {"#30=DRAUGHTING_MODEL('',(#100),#20);", std::nullopt},
        {"#30=PRESENTATION_REPRESENTATION('',(#100),#20);", std::nullopt},
        {"#30=MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_REPRESENTATION('',(#100),#20);", std::nullopt},
        // A draughting model or presentation record excludes the whole instance.
        {"#30=(DRAUGHTING_MODEL()SHAPE_REPRESENTATION('',(#100),#20));", std::nullopt},
        {"#30=(PRESENTATION_REPRESENTATION()SHAPE_REPRESENTATION('',(#100),#20));", std::nullopt},
        // Of two qualifying records the later counts; one that does not qualify changes nothing.
        {"#30=(REPRESENTATION('',(#100),#20)SHAPE_REPRESENTATION('',(#101),#21));", {{{101}, 21}}},
        {"#30=(REPRESENTATION('',(#100),#20)SHAPE_REPRESENTATION('',(#101)));", {{{100}, 20}}},
        {"#30=(GEOMETRIC_REPRESENTATION_ITEM()SHAPE_REPRESENTATION('',(#100),#20));", {{{100}, 20}}},
    };
    for (const Case& c : cases) {
        const StepFile file(std::string(testing::kWorld) + c.instance);
        const auto found = representations(file.exchange.instances);
        const auto at = found.find(30);
        if (!c.representation) {
            EXPECT_EQ(at, found.end()) << c.instance;
            continue;
        }
        ASSERT_NE(at, found.end()) << c.instance;
        EXPECT_EQ(at->second.items, c.representation->first) << c.instance;
        EXPECT_EQ(at->second.context, c.representation->second) << c.instance;
        EXPECT_EQ(found.size(), 1u) << c.instance;
    }
}

// The groups and the (root, path) of every site of #30 (empty), #40 (listing #100) and #45
// (listing #101) with the relationships of `data`.
struct Related {
    GroupMap groups;
    std::vector<std::pair<std::uint64_t, Ids>> sites;
};

Related related(const std::string& data) {
    const StepFile file(std::string(testing::kWorld) + shape_rep(30, "#4") + shape_rep(40, "#4,#100") +
                        shape_rep(45, "#4,#101") + "#51=ITEM_DEFINED_TRANSFORMATION('','',#4,#4);" + data);
    math::Meter meter;
    const Flat flat = placements(file.entities, {100, 101}, unit_scales(), meter).value();
    Related out{flat.groups, {}};
    for (const Site& site : flat.sites) out.sites.emplace_back(site.root, site.path);
    return out;
}

TEST(StepAssemblyGraph, RelationshipsTieGroupsOrPlaceARepresentationByTheirRecords) {
    struct Case {
        std::string relationship;
        GroupMap groups;
        std::vector<std::pair<std::uint64_t, Ids>> sites;
    };
    const GroupMap separate{{30, {30}}, {40, {40}}, {45, {45}}};
    const std::vector<std::pair<std::uint64_t, Ids>> unrelated{{30, {}}, {40, {}}, {45, {}}};
    const std::vector<std::pair<std::uint64_t, Ids>> placed{{30, {}}, {30, {50}}, {45, {}}};
    const Case cases[] = {
        // Without a transformation, one shape: the larger root hangs under the smaller.
        {"#50=SHAPE_REPRESENTATION_RELATIONSHIP('','',#40,#30);", {{30, {30, 40}}, {45, {45}}}, {{30, {}}, {45, {}}}},
        {"#50=REPRESENTATION_RELATIONSHIP('','',#30,#40);", {{30, {30, 40}}, {45, {45}}}, {{30, {}}, {45, {}}}},
        {"#50=SHAPE_REPRESENTATION_RELATIONSHIP('','',#45,#40);#52=SHAPE_REPRESENTATION_RELATIONSHIP('','',#40,#30);",
         {{30, {30, 40, 45}}},
         {{30, {}}}},
        // Records that do not qualify leave every representation separate.
        {"#50=SHAPE_REPRESENTATION_RELATIONSHIP('','',#40);", separate, unrelated},
        {"#50=SHAPE_REPRESENTATION_RELATIONSHIP('','',#40,#99);", separate, unrelated},
        {"#50=SHAPE_REPRESENTATION_RELATIONSHIP('','',#40,#4);", separate, unrelated},
        {"#50=SHAPE_REPRESENTATION_RELATIONSHIP('','',#40,'x');", separate, unrelated},
        {"#50=DEFINITIONAL_REPRESENTATION_RELATIONSHIP('','',#40,#30);", separate, unrelated},
        {"#50=REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION(#51);", separate, unrelated},
        // The exact REPRESENTATION_RELATIONSHIP is the record, even when a shape one would do.
        {"#50=(REPRESENTATION_RELATIONSHIP('','',#40)SHAPE_REPRESENTATION_RELATIONSHIP('','',#40,#30));", separate,
         unrelated},
        // With a transformation, rep_1 is placed in rep_2 through either relationship record.
        {"#50=(REPRESENTATION_RELATIONSHIP('','',#40,#30)REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION(#51)"
         "SHAPE_REPRESENTATION_RELATIONSHIP());",
         separate, placed},
        {"#50=(REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION(#51)SHAPE_REPRESENTATION_RELATIONSHIP('','',#40,#30));",
         separate, placed},
        {"#50=(REPRESENTATION_RELATIONSHIP('','',#30,#40)REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION(#51));",
         separate,
         {{40, {}}, {40, {50}}, {45, {}}}},
    };
    for (const Case& c : cases) {
        const Related r = related(c.relationship);
        EXPECT_EQ(r.groups, c.groups) << c.relationship;
        EXPECT_EQ(r.sites, c.sites) << c.relationship;
    }
}

// The group of every id under `ties`, found by a flood over the ties: each id's smallest tied id.
using Ties = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

std::map<std::uint64_t, std::uint64_t> flooded(const Ids& ids, const Ties& ties) {
    std::map<std::uint64_t, std::uint64_t> out;
    for (const std::uint64_t start : ids) {
        if (out.contains(start)) continue;
        std::set<std::uint64_t> reached{start};
        std::vector<std::uint64_t> pending{start};
        while (!pending.empty()) {
            const std::uint64_t at = pending.back();
            pending.pop_back();
            for (const auto& [a, b] : ties) {
                if (a == at && reached.insert(b).second) pending.push_back(b);
                if (b == at && reached.insert(a).second) pending.push_back(a);
            }
        }
        for (const std::uint64_t id : reached) out[id] = *reached.begin();
    }
    return out;
}

TEST(StepAssemblyGraph, GroupsAreTheTiedRepresentationsNamedByTheirSmallestIdInAnyTieOrder) {
    constexpr std::uint64_t kCount = 60;
    Ids ids;
    for (std::uint64_t k = 0; k < kCount; ++k) ids.push_back(10 + 3 * k);
    const auto id = [&](std::uint64_t k) { return ids[k % kCount]; };
    Ties down, up, star, split;
    for (std::uint64_t k = kCount - 1; k > 0; --k) down.emplace_back(id(k - 1), id(k));
    for (std::uint64_t k = 0; k + 1 < kCount; ++k) up.emplace_back(id(k + 1), id(k));
    for (std::uint64_t k = 1; k < kCount; ++k) star.emplace_back(id(kCount - 1), id(k - 1));
    // Three groups: by k mod 3, each tied as a chain from the top down.
    for (std::uint64_t k = kCount - 1; k >= 3; --k) split.emplace_back(id(k), id(k - 3));
    // A chain tied from the top down, then its deepest member tied to everything again.
    Ties chained = down;
    for (std::uint64_t k = 0; k < kCount; ++k) chained.emplace_back(id(kCount - 1), id(k));
    std::vector<Ties> orders{{}, down, up, star, split, chained};
    std::mt19937 shuffle(7);
    for (int round = 0; round < 4; ++round) {
        Ties shuffled = round % 2 == 0 ? chained : split;
        std::shuffle(shuffled.begin(), shuffled.end(), shuffle);
        orders.push_back(std::move(shuffled));
    }
    std::map<std::uint64_t, Representation> representations;
    for (const std::uint64_t r : ids) representations.emplace(r, Representation{{}, 4});
    for (std::size_t c = 0; c < orders.size(); ++c) {
        Groups groups(representations);
        for (const auto& [a, b] : orders[c]) groups.unite(a, b);
        const auto expected = flooded(ids, orders[c]);
        for (const std::uint64_t r : ids) EXPECT_EQ(groups.root(r), expected.at(r)) << "order " << c << ", #" << r;
        groups.settle();
        for (const std::uint64_t r : ids) EXPECT_EQ(groups.root(r), expected.at(r)) << "order " << c << ", #" << r;
        // An id that is no representation is its own group.
        EXPECT_EQ(groups.root(11), 11u);
    }
}

TEST(StepAssemblyGraph, AChainThatComesBackIsCutWhereItWouldRepeatAGroup) {
    // #30 is the top root; #40 and #45 lie below it, and the relationships of each case lead back.
    struct Case {
        std::string back;
        std::vector<std::pair<std::uint64_t, Ids>> sites;
    };
    const std::string down = placed_by(50, 40, 30, 51, 4, 4) + placed_by(55, 45, 40, 56, 4, 4);
    const Case cases[] = {
        // #45 places #40 again: that edge is skipped under #45, which sits on #40's chain.
        {placed_by(60, 40, 45, 61, 4, 4), {{30, {}}, {30, {50}}, {30, {50, 55}}}},
        // #45 places itself.
        {placed_by(60, 45, 45, 61, 4, 4), {{30, {}}, {30, {50}}, {30, {50, 55}}}},
        // #45 places #41, tied to #40, so into #40's group.
        {shape_rep(41, "#4") + "#62=SHAPE_REPRESENTATION_RELATIONSHIP('','',#41,#40);" +
             placed_by(60, 41, 45, 61, 4, 4),
         {{30, {}}, {30, {50}}, {30, {50, 55}}}},
        // #45 places #46, which places #40: the cut comes one level lower.
        {shape_rep(46, "#4") + placed_by(60, 46, 45, 61, 4, 4) + placed_by(65, 40, 46, 66, 4, 4),
         {{30, {}}, {30, {50}}, {30, {50, 55}}, {30, {50, 55, 60}}}},
        // #40 places #45 a second time: a second path, no cycle.
        {placed_by(60, 45, 40, 61, 4, 4), {{30, {}}, {30, {50}}, {30, {50, 55}}, {30, {50, 60}}}},
    };
    for (const Case& c : cases) {
        const StepFile file(std::string(testing::kWorld) + shape_rep(30, "#4") + shape_rep(40, "#4,#100") +
                            shape_rep(45, "#4,#101") + down + c.back);
        math::Meter meter;
        const Flat flat = placements(file.entities, {100, 101}, unit_scales(), meter).value();
        std::vector<std::pair<std::uint64_t, Ids>> sites;
        for (const Site& site : flat.sites) sites.emplace_back(site.root, site.path);
        EXPECT_EQ(sites, c.sites) << c.back;
        // Every solid is placed once per site of its group, none left unplaced.
        for (const Placed& placed : flat.placed) EXPECT_TRUE(placed.placement.has_value()) << c.back;
    }
}

// A units lookup in which context #21 has the length scale 2 and context #22 declares no length
// unit.
std::expected<Units, Refusal> scaled_units(std::uint64_t context) {
    if (context == 22) return std::unexpected(Refusal::NoLengthUnit{context});
    Units u;
    u.length = context == 21 ? 2.0 : 1.0;
    return u;
}

TEST(StepAssemblyGraph, ADisplacementTakesPointsOutOfTheFirstFrameIntoTheSecond) {
    // #70 at (1, 0, 0) with x along y; #80 at (0, 0, 5) with the world's axes.
    struct Case {
        std::uint64_t item_1, context_1, item_2, context_2;
        // Child points and where they land in the parent.
        std::vector<std::pair<platform::Vec3, platform::Vec3>> moves;
    };
    const Case cases[] = {
        {70, 20, 80, 20, {{{1, 0, 0}, {0, 0, 5}}, {{1, 1, 0}, {1, 0, 5}}, {{0, 0, 0}, {0, 1, 5}}}},
        {80, 20, 70, 20, {{{0, 0, 5}, {1, 0, 0}}, {{1, 0, 5}, {1, 1, 0}}, {{0, 1, 5}, {0, 0, 0}}}},
        {70, 20, 70, 20, {{{0, 0, 0}, {0, 0, 0}}, {{3, -2, 7}, {3, -2, 7}}}},
        // The child's frame read at length scale 2 stands at (2, 0, 0) in the read's unit.
        {70, 21, 4, 20, {{{2, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 2, 0}}, {{2, 3, 0}, {3, 0, 0}}}},
        {4, 20, 70, 21, {{{0, 0, 0}, {2, 0, 0}}, {{1, 0, 0}, {2, 1, 0}}}},
    };
    const StepFile file(std::string(testing::kWorld) + frame(70, {1, 0, 0}, 5) + frame(80, {0, 0, 5}));
    for (const Case& c : cases) {
        const Transform t = displacement(file.entities, 51, c.item_1, c.context_1, c.item_2, c.context_2, scaled_units);
        ASSERT_TRUE(t.has_value()) << c.item_1 << " to " << c.item_2 << ": " << t.error().message();
        for (const auto& [from, to] : c.moves)
            EXPECT_LE((t->apply(from) - to).norm(), 1e-12)
                << c.item_1 << " to " << c.item_2 << " at " << ::testing::PrintToString(from);
    }
}

TEST(StepAssemblyGraph, ADisplacementRefusesWithItsFirstFailingStep) {
    // Steps in order: the first context, the first frame, the second context, the second frame.
    struct Case {
        std::uint64_t item_1, context_1, item_2, context_2;
        std::string text;
    };
    const Case cases[] = {
        {70, 22, 80, 22, "#22: the context declares no length unit"},
        {1, 20, 80, 22, "#1: is CARTESIAN_POINT, where AXIS2_PLACEMENT_3D belongs"},
        {999, 20, 1, 20, "#51: refers to #999, which the file does not define"},
        {70, 20, 1, 22, "#22: the context declares no length unit"},
        {70, 20, 998, 20, "#51: refers to #998, which the file does not define"},
        {70, 20, 90, 20, "#90: AXIS2_PLACEMENT_3D parameter 2 is not a reference"},
    };
    const StepFile file(std::string(testing::kWorld) + frame(70, {1, 0, 0}, 5) + frame(80, {0, 0, 5}) +
                        "#90=AXIS2_PLACEMENT_3D('',$,$,$);");
    for (const Case& c : cases) {
        const Transform t = displacement(file.entities, 51, c.item_1, c.context_1, c.item_2, c.context_2, scaled_units);
        ASSERT_FALSE(t.has_value()) << c.text;
        EXPECT_EQ(t.error().message(), c.text);
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::io::step::reader::assembly
