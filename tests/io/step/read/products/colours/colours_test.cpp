// tests/io/step/read/products/colours/colours_test.cpp
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "io/step/read/products/colours/colours.h"
#include "support/io/step_assembly.h"
#include "support/io/step_geometry.h"
#include "support/io/step_solids.h"

namespace norve::io::step::reader::colours {
namespace NORVE_TEST_NAMESPACE {

using testing::ref;
using testing::StepFile;

// The style chain #id .. #id + 6 down to the fill styles `fills` (references, the colour entities
// written apart), and a styled item #id + 7 of `target`; `styled` names the styled item's entity.
std::string styled(std::uint64_t id, const std::string& fills, std::uint64_t target,
                   const std::string& kind = "STYLED_ITEM") {
    // styled(800, "#900", 50) writes #802 to #807, and a reader walks them downwards: #807 to
    // #806, #805, #804, #803, #802 and then #900. Numbers #800 and #801 stay unused. A different
    // kind changes the entity name alone, so the item keeps its three parameters.
    return ref(id + 2) + "=FILL_AREA_STYLE(''," + "(" + fills + "));" + ref(id + 3) + "=SURFACE_STYLE_FILL_AREA(" +
           ref(id + 2) + ");" + ref(id + 4) + "=SURFACE_SIDE_STYLE('',(" + ref(id + 3) + "));" + ref(id + 5) +
           "=SURFACE_STYLE_USAGE(.BOTH.," + ref(id + 4) + ");" + ref(id + 6) + "=PRESENTATION_STYLE_ASSIGNMENT((" +
           ref(id + 5) + "));" + ref(id + 7) + "=" + kind + "('',(" + ref(id + 6) + ")," + ref(target) + ");";
}

// The fill style #id of the colour #id + 1 written as `colour`.
std::string fill(std::uint64_t id, const std::string& colour) {
    // For example, fill(900, "COLOUR_RGB('',1,0,0)") writes #900 pointing at #901, so the next
    // free number after one call is id + 2.
    return ref(id) + "=FILL_AREA_STYLE_COLOUR(''," + ref(id + 1) + ");" + ref(id + 1) + "=" + colour + ";";
}

// Runs the whole path from text to colour: the data is parsed, the styled items are collected, and
// the entry of one item is looked up. An item with no readable colour has no entry, which comes
// back as nullopt.
std::optional<Rgb> colour_of(const std::string& data, std::uint64_t item) {
    const StepFile file(data);
    const Colours colours = Colours::of(file.exchange.instances);
    const auto found = colours.items().find(item);
    if (found == colours.items().end()) return std::nullopt;
    return found->second;
}

TEST(StepColours, AStyleChainEndsInItsFirstReadableColour) {
    struct Case {
        std::string fills;
        std::optional<Rgb> colour;
    };
    // COLOUR_RGB needs exactly four parameters, the last three being numbers from 0 to 1 with both
    // ends included. Integers count as numbers, the first parameter may be unset, and there is no
    // tolerance, so 1.0000001 is refused and not clamped. Predefined names ignore letter case, but
    // a trailing space makes a name unknown.
    const Case cases[] = {
        {fill(900, "COLOUR_RGB('',0.5,0.5,1.)"), Rgb{0.5, 0.5, 1}},
        {fill(900, "COLOUR_RGB('',1.5,0.5,1.)"), std::nullopt},
        {fill(900, "COLOUR_RGB('',$,0.5,1.)"), std::nullopt},
        {fill(900, "COLOUR_RGB('',0.5,0.5)"), std::nullopt},
        {fill(900, "COLOUR_RGB('',-0.1,0.5,1.)"), std::nullopt},
        // A later fill style of the same chain still gives one.
        {fill(900, "COLOUR_RGB('',1.5,0.5,1.)") + fill(910, "COLOUR_RGB('',0,1,0)"), Rgb{0, 1, 0}},
        {fill(900, "DRAUGHTING_PRE_DEFINED_COLOUR('Yellow')"), Rgb{1, 1, 0}},
        {fill(900, "DRAUGHTING_PRE_DEFINED_COLOUR('YELLOW')"), Rgb{1, 1, 0}},
        {fill(900, "DRAUGHTING_PRE_DEFINED_COLOUR('yElLoW')"), Rgb{1, 1, 0}},
        {fill(900, "DRAUGHTING_PRE_DEFINED_COLOUR('magenta')"), Rgb{1, 0, 1}},
        {fill(900, "DRAUGHTING_PRE_DEFINED_COLOUR('orange')"), std::nullopt},
        {fill(900, "DRAUGHTING_PRE_DEFINED_COLOUR('yellow ')"), std::nullopt},
        {fill(900, "CARTESIAN_POINT('',(0.,0.,0.))"), std::nullopt},
        {fill(900, "COLOUR_RGB('',0.5,0.5,1.,0.)"), std::nullopt},
        {fill(900, "COLOUR_RGB('',0.5,0.5,'1')"), std::nullopt},
        {fill(900, "COLOUR_RGB('',1.0000001,1.,1.)"), std::nullopt},
        {fill(900, "COLOUR_RGB('',1,0,0)"), Rgb{1, 0, 0}},
        {fill(900, "COLOUR_RGB('',0.,0.,0.)"), Rgb{0, 0, 0}},
        {fill(900, "COLOUR_RGB($,1.,1.,1.)"), Rgb{1, 1, 1}},
        // A COLOUR_RGB record decides alone, even when it gives nothing.
        {fill(900, "(COLOUR()COLOUR_RGB('',2.,0.,0.)DRAUGHTING_PRE_DEFINED_COLOUR('red'))"), std::nullopt},
        {fill(900, "(COLOUR()DRAUGHTING_PRE_DEFINED_COLOUR('red'))"), Rgb{1, 0, 0}},
        {fill(900, "DRAUGHTING_PRE_DEFINED_COLOUR(.RED.)"), std::nullopt},
        {fill(900, "DRAUGHTING_PRE_DEFINED_COLOUR()"), std::nullopt},
    };
    for (const Case& c : cases) {
        // A case with a second fill style defines #910 in its text, and the chain must then list
        // both. Finding "#910=" tells the two forms apart without another field in the table.
        const std::string list = c.fills.find("#910=") != std::string::npos ? "#900,#910" : "#900";
        EXPECT_EQ(colour_of(c.fills + styled(800, list, 50), 50), c.colour) << c.fills;
    }
}

TEST(StepColours, TheLowestStyledItemThatYieldsAColourWins) {
    const std::string red = fill(900, "COLOUR_RGB('',1,0,0)"), blue = fill(910, "COLOUR_RGB('',0,0,1)"),
                      none = fill(920, "COLOUR_RGB('',2,0,0)");
    // The chain at 800 is written first, yet blue wins because its styled item is #707 and the red
    // one is #807: the instance number decides, not the place in the file.
    EXPECT_EQ(colour_of(red + blue + styled(800, "#900", 50) + styled(700, "#910", 50), 50), (Rgb{0, 0, 1}));
    // Item #707 comes first but its colour has a component of 2, so it yields nothing and #807
    // gives red.
    EXPECT_EQ(colour_of(red + none + styled(700, "#920", 50) + styled(800, "#900", 50), 50), (Rgb{1, 0, 0}));
    EXPECT_EQ(colour_of(red + styled(800, "#900", 50, "OVER_RIDING_STYLED_ITEM"), 50), (Rgb{1, 0, 0}));
    // A colour that no styled item refers to reaches no item.
    EXPECT_EQ(colour_of(red, 50), std::nullopt);
}

// A box read twice (instances 0 and 1) with its first face styled, and its solid styled green.
struct ColouredBox {
    // Must stay declared before file, whose initialiser reads the box's text, faces and solid;
    // members are initialised in the order of their declaration.
    testing::BoxText box = testing::box_text(2.0);
    testing::GeometryFile file{box.data + fill(900, "COLOUR_RGB('',0.5,0.5,1.)") + styled(800, "#900", box.faces[0]) +
                               fill(920, "DRAUGHTING_PRE_DEFINED_COLOUR('green')") +
                               styled(810, "#920", box.solid)};
    topo::Model model;
    // The position in this vector is what occurrences and face colours use to name a solid. Here
    // position k also holds instance k.
    std::vector<ReadSolid> solids;

    ColouredBox() {
        // Both passes read the same solid into the same model. The instance number is what tells
        // the two sets of faces apart when their provenance is looked up.
        for (std::uint32_t instance = 0; instance < 2; ++instance) {
            math::Meter meter;
            auto read = file.geometry.solid(model, box.solid, instance, meter);
            // Throws because the fatal gtest assertions return from the function and cannot be
            // used in a constructor.
            if (!read) throw std::runtime_error("the box is not read");
            solids.push_back(ReadSolid{box.solid, instance, std::move(*read), std::nullopt});
        }
    }
};

TEST(StepColours, AColouredFaceColoursTheFaceReadFromItAtEveryPlacement) {
    ColouredBox coloured;
    const Colours colours = Colours::of(coloured.file.file.exchange.instances);
    products::ProductTree tree;
    colours.apply(tree, coloured.solids);
    // One styled face read twice gives two entries. The green of the solid adds none, although it
    // is in the same file.
    ASSERT_EQ(tree.face_colours.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        const FaceColour& fc = tree.face_colours[k];
        EXPECT_EQ(fc.solid, k);
        EXPECT_EQ(fc.colour, (Rgb{0.5, 0.5, 1}));
        const auto& provenance = coloured.solids[k].outcome->provenance;
        // Goes back from the file's face and the instance number to the face in the model. The
        // result must match the one that apply stored, so a colour put on the other placement's
        // face would fail here.
        const auto faces = provenance.generated_from(
            topo::Role::file(topo::FileEntity{coloured.box.faces[0], static_cast<std::uint32_t>(k)}));
        ASSERT_EQ(faces.size(), 1u);
        EXPECT_EQ(faces[0].id, topo::EntityId(fc.face));
    }
}

TEST(StepColours, ASolidsColourGoesToTheOccurrencesListingItAndToNoFace) {
    ColouredBox coloured;
    // Only the solid is styled here.
    std::string data = coloured.box.data + fill(920, "DRAUGHTING_PRE_DEFINED_COLOUR('green')") +
                       styled(810, "#920", coloured.box.solid);
    const StepFile file(std::string(testing::kWorld) + data);
    // The colours come from this new text, while the solids come from the fixture. The two fit
    // together because both use the box's own instance numbers.
    const Colours colours = Colours::of(file.exchange.instances);

    products::ProductTree tree;
    // The leaf lists solid 1, which is the second read of the green solid. The other occurrence
    // lists index 7, with two solids read, and starts out white so that clearing it can be seen.
    products::Occurrence leaf{"c", std::nullopt, math::Isometry::identity(), std::nullopt, {1}, {}};
    products::Occurrence none{"n", std::nullopt, math::Isometry::identity(), Rgb{1, 1, 1}, {7}, {}};
    tree.roots.push_back(products::Occurrence{"a", std::nullopt, math::Isometry::identity(), std::nullopt, {},
                                              {leaf, none}});
    colours.apply(tree, coloured.solids);
    EXPECT_TRUE(tree.face_colours.empty());
    // The root lists no solid of its own, and a child's colour does not pass up to it.
    EXPECT_FALSE(tree.roots[0].colour.has_value());
    EXPECT_EQ(tree.roots[0].children[0].colour, (Rgb{0, 1, 0}));
    // An index past the read's solids gives nothing, and a colour set before is cleared.
    EXPECT_FALSE(tree.roots[0].children[1].colour.has_value());
}

// Chains whose lists repeat one reference `n` times: a dead chain that yields no colour at every
// level, then a live one. Each repeated instance is worked out once, so a long list stays quick.
std::string repeating_chains(std::size_t n) {
    // times("#900") with n = 3 gives "#900,#900,#900", with no comma before the first entry so
    // that the list stays valid.
    const auto times = [n](const std::string& reference) {
        std::string list;
        for (std::size_t k = 0; k < n; ++k) list += (k == 0 ? "" : ",") + reference;
        return list;
    };
    // The dead chain repeats its references at four levels: #906, #905, #903 and #900. With n =
    // 400, following each reference anew would take 400^4, or 25.6 billion, walks before reaching
    // the live one. Item #930 ends with #926, the sound assignment written by styled(920, ...), so
    // #50 turns green, while #931 has dead entries alone and leaves #51 without a colour.
    return fill(900, "COLOUR_RGB('',2,0,0)") + "#902=FILL_AREA_STYLE('',(" + times("#900") + "));" +
           "#903=SURFACE_STYLE_FILL_AREA(#902);#904=SURFACE_SIDE_STYLE('',(" + times("#903") + "));" +
           "#905=SURFACE_STYLE_USAGE(.BOTH.,#904);#906=PRESENTATION_STYLE_ASSIGNMENT((" + times("#905") + "));" +
           fill(910, "COLOUR_RGB('',0,1,0)") + styled(920, "#910", 1) + "#930=STYLED_ITEM('',(" + times("#906") +
           ",#926),#50);#931=STYLED_ITEM('',(" + times("#906") + "),#51);";
}

TEST(StepColours, RepeatedReferencesGiveTheColourOfTheSingleReference) {
    // The single reference is the plain form of the same file, so both sizes must agree; the long
    // one would not finish in reasonable time if repeated instances were worked out again.
    for (const std::size_t n : {std::size_t{1}, std::size_t{400}}) {
        EXPECT_EQ(colour_of(repeating_chains(n), 50), (Rgb{0, 1, 0})) << n;
        EXPECT_EQ(colour_of(repeating_chains(n), 51), std::nullopt) << n;
    }
}

TEST(StepColours, AFileWithoutStyledItemsColoursNothing) {
    ColouredBox coloured;
    const StepFile file(std::string(testing::kWorld) + coloured.box.data);
    const Colours colours = Colours::of(file.exchange.instances);
    EXPECT_TRUE(colours.items().empty());
    products::ProductTree tree;
    // The occurrence lists a solid that was read, so the missing colour comes from the absent
    // styles and not from an empty list.
    tree.roots.push_back(products::Occurrence{"a", std::nullopt, math::Isometry::identity(), std::nullopt, {0}, {}});
    colours.apply(tree, coloured.solids);
    EXPECT_TRUE(tree.face_colours.empty());
    EXPECT_FALSE(tree.roots[0].colour.has_value());
}

TEST(StepColours, TheEightPredefinedNamesInAnyLetterCase) {
    struct Case {
        std::string name;
        std::optional<Rgb> colour;
    };
    // A name has to match as a whole: "blacks" and "re d" are refused although they come close to
    // a known name.
    const Case cases[] = {
        {"Black", Rgb{0, 0, 0}},   {"WHITE", Rgb{1, 1, 1}},   {"rEd", Rgb{1, 0, 0}},      {"green", Rgb{0, 1, 0}},
        {"BLUE", Rgb{0, 0, 1}},    {"Yellow", Rgb{1, 1, 0}},  {"cyAN", Rgb{0, 1, 1}},     {"MaGeNtA", Rgb{1, 0, 1}},
        {"orange", std::nullopt},  {"", std::nullopt},        {"re d", std::nullopt},     {"blacks", std::nullopt},
        {"grey", std::nullopt},
    };
    for (const Case& c : cases) {
        // Each name is tried directly and then through a whole style chain, so a failure in the
        // second check alone points at the chain and not at the name table.
        EXPECT_EQ(predefined(c.name), c.colour) << c.name;
        EXPECT_EQ(colour_of(fill(900, "DRAUGHTING_PRE_DEFINED_COLOUR('" + c.name + "')") + styled(800, "#900", 50), 50),
                  c.colour)
            << c.name;
    }
}

// A chain from the styled item #807 of item #50 down to the green colour #911, whose lists are
// `styles` (of #807), `usages` (of the style assignment #806) and `areas` (of the side style #804).
std::string green_chain(const std::string& styles, const std::string& usages, const std::string& areas) {
    // The sound lists are "#806", "#805" and "#803", which lead from #807 down to #911. Replacing
    // or extending one of them disturbs a single level and leaves the others intact.
    return "#910=FILL_AREA_STYLE_COLOUR('',#911);#911=COLOUR_RGB('',0.,1.,0.);#802=FILL_AREA_STYLE('',(#910));"
           "#803=SURFACE_STYLE_FILL_AREA(#802);#804=SURFACE_SIDE_STYLE('',(" +
           areas + "));#805=SURFACE_STYLE_USAGE(.BOTH.,#804);#806=PRESENTATION_STYLE_ASSIGNMENT((" + usages +
           "));#807=STYLED_ITEM('',(" + styles + "),#50);";
}

TEST(StepColours, ABrokenBranchAboveTheFillStylesEndsOnlyThatBranch) {
    // Each broken element (the instances #700 .. #701 of `text`) goes first in the list of its
    // level, before the sound one; alone it gives no colour.
    enum class Level { Styles, Usages, Areas };
    struct Case {
        Level level;
        std::string element;
        std::string text;
    };
    // The elements fail in different ways: a reference to nothing, a value that is no reference, a
    // missing or unset parameter, a bare reference where a list belongs, or the wrong entity for
    // the level. Some wrong entities would lead to green if followed, such as a SURFACE_SIDE_STYLE
    // listing #803 placed among the usages, so each level must check the entity it is given and
    // not skip ahead.
    const Case cases[] = {
        {Level::Styles, "#700", ""},
        {Level::Styles, "#700", "#700=SURFACE_STYLE_USAGE(.BOTH.,#804);"},
        {Level::Styles, "#700", "#700=PRESENTATION_STYLE_ASSIGNMENT(#805);"},
        {Level::Styles, "#700", "#700=PRESENTATION_STYLE_ASSIGNMENT(());"},
        {Level::Styles, "#700", "#700=PRESENTATION_STYLE_ASSIGNMENT((#701));#701=SURFACE_STYLE_USAGE(.BOTH.,$);"},
        {Level::Styles, "1.5", ""},
        {Level::Usages, "#700", "#700=SURFACE_STYLE_USAGE(.BOTH.);"},
        {Level::Usages, "#700", "#700=SURFACE_STYLE_USAGE(.BOTH.,$);"},
        {Level::Usages, "#700", "#700=SURFACE_STYLE_USAGE(.BOTH.,#799);"},
        {Level::Usages, "#700", "#700=SURFACE_STYLE_USAGE(.BOTH.,#701);#701=SURFACE_SIDE_STYLE('');"},
        {Level::Usages, "#700", "#700=SURFACE_STYLE_USAGE(.BOTH.,#701);#701=SURFACE_SIDE_STYLE('',#803);"},
        {Level::Usages, "#700", "#700=SURFACE_STYLE_USAGE(.BOTH.,#701);#701=SURFACE_STYLE_FILL_AREA(#802);"},
        {Level::Usages, "#700", "#700=SURFACE_SIDE_STYLE('',(#803));"},
        {Level::Usages, "'x'", ""},
        {Level::Areas, "#700", "#700=SURFACE_STYLE_FILL_AREA();"},
        {Level::Areas, "#700", "#700=SURFACE_STYLE_FILL_AREA($);"},
        {Level::Areas, "#700", "#700=SURFACE_STYLE_FILL_AREA(#799);"},
        {Level::Areas, "#700", "#700=SURFACE_STYLE_FILL_AREA(#701);#701=FILL_AREA_STYLE('');"},
        {Level::Areas, "#700", "#700=SURFACE_STYLE_FILL_AREA(#701);#701=FILL_AREA_STYLE('',#910);"},
        {Level::Areas, "#700", "#700=SURFACE_STYLE_FILL_AREA(#701);#701=SURFACE_STYLE_FILL_AREA(#802);"},
        {Level::Areas, "#700", "#700=FILL_AREA_STYLE('',(#910));"},
    };
    for (const Case& c : cases) {
        for (const bool alone : {true, false}) {
            // When the element goes first, the comma is added here and the sound reference below.
            // For the usages this gives "#700" alone and "#700,#805" otherwise.
            const std::string list = alone ? c.element : c.element + ",";
            const std::string chain =
                c.level == Level::Styles   ? green_chain(list + (alone ? "" : "#806"), "#805", "#803")
                : c.level == Level::Usages ? green_chain("#806", list + (alone ? "" : "#805"), "#803")
                                           : green_chain("#806", "#805", list + (alone ? "" : "#803"));
            // The optional is spelled out because the two arms of the conditional need a common
            // type, which nullopt and a bare Rgb do not have.
            EXPECT_EQ(colour_of(c.text + chain, 50), alone ? std::nullopt : std::optional<Rgb>(Rgb{0, 1, 0}))
                << c.element << " " << c.text << (alone ? " alone" : " first");
        }
    }
}

TEST(StepColours, AStyledItemThatCannotBeReadLeavesItsItemToALaterOne) {
    // #700 is tried first; the sound #807 gives green unless #700 gave a colour.
    struct Case {
        std::string first;
        std::optional<Rgb> colour;
    };
    // The item #607 written here colours #1, not #50. What the cases need from it is #606, the
    // assignment that leads to red.
    const std::string red = fill(900, "COLOUR_RGB('',1,0,0)") + styled(600, "#900", 1);
    // The first five items cannot serve #50: the target is missing or unset, the styles are not a
    // list, #805 is a usage and not an assignment, or the target is #51. In the last two cases the
    // records of one complex instance disagree, and OVER_RIDING_STYLED_ITEM decides over
    // STYLED_ITEM: naming #50 it gives red, naming #51 it leaves #50 to the later #807.
    const Case cases[] = {
        {"#700=STYLED_ITEM('',(#606));", Rgb{0, 1, 0}},
        {"#700=STYLED_ITEM('',(#606),$);", Rgb{0, 1, 0}},
        {"#700=STYLED_ITEM('',#606,#50);", Rgb{0, 1, 0}},
        {"#700=STYLED_ITEM('',(#805),#50);", Rgb{0, 1, 0}},
        {"#700=STYLED_ITEM('',(#606),#51);", Rgb{0, 1, 0}},
        {"#700=STYLED_ITEM('',(#606),#50);", Rgb{1, 0, 0}},
        {"#700=OVER_RIDING_STYLED_ITEM('',(#606),#50,#807);", Rgb{1, 0, 0}},
        {"#700=(OVER_RIDING_STYLED_ITEM('',(#606),#50,#807)STYLED_ITEM('',(),#51));", Rgb{1, 0, 0}},
        {"#700=(OVER_RIDING_STYLED_ITEM('',(#606),#51,#807)STYLED_ITEM('',(#606),#50));", Rgb{0, 1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colour_of(red + c.first + green_chain("#806", "#805", "#803"), 50), c.colour) << c.first;
}

TEST(StepColours, AnOccurrenceTakesTheColourOfItsFirstColouredSolidAtEveryDepth) {
    // Read solids: 0 of #500 (no colour), 1 of #600 (red), 2 of #700 (blue), all refused: the
    // colour goes by the file id alone.
    const StepFile file(fill(900, "COLOUR_RGB('',1,0,0)") + styled(800, "#900", 600) +
                        fill(910, "COLOUR_RGB('',0,0,1)") + styled(810, "#910", 700));
    const Colours colours = Colours::of(file.exchange.instances);
    std::vector<ReadSolid> solids;
    for (const std::uint64_t id : {std::uint64_t{500}, std::uint64_t{600}, std::uint64_t{700}})
        solids.push_back(ReadSolid{id, 0, std::unexpected(Refusal(Refusal::Malformed{id, "refused"})), std::nullopt});
    struct Case {
        std::vector<std::size_t> solids;
        std::optional<Rgb> colour;
    };
    // The order of the occurrence's own list decides, so {2, 1} gives blue although solid 1 has
    // the lower index. Entries without a colour are passed over: in {9, 0, 2} index 9 is past the
    // three solids and 0 is uncoloured, so solid 2 gives blue.
    const Case cases[] = {
        {{}, std::nullopt},         {{0}, std::nullopt},         {{0, 1}, Rgb{1, 0, 0}}, {{1, 2}, Rgb{1, 0, 0}},
        {{2, 1}, Rgb{0, 0, 1}},     {{9, 0, 2}, Rgb{0, 0, 1}},   {{0, 9}, std::nullopt},
    };
    for (const Case& c : cases) {
        // The case's occurrence as a root, a child and a grandchild.
        const products::Occurrence leaf{"", std::nullopt, math::Isometry::identity(), std::nullopt, c.solids, {}};
        products::Occurrence middle = leaf;
        // The middle occurrence has no solids, so it must stay without a colour while the ones
        // above and below it take theirs. This shows that colours pass neither up nor down the
        // tree.
        middle.solids.clear();
        middle.children.push_back(leaf);
        products::Occurrence top = leaf;
        top.children.push_back(middle);
        products::ProductTree tree;
        tree.roots.push_back(top);
        colours.apply(tree, solids);
        // The leading :: picks gtest's namespace, because a bare testing here finds the project's
        // own helpers.
        const std::string label = ::testing::PrintToString(c.solids);
        EXPECT_EQ(tree.roots[0].colour, c.colour) << label;
        EXPECT_FALSE(tree.roots[0].children[0].colour.has_value()) << label;
        EXPECT_EQ(tree.roots[0].children[0].children[0].colour, c.colour) << label;
        EXPECT_TRUE(tree.face_colours.empty()) << label;
    }
}

TEST(StepColours, FaceColoursComeByReadSolidThenByItemAndSkipRefusedSolids) {
    // Two faces coloured, the higher-numbered face by the lower styled item, and items that are
    // no face of the body around and between them: the world's origin, an edge, the solid and
    // an instance past the file's entities. The box is read twice with a refused solid between.
    ColouredBox coloured;
    const std::uint64_t low = coloured.box.faces[0], high = coloured.box.faces[2];
    ASSERT_LT(low, high);
    const std::string white = fill(920, "COLOUR_RGB('',1,1,1)");
    // The styled item #707 gives red to the higher face and #807 gives blue to the lower one. An
    // order taken from the styled items would therefore put red first, and the expected list can
    // tell the two orders apart.
    const StepFile file(std::string(testing::kWorld) + coloured.box.data + fill(900, "COLOUR_RGB('',1,0,0)") +
                        styled(700, "#900", high) + fill(910, "COLOUR_RGB('',0,0,1)") + styled(800, "#910", low) +
                        white + styled(1000, "#920", 1) + styled(1010, "#920", coloured.box.edges[0]) +
                        styled(1020, "#920", coloured.box.solid) + styled(1030, "#920", 99999));
    // Six items have an entry, including #99999, which the file does not define: the target of a
    // styled item need not exist for its colour to be recorded. Items that are no face are left
    // out later, by apply.
    ASSERT_EQ(Colours::of(file.exchange.instances).items().size(), 6u);
    const Colours colours = Colours::of(file.exchange.instances);
    std::vector<ReadSolid> solids;
    // The solids are rearranged as instance 0, a refused one, then instance 1. Position and
    // instance number now differ, so a mix-up between them shows: position 2 holds instance 1.
    solids.push_back(std::move(coloured.solids[0]));
    solids.push_back(ReadSolid{coloured.box.solid, 7, std::unexpected(Refusal(Refusal::Malformed{1, "refused"})),
                               std::nullopt});
    solids.push_back(std::move(coloured.solids[1]));
    products::ProductTree tree;
    colours.apply(tree, solids);
    // Finds the model's face for a file item in the solid at position k, using that solid's own
    // instance number. It must not be called with the refused position 1, which has no outcome to
    // read.
    const auto face = [&](std::size_t k, std::uint64_t item) {
        const auto generated = solids[k].outcome->provenance.generated_from(
            topo::Role::file(topo::FileEntity{item, solids[k].instance}));
        // Throws because a lambda that returns a value cannot use the fatal gtest assertions.
        if (generated.size() != 1) throw std::runtime_error("a face is not read once");
        return *generated[0].id.get_if<topo::FaceId>();
    };
    // Entries go by position in solids first and by the item's number second, so the blue lower
    // face comes before the red higher one each time. Position 1 has no entries, and the numbering
    // does not close up: the second read stays 2.
    const std::vector<FaceColour> expected{
        {0, face(0, low), Rgb{0, 0, 1}},
        {0, face(0, high), Rgb{1, 0, 0}},
        {2, face(2, low), Rgb{0, 0, 1}},
        {2, face(2, high), Rgb{1, 0, 0}},
    };
    EXPECT_EQ(tree.face_colours, expected);
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::io::step::reader::colours
