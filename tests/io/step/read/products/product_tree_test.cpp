// tests/io/step/read/products/product_tree_test.cpp
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "io/step/read/products/product_tree.h"
#include "support/io/step_assembly.h"
#include "support/io/step_geometry.h"

namespace norve::io::step::reader::products {
namespace NORVE_TEST_NAMESPACE {

using testing::frame;
using testing::placed_by;
using testing::placing;
using testing::ref;
using testing::shape_rep;
using testing::StepFile;
using testing::unit_scales;

// A product #id with its formation #id + 1, definition #id + 2, definition shape #id + 3 and the
// SHAPE_DEFINITION_REPRESENTATION #id + 4 of representation `rep`; `names` are the PRODUCT's id
// and name parameters.
std::string product(std::uint64_t id, std::uint64_t rep, const std::string& names = "'p','part'") {
    // Uses the five consecutive ids from id to id + 4, so a caller must keep other entities out of
    // that range; product(200, 30) takes #200 to #204. Each entity names the one before it, and
    // the last also names rep, which ties the chain to a representation.
    return ref(id) + "=PRODUCT(" + names + ",'',());" + ref(id + 1) +
           "=PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE('',''," + ref(id) + ",.NOT_KNOWN.);" + ref(id + 2) +
           "=PRODUCT_DEFINITION('design',''," + ref(id + 1) + ",#99);" + ref(id + 3) +
           "=PRODUCT_DEFINITION_SHAPE('',''," + ref(id + 2) + ");" + ref(id + 4) +
           "=SHAPE_DEFINITION_REPRESENTATION(" + ref(id + 3) + "," + ref(rep) + ");";
}

// The tree of a file, with the read's solids indexed in placement order as the read driver
// indexes them.
struct Tree {
    StepFile file;
    assembly::Flat flat;
    SolidIndex index;

    // The file member is declared first and so is parsed before the body runs; the body needs its
    // entities to compute flat, and flat to fill index. The solids set says which entity ids count
    // as solids.
    Tree(const std::string& data, const std::set<std::uint64_t>& solids) : file(std::string(testing::kWorld) + data) {
        // This meter is separate from the one given to build, so the work of placing solids does
        // not use up a budget a test sets for the build.
        math::Meter meter;
        flat = assembly::placements(file.entities, solids, unit_scales(), meter).value();
        // The size is read before the insertion, so the first placed solid gets 0, the next 1, and
        // so on. The key pairs solid and instance because one solid placed twice needs two
        // indices.
        for (const assembly::Placed& p : flat.placed) index.emplace(std::pair{p.solid, p.instance}, index.size());
    }

    // Takes the caller's meter so that a test can limit the work and see the interruption as an
    // error value. The call is qualified because the member name build hides the namespace
    // function.
    std::expected<ProductTree, math::Interrupted> build(math::Meter& meter) const {
        return products::build(file.exchange.instances, flat, index, meter);
    }
    // For tests that expect the build to finish: value() throws if it was interrupted, which fails
    // the test.
    ProductTree build() const {
        math::Meter meter;
        return build(meter).value();
    }
};

TEST(StepProductTree, OnePartIsOneRootWithItsProductNameAndSolid) {
    const Tree t(shape_rep(30, "#4,#100") + product(200, 30), {100});
    const ProductTree tree = t.build();
    ASSERT_EQ(tree.roots.size(), 1u);
    const Occurrence& root = tree.roots[0];
    // An occurrence is identified by its PRODUCT_DEFINITION, here 200 + 2, and not by the PRODUCT
    // #200 itself.
    EXPECT_EQ(root.product, 202u);
    EXPECT_EQ(root.name, "part");
    ASSERT_TRUE(root.placement.has_value());
    // Nothing places a root, so its placement is the identity exactly and needs no tolerance.
    EXPECT_EQ(*root.placement, math::Isometry::identity());
    EXPECT_FALSE(root.colour.has_value());
    EXPECT_EQ(root.solids, std::vector<std::size_t>{0});
    EXPECT_TRUE(root.children.empty());
    EXPECT_TRUE(tree.face_colours.empty());
}

TEST(StepProductTree, AProductIsNamedByItsNameElseItsIdElseNothing) {
    struct Case {
        std::string names;
        std::string name;
    };
    // The left side is the PRODUCT's id and name as written, the right side the expected name. An
    // unset $ counts as empty. Only the name is tested for blanks: 'nut' with a blank name gives
    // "nut", but a blank id behind a blank name is returned as it stands, " ".
    const Case cases[] = {
        {"'p1','Bolt'", "Bolt"}, {"'p1',''", "p1"}, {"'',''", ""}, {"'p1',$", "p1"}, {"$,$", ""}, {"$,''", ""},
        // A blank name is no name; a name with blanks around a word is kept as written.
        {"'nut',' '", "nut"}, {"'nut','   '", "nut"}, {"' ',' '", " "}, {"'p1',' Bolt '", " Bolt "},
    };
    for (const Case& c : cases) {
        const Tree t(shape_rep(30, "#4,#100") + product(200, 30, c.names), {100});
        const ProductTree tree = t.build();
        ASSERT_EQ(tree.roots.size(), 1u) << c.names;
        EXPECT_EQ(tree.roots[0].name, c.name) << c.names;
    }
}

TEST(StepProductTree, ABrokenProductChainKeepsTheProductAndGivesTheEmptyName) {
    // The definition #202 names a formation the file does not define, or a formation of no
    // PRODUCT.
    const std::string cases[] = {
        "#202=PRODUCT_DEFINITION('design','',#290,#99);",
        "#201=PRODUCT_DEFINITION_FORMATION('','',#4);",
        "#201=APPLICATION_CONTEXT('');",
    };
    for (const std::string& change : cases) {
        std::string data = shape_rep(30, "#4,#100") + product(200, 30);
        // Each change starts with the id of the entity it replaces, so the text before the equals
        // sign, such as #202, says which one to overwrite.
        const std::string at = change.substr(0, change.find('='));
        // Searching for the id with its equals sign finds the entity's definition and skips
        // mentions of the id in other entities' parameters. The id must be one that product(200,
        // 30) writes, or replace would throw on the failed search.
        const std::size_t from = data.find(at + "=");
        // The length runs from the id through the closing semicolon, so exactly one entity is
        // exchanged and its neighbours stay whole.
        data.replace(from, data.find(';', from) + 1 - from, change);
        const Tree t(data, {100});
        const ProductTree tree = t.build();
        ASSERT_EQ(tree.roots.size(), 1u) << change;
        // The links from the representation to the definition #202 are intact, so the product is
        // still found; only the step from the definition to a name fails.
        EXPECT_EQ(tree.roots[0].product, 202u) << change;
        EXPECT_EQ(tree.roots[0].name, "") << change;
    }
}

TEST(StepProductTree, AComponentPlacedTwiceIsTwoChildrenOfOneRoot) {
    const Tree t(shape_rep(30, "#4,#70,#80") + shape_rep(40, "#4,#100") + frame(70, {1, 0, 0}) +
                     frame(80, {0, 2, 0}) + placed_by(50, 40, 30, 51, 4, 70) + placed_by(60, 40, 30, 61, 4, 80) +
                     product(200, 30, "'a','assembly'") + product(300, 40, "'c','component'"),
                 {100});
    // Relationships #50 and #60 both place #40 in #30, at frames #70 and #80, so one
    // representation has to appear as two occurrences.
    const ProductTree tree = t.build();
    ASSERT_EQ(tree.roots.size(), 1u);
    const Occurrence& root = tree.roots[0];
    EXPECT_EQ(root.product, 202u);
    EXPECT_EQ(root.name, "assembly");
    // The solid is listed by the component's representation #40, so it belongs to the children and
    // is not repeated on the assembly.
    EXPECT_TRUE(root.solids.empty());
    ASSERT_EQ(root.children.size(), 2u);
    const platform::Vec3 at[] = {{1, 0, 0}, {0, 2, 0}};
    for (std::size_t k = 0; k < 2; ++k) {
        const Occurrence& child = root.children[k];
        EXPECT_EQ(child.product, 302u);
        EXPECT_EQ(child.name, "component");
        // Both children show solid #100, but as instances 0 and 1, which the index numbers 0 and
        // 1.
        EXPECT_EQ(child.solids, std::vector<std::size_t>{k});
        ASSERT_TRUE(child.placement.has_value());
        // Applying the placement to the origin gives its translation, which is compared within a
        // tolerance because the transform is computed from two frames.
        EXPECT_LE(((*child.placement).apply({0, 0, 0}) - at[k]).norm(), 1e-12);
        EXPECT_TRUE(child.children.empty());
    }
}

TEST(StepProductTree, ARefusedPlacementShowsOnItsOccurrence) {
    const Tree t(shape_rep(30, "#4") + shape_rep(40, "#4,#100") +
                     "#51=CARTESIAN_TRANSFORMATION_OPERATOR_3D('','',$,#4,$,#1,$,$);" + placing(50, 40, 30, 51),
                 {100});
    // Neither representation has a product here. The root is still kept because it has a child,
    // and the child because it holds a solid.
    const ProductTree tree = t.build();
    ASSERT_EQ(tree.roots.size(), 1u);
    ASSERT_EQ(tree.roots[0].children.size(), 1u);
    const Occurrence& child = tree.roots[0].children[0];
    // This has to stop the test on failure, since error() may be called only when there is no
    // placement.
    ASSERT_FALSE(child.placement.has_value());
    // The message names the transformation #51, not the relationship #50 that uses it.
    EXPECT_EQ(child.placement.error().message(),
              "#51: CARTESIAN_TRANSFORMATION_OPERATOR_3D as an assembly's placement is outside the subset the reader "
              "maps");
    // A refused placement does not remove the solid: it is still counted among the placed solids
    // and keeps its index.
    EXPECT_EQ(child.solids, std::vector<std::size_t>{0});
}

TEST(StepProductTree, NodesWithNothingToShowAreDropped) {
    // #35 has no product, solids or children: no occurrence. #30 has no product but places #40,
    // which has one: an occurrence of empty name.
    const Tree t(shape_rep(35, "#4") + shape_rep(30, "#4") + shape_rep(40, "#4") + placed_by(50, 40, 30, 51, 4, 4) +
                     product(300, 40, "'c','component'"),
                 {});
    const ProductTree tree = t.build();
    // One root is left because #35 is dropped. No solids are given, so #40 is kept for its product
    // alone and #30 for its child alone.
    ASSERT_EQ(tree.roots.size(), 1u);
    EXPECT_FALSE(tree.roots[0].product.has_value());
    EXPECT_EQ(tree.roots[0].name, "");
    ASSERT_EQ(tree.roots[0].children.size(), 1u);
    EXPECT_EQ(tree.roots[0].children[0].name, "component");
}

TEST(StepProductTree, ABudgetThatRunsOutInterruptsTheBuild) {
    const Tree t(shape_rep(30, "#4,#70,#80") + shape_rep(40, "#4,#100") + frame(70, {1, 0, 0}) +
                     frame(80, {0, 2, 0}) + placed_by(50, 40, 30, 51, 4, 70) + placed_by(60, 40, 30, 61, 4, 80),
                 {100});
    // The tree has three occurrences, the root and two children, and the build needs a budget of
    // exactly 3. Every smaller budget, 0 to 2, must stop it, so a change in what the build charges
    // for shows up here.
    for (std::uint64_t budget = 0; budget < 3; ++budget) {
        math::Meter meter(budget);
        const auto built = t.build(meter);
        ASSERT_FALSE(built.has_value()) << budget;
        // The error reports the budget that ran out and the cause. The outer parentheses keep the
        // macro from splitting the braced value at its comma.
        EXPECT_EQ(built.error(), (math::Interrupted{budget, math::StopCause::Budget}));
    }
    math::Meter enough(3);
    EXPECT_TRUE(t.build(enough).has_value());
}

// The products #200 ('a', "first") and #300 ('b', "second") with their formations #201 and #301,
// definitions #202 and #302 and definition shapes #203 and #303, tied to no representation.
const std::string kTwoProducts =
    "#200=PRODUCT('a','first','',());#201=PRODUCT_DEFINITION_FORMATION('','',#200);"
    "#202=PRODUCT_DEFINITION('design','',#201,#99);#203=PRODUCT_DEFINITION_SHAPE('','',#202);"
    "#300=PRODUCT('b','second','',());#301=PRODUCT_DEFINITION_FORMATION('','',#300);"
    "#302=PRODUCT_DEFINITION('design','',#301,#99);#303=PRODUCT_DEFINITION_SHAPE('','',#302);";

// The one root of a file holding #30 (listing solid #100) and `data`.
Occurrence only_root(const std::string& data) {
    const Tree t(shape_rep(30, "#4,#100") + data, {100});
    ProductTree tree = t.build();
    // A fatal gtest assertion cannot be used in a function that returns a value, so a wrong root
    // count throws instead, which fails the calling test and guards the access to the first root.
    if (tree.roots.size() != 1) throw std::runtime_error(std::to_string(tree.roots.size()) + " roots");
    // The root is a part of a local tree, which a plain return would copy with all its children;
    // the move hands it over instead.
    return std::move(tree.roots[0]);
}

TEST(StepProductTree, AShapesProductComesThroughItsDefinitionChain) {
    struct Case {
        std::string chain;
        std::optional<std::uint64_t> product;
        std::string name;
    };
    // This part is the same in every case; a case's chain supplies the entities from the
    // definition #202 onwards.
    const std::string formation = "#200=PRODUCT('p','bolt','',());#201=PRODUCT_DEFINITION_FORMATION('','',#200);";
    const std::string shape = "#203=PRODUCT_DEFINITION_SHAPE('','',#202);";
    const std::string sdr = "#204=SHAPE_DEFINITION_REPRESENTATION(#203,#30);";
    // Each case alters one link between #30 and the product. The product is lost when the
    // definition is absent or of another kind, when #203 is of another kind or names no
    // definition, or when #204 lacks a usable parameter. The last case names the definition #202
    // directly, without its shape, and that is not followed either.
    const Case cases[] = {
        {"#202=PRODUCT_DEFINITION('design','',#201,#99);" + shape + sdr, 202, "bolt"},
        {"#202=PRODUCT_DEFINITION_WITH_ASSOCIATED_DOCUMENTS('design','',#201,#99,());" + shape + sdr, 202, "bolt"},
        // A definition too short to name its formation is still the product, with no name.
        {"#202=PRODUCT_DEFINITION('design','');" + shape + sdr, 202, ""},
        {"#202=PRODUCT_DEFINITION_CONTEXT('',#99,'design');" + shape + sdr, std::nullopt, ""},
        {shape + sdr, std::nullopt, ""},
        {"#202=PRODUCT_DEFINITION('design','',#201,#99);#203=PRODUCT_DEFINITION_SHAPE('','');" + sdr, std::nullopt,
         ""},
        {"#202=PRODUCT_DEFINITION('design','',#201,#99);#203=PRODUCT_DEFINITION_SHAPE('','',$);" + sdr, std::nullopt,
         ""},
        {"#202=PRODUCT_DEFINITION('design','',#201,#99);#203=PROPERTY_DEFINITION('','',#202);" + sdr, std::nullopt,
         ""},
        {"#202=PRODUCT_DEFINITION('design','',#201,#99);" + shape + "#204=SHAPE_DEFINITION_REPRESENTATION(#203);",
         std::nullopt, ""},
        {"#202=PRODUCT_DEFINITION('design','',#201,#99);" + shape + "#204=SHAPE_DEFINITION_REPRESENTATION($,#30);",
         std::nullopt, ""},
        {"#202=PRODUCT_DEFINITION('design','',#201,#99);" + shape + "#204=SHAPE_DEFINITION_REPRESENTATION(#202,#30);",
         std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const Occurrence root = only_root(formation + c.chain);
        EXPECT_EQ(root.product, c.product) << c.chain;
        EXPECT_EQ(root.name, c.name) << c.chain;
        // The solid comes from what #30 lists and not from the product chain, so it stays, and
        // keeps the root alive, even where no product is found.
        EXPECT_EQ(root.solids, std::vector<std::size_t>{0}) << c.chain;
    }
}

TEST(StepProductTree, TheLowestDefinitionOfTheFirstMemberWithOneNamesTheGroup) {
    struct Case {
        std::string data;
        std::uint64_t product;
        std::string name;
    };
    // #35 is tied to #30, so the group is #30's.
    const std::string tied = shape_rep(35, "#4") + "#40=SHAPE_REPRESENTATION_RELATIONSHIP('','',#35,#30);";
    // The first two cases swap the products between #150 and #160, which shows that the id of the
    // SHAPE_DEFINITION_REPRESENTATION decides, not the product's. In the last case #150 is lower
    // but belongs to #35, so #160 on the smaller member #30 wins and gives 202.
    const Case cases[] = {
        {"#150=SHAPE_DEFINITION_REPRESENTATION(#203,#30);#160=SHAPE_DEFINITION_REPRESENTATION(#303,#30);", 202,
         "first"},
        {"#150=SHAPE_DEFINITION_REPRESENTATION(#303,#30);#160=SHAPE_DEFINITION_REPRESENTATION(#203,#30);", 302,
         "second"},
        // A lower definition that does not lead to a product is passed over.
        {"#150=SHAPE_DEFINITION_REPRESENTATION(#203);#160=SHAPE_DEFINITION_REPRESENTATION(#303,#30);", 302, "second"},
        {"#150=SHAPE_DEFINITION_REPRESENTATION(#999,#30);#160=SHAPE_DEFINITION_REPRESENTATION(#303,#30);", 302,
         "second"},
        {"#150=SHAPE_DEFINITION_REPRESENTATION(#202,#30);#160=SHAPE_DEFINITION_REPRESENTATION(#303,#30);", 302,
         "second"},
        // In a group, the smallest member with a definition counts, whatever the definitions' ids.
        {tied + "#150=SHAPE_DEFINITION_REPRESENTATION(#303,#35);", 302, "second"},
        {tied + "#150=SHAPE_DEFINITION_REPRESENTATION(#303,#35);#160=SHAPE_DEFINITION_REPRESENTATION(#203,#30);", 202,
         "first"},
    };
    for (const Case& c : cases) {
        const Occurrence root = only_root(kTwoProducts + c.data);
        EXPECT_EQ(root.product, c.product) << c.data;
        EXPECT_EQ(root.name, c.name) << c.data;
    }
}

TEST(StepProductTree, TopGroupsAreRootsInAscendingOrder) {
    // #30 has a product and a solid, #35 neither (dropped), #40 a product only, #45 a solid only.
    const Tree t(shape_rep(45, "#4,#101") + shape_rep(40, "#4") + shape_rep(35, "#4") + shape_rep(30, "#4,#100") +
                     kTwoProducts + "#150=SHAPE_DEFINITION_REPRESENTATION(#203,#30);" +
                     "#160=SHAPE_DEFINITION_REPRESENTATION(#303,#40);",
                 {100, 101});
    // The representations are written from #45 down to #30, so ascending roots can come only from
    // ordering by id, not from the order in the file.
    const ProductTree tree = t.build();
    ASSERT_EQ(tree.roots.size(), 3u);
    const std::optional<std::uint64_t> products[] = {202, 302, std::nullopt};
    const std::string names[] = {"first", "second", ""};
    // Solid #100 is placed first and #101 second, so the roots of #30 and #45 hold 0 and 1, while
    // #40 lists no solid.
    const std::vector<std::size_t> solids[] = {{0}, {}, {1}};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(tree.roots[k].product, products[k]) << k;
        EXPECT_EQ(tree.roots[k].name, names[k]) << k;
        EXPECT_EQ(tree.roots[k].solids, solids[k]) << k;
        ASSERT_TRUE(tree.roots[k].placement.has_value());
        EXPECT_EQ(*tree.roots[k].placement, math::Isometry::identity());
        EXPECT_TRUE(tree.roots[k].children.empty()) << k;
    }
}

TEST(StepProductTree, ThreeLevelsNestEachNodeUnderItsOwnParent) {
    // #30 ("first", listing #102) places #40 ("second", listing #101) twice, at (1, 0, 0) by #50
    // and at (0, 2, 0) by #60; #40 places #45 ("third", listing #100) at (0, 0, 3) by #55.
    // Placed order: (#100, 0), (#100, 1), (#101, 0), (#101, 1), (#102, 0).
    const Tree t(shape_rep(30, "#4,#102") + shape_rep(40, "#4,#101") + shape_rep(45, "#4,#100") +
                     frame(70, {1, 0, 0}) + frame(80, {0, 2, 0}) + frame(90, {0, 0, 3}) +
                     placed_by(50, 40, 30, 51, 4, 70) + placed_by(60, 40, 30, 61, 4, 80) +
                     placed_by(55, 45, 40, 56, 4, 90) + kTwoProducts +
                     "#150=SHAPE_DEFINITION_REPRESENTATION(#203,#30);#160=SHAPE_DEFINITION_REPRESENTATION(#303,#40);" +
                     product(400, 45, "'c','third'"),
                 {100, 101, 102});
    const ProductTree tree = t.build();
    // A refused placement gives a point at infinity, so the distance checks below fail plainly
    // instead of reading a value that is not there.
    const auto origin = [](const Occurrence& o) {
        return o.placement ? o.placement->apply({0, 0, 0}) : platform::Vec3{platform::kInf, 0, 0};
    };
    ASSERT_EQ(tree.roots.size(), 1u);
    const Occurrence& root = tree.roots[0];
    EXPECT_EQ(root.name, "first");
    // The root's own solid #102 comes last in the placed order, after two instances each of #100
    // and #101, hence index 4.
    EXPECT_EQ(root.solids, std::vector<std::size_t>{4});
    ASSERT_EQ(root.children.size(), 2u);
    const platform::Vec3 at[] = {{1, 0, 0}, {0, 2, 0}};
    for (std::size_t k = 0; k < 2; ++k) {
        const Occurrence& child = root.children[k];
        EXPECT_EQ(child.product, 302u) << k;
        EXPECT_EQ(child.name, "second") << k;
        // The two instances of #101 follow the two of #100, so the children hold 2 and 3.
        EXPECT_EQ(child.solids, std::vector<std::size_t>{2 + k}) << k;
        EXPECT_LE((origin(child) - at[k]).norm(), 1e-12) << k;
        // Each occurrence of #40 carries its own copy of the subtree, although #55 places #45 only
        // once in the file.
        ASSERT_EQ(child.children.size(), 1u) << k;
        const Occurrence& grandchild = child.children[0];
        EXPECT_EQ(grandchild.product, 402u) << k;
        EXPECT_EQ(grandchild.name, "third") << k;
        // Instance k of #100 must sit under occurrence k of #40; swapped grandchildren would agree
        // in product, name and placement, and only this index would tell them apart.
        EXPECT_EQ(grandchild.solids, std::vector<std::size_t>{k}) << k;
        // Relative to its parent occurrence, not to the root.
        EXPECT_LE((origin(grandchild) - platform::Vec3{0, 0, 3}).norm(), 1e-12) << k;
        EXPECT_TRUE(grandchild.children.empty()) << k;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::io::step::reader::products
