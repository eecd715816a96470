// The full level's B block: row B2 (the solid's total volume) and row B1 (how its shells nest).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/check.h"
#include "support/check/checked.h"
#include "support/check/shells_fixture.h"

namespace norve::check {
namespace NORVE_TEST_NAMESPACE {

using testing::box_shell;
using testing::rows_of;
using testing::solid_of;

// The B1 and B2 rows of the full report (its unchecked lines left out), and the report itself.
struct BBlock {
    Report report;
    std::string rows;
};

BBlock b_block(const topo::Model& model, topo::Body body) {
    Report r = check(model, body, Level::Full);
    const std::string text = r.text();
    std::string rows = rows_of(text, "B1 ") + rows_of(text, "B2 ");
    return {std::move(r), std::move(rows)};
}

const Violation::NonPositiveVolume* volume_row(const Report& r) {
    for (const Violation& v : r.violations)
        if (const auto* row = v.get_if<Violation::NonPositiveVolume>()) return row;
    return nullptr;
}

TEST(NestingRows, VolumesDecideB2AndTheVolumeFaults) {
    topo::Model model;
    const topo::Shell cube = box_shell(model, {0, 0, 0}, {1, 1, 1});
    const topo::Shell other = box_shell(model, {5, 0, 0}, {6, 1, 1});
    const topo::ShellId empty = model.push_shell({});
    struct Case {
        const char* name;
        topo::Body body;
        const char* rows;  // the B lines of the report, B2 checked apart
        double volume;     // of the B2 row; NaN for none
    };
    const double none = std::nan("");
    const Case cases[] = {
        {"one cube", solid_of(model, {cube}), "", none},
        {"two disjoint cubes: total 2", solid_of(model, {cube, other}), "", none},
        {"a cube turned inside out", solid_of(model, {cube.reversed()}), "B1 b{}: no outer shell\n", -1.0},
        {"a cube in a reversed body", solid_of(model, {cube}, topo::Orientation::Reversed), "B1 b{}: no outer shell\n",
         -1.0},
        {"a shell with no faces", solid_of(model, {{empty}}),
         "B1 b{}: no outer shell\nB1 b{}: s{} encloses no volume, so it is neither outer nor void\n"
         "B2 b{}: encloses volume 0\n",
         0.0},
        {"a solid with no shells", solid_of(model, {}), "B1 b{}: solid with no shell\n", none},
    };
    for (const Case& c : cases) {
        const BBlock got = b_block(model, c.body);
        std::string expected = c.rows;
        for (std::size_t at; (at = expected.find("b{}")) != std::string::npos;)
            expected.replace(at, 3, c.body.id.text());
        for (std::size_t at; (at = expected.find("s{}")) != std::string::npos;) expected.replace(at, 3, empty.text());
        const Violation::NonPositiveVolume* row = volume_row(got.report);
        if (std::isnan(c.volume)) {
            EXPECT_EQ(got.rows, expected) << c.name;
            EXPECT_EQ(row, nullptr) << c.name;
        } else {
            EXPECT_EQ(rows_of(got.rows, "B1"), expected.substr(0, expected.find("B2"))) << c.name;
            ASSERT_NE(row, nullptr) << c.name;
            EXPECT_NEAR(row->volume, c.volume, 1e-14) << c.name;
        }
        EXPECT_TRUE(got.report.unchecked.empty()) << c.name;
        EXPECT_EQ(rows_of(check(model, c.body, Level::Fast).text(), "B"), "") << c.name;
    }
}

TEST(NestingRows, AShellWhoseVolumeCannotBeIntegratedIsUncheckedNotPassed) {
    topo::Model model;
    const topo::Shell cube = box_shell(model, {0, 0, 0}, {1, 1, 1});
    topo::record::Face face = **model.face((*model.shell(cube.id))->faces[0].id);
    face.loops.push_back({});
    const topo::FaceId broken = model.push_face(std::move(face));
    const topo::Shell bad = testing::with_faces(model, box_shell(model, {3, 0, 0}, {4, 1, 1}),
                                                {{broken, topo::Orientation::Forward}});
    const topo::Body body = solid_of(model, {cube, bad, {topo::ShellId{77, 0}}});
    const BBlock got = b_block(model, body);
    EXPECT_EQ(got.rows, "");
    EXPECT_EQ(got.report.unchecked, std::vector<Unchecked>{(Unchecked::Volume{body.id, bad.id})});
    EXPECT_EQ(got.report.unchecked[0].text(),
              "B1? " + body.id.text() + ": the volume " + bad.id.text() + " encloses cannot be integrated");
    EXPECT_TRUE(check(model, body, Level::Fast).unchecked.empty());
}

TEST(NestingRows, B1ReportsHowSeveralShellsNest) {
    topo::Model model;
    const topo::Shell block = box_shell(model, {0, 0, 0}, {10, 10, 10});
    const topo::Shell cavity = box_shell(model, {1, 1, 1}, {9, 9, 9}, true);
    const topo::Shell crossing = box_shell(model, {8, 8, 8}, {12, 12, 12});
    const topo::Shell far_void = box_shell(model, {20, 0, 0}, {21, 1, 1}, true);
    struct Case {
        const char* name;
        std::vector<topo::Shell> shells;
        std::string rows;
    };
    const Case cases[] = {
        {"a block with a cavity", {block, cavity}, ""},
        {"crossing blocks: one row for the pair, the smaller id first", {crossing, block},
         "B1 b{}: shells " + block.id.text() + " and " + crossing.id.text() + " meet\n"},
        {"a void outside every outer shell", {block, far_void},
         "B1 b{}: void " + far_void.id.text() + " is inside no shell\n"},
        {"a cavity and a void outside: the total is still positive", {block, cavity, far_void},
         "B1 b{}: void " + far_void.id.text() + " is inside no shell\n"},
    };
    for (const Case& c : cases) {
        const topo::Body body = solid_of(model, c.shells);
        std::string expected = c.rows;
        for (std::size_t at; (at = expected.find("b{}")) != std::string::npos;) expected.replace(at, 3, body.id.text());
        const BBlock got = b_block(model, body);
        EXPECT_EQ(got.rows, expected) << c.name;
        EXPECT_TRUE(got.report.unchecked.empty()) << c.name;
    }
}

// Shells that share no entity but touch, at a corner or along an edge, meet: a solid's shells
// share no point, so B1 says so (a ray from the corner would graze the other block in every
// direction, which left the nesting undecided before the contact test took touching points).
TEST(NestingRows, ShellsTouchingAtACornerOrAlongAnEdgeMeet) {
    topo::Model model;
    const auto [first, second] = testing::corner_to_corner(model);
    const topo::Shell block = box_shell(model, {10, 0, 0}, {12, 2, 2});
    const topo::Shell edge_to_edge = box_shell(model, {12, 2, 0}, {13, 3, 1});
    for (const auto& [a, b] : {std::pair{first, second}, std::pair{block, edge_to_edge}}) {
        const topo::Body body = solid_of(model, {a, b});
        const BBlock got = b_block(model, body);
        EXPECT_EQ(got.rows, "B1 " + body.id.text() + ": shells " + a.id.text() + " and " + b.id.text() + " meet\n");
        EXPECT_TRUE(got.report.unchecked.empty());
    }
}

// Each ask of the poll counts; the one numbered `stop_at` says stop.
struct Asks {
    std::uint64_t asked = 0, stop_at = 0;
    bool operator()() { return ++asked == stop_at; }
};

// A fuse of thousands of operands has hundreds of shells, whose nesting takes every two: under the
// check's meter, the B block asks the poll (uncharged) before each shell's volume and through the
// nesting (as it starts its contact test, twice in the test's box search and before each shell's
// row of it, once the shells' points are found and before each shell's row of their
// classification), as the closure does before the faces are made (its walk, faces and edges). A
// stop at any ask ends the check as that stop, asking no more; a poll that never stops gives the
// unmetered report.
TEST(NestingRows, AskThePollShellByShell) {
    topo::Model model;
    const topo::Shell block = box_shell(model, {0, 0, 0}, {10, 10, 10});
    const topo::Shell cavity = box_shell(model, {1, 1, 1}, {9, 9, 9}, true);
    const topo::Shell far_void = box_shell(model, {20, 0, 0}, {21, 1, 1}, true);
    const topo::Body body = solid_of(model, {block, cavity, far_void});
    const std::uint64_t shells = 3, loops = 18;
    Asks counting;
    math::Meter never(std::nullopt, math::Poll(counting));
    const auto whole = check(model, body, Level::Full, never);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->text(), check(model, body, Level::Full).text());
    // Each face's loop is chorded under the poll as its domain is made.
    const std::uint64_t closure = 3, nesting = (1 + 2 + shells) + (1 + shells);
    EXPECT_EQ(counting.asked - never.count(), closure + loops + shells + nesting);
    for (std::uint64_t k = 1; k <= counting.asked; ++k) {
        Asks stopping{0, k};
        math::Meter meter(std::nullopt, math::Poll(stopping));
        const auto stopped = check(model, body, Level::Full, meter);
        ASSERT_FALSE(stopped) << "stopped at ask " << k;
        EXPECT_EQ(stopped.error().cause, math::StopCause::Poll) << "stopped at ask " << k;
        EXPECT_EQ(stopping.asked, k) << "asked again after the stop at ask " << k;
    }
}

TEST(NestingRows, OnlySolidsHaveABBlock) {
    const topo::Model sheet = testing::square_sheet().load().value();
    EXPECT_EQ(rows_of(testing::report_text(sheet, Level::Full), "B"), "");
    EXPECT_TRUE(check(sheet, testing::kBody0, Level::Full).unchecked.empty());
}

}  // namespace
}  // namespace norve::check
