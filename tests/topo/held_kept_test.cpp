// tests/topo/held_kept_test.cpp: a model's geometry handed out by copy (`Held`), and the keeper
// that gives code borrowing it by pointer one address per id (`Kept`).
#include "topo/held.h"
#include "topo/kept.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/try.h"
#include "support/topo/model_fixture.h"

namespace norve::topo {
namespace NORVE_TEST_NAMESPACE {

using namespace testing;

using HeldCurve2 = Held<TestCurve2>;
using KeptCurve2s = Kept<TestCurve2, Curve2Id>;

// `&*` of an H compiles: asked of a lvalue and of a temporary `Held`.
template <class H>
concept AddressOfStarCompiles = requires { &*std::declval<H>(); };

// `*` of a held lvalue refers into it; `*` of a temporary is the value itself, so nothing
// points into a copy about to die.
static_assert(std::is_same_v<decltype(*std::declval<const HeldCurve2&>()), const TestCurve2&>);
static_assert(std::is_same_v<decltype(*std::declval<HeldCurve2>()), TestCurve2>);
static_assert(AddressOfStarCompiles<const HeldCurve2&>);
static_assert(!AddressOfStarCompiles<HeldCurve2>, "&* of a temporary Held does not compile");

static_assert(!std::is_copy_constructible_v<KeptCurve2s> && !std::is_copy_assignable_v<KeptCurve2s>,
              "a copy would leave the borrowers pointing into the original");

std::expected<std::string, NotFound> tag_via_try(const TestModel& m, Curve2Id id) {
    const TestCurve2& c = *NORVE_TRY(m.curve2(id));  // the copy lives as long as the reference
    return c.tag;
}

// A value bound from a temporary `Held` outlives the statement, and the model's later writes
// leave it alone.
TEST(Held, AValueBoundFromATemporaryLivesOn) {
    TestModel m;
    const Curve2Id p = m.add_curve2({std::string(40, 'p')});
    const TestCurve2& c = *m.curve2(p).value();
    EXPECT_TRUE(m.free_slot<IdKind::Curve2>(p.index));
    for (int i = 0; i < 300; ++i) m.add_curve2({std::string(40, 'q')});
    EXPECT_EQ(c.tag, std::string(40, 'p'));
    EXPECT_EQ(m.curve2(p).error(), NotFound{p});

    const Curve2Id r = m.add_curve2({"r"});
    EXPECT_EQ(tag_via_try(m, r), "r");
    EXPECT_EQ(tag_via_try(m, p), std::unexpected(NotFound{p}));
}

// `get` reads an id from the model the first time only: later gets give the same address and
// the value first read, even once the model no longer holds it. An id that does not resolve is
// `NotFound` and keeps nothing.
TEST(Kept, GetReadsAnIdOnceAndKeepsItsAddress) {
    TestModel m;
    const Curve2Id a = m.add_curve2({"a"});
    const Curve2Id b = m.add_curve2({"b"});
    KeptCurve2s kept;
    EXPECT_EQ(kept.find(a), nullptr);
    const TestCurve2* first = kept.get(m, a).value();
    EXPECT_EQ(first->tag, "a");
    EXPECT_EQ(kept.find(a), first);
    EXPECT_EQ(kept.get(m, b).value()->tag, "b");
    EXPECT_NE(kept.find(b), first);

    EXPECT_TRUE(m.free_slot<IdKind::Curve2>(a.index));
    EXPECT_EQ(kept.get(m, a), first);
    EXPECT_EQ(first->tag, "a");

    const Curve2Id gone{b.index, b.generation + 1};
    EXPECT_EQ(kept.get(m, gone), std::unexpected(NotFound{gone}));
    EXPECT_EQ(kept.find(gone), nullptr);
}

// `keep` keeps the first value given for an id, and later ones give its address back.
TEST(Kept, KeepReturnsTheFirstValueForAnId) {
    const Curve2Id a{0, 0}, b{1, 0};
    KeptCurve2s kept;
    const TestCurve2* first = kept.keep(a, {"first"});
    EXPECT_EQ(kept.keep(a, {"second"}), first);
    EXPECT_EQ(first->tag, "first");
    const TestCurve2* other = kept.keep(b, {"other"});
    EXPECT_NE(other, first);
    EXPECT_EQ(kept.find(a), first);
    EXPECT_EQ(kept.find(b), other);
    EXPECT_EQ(other->tag, "other");
}

// Moving a keeper, by construction or by assignment into an empty keeper, keeps every value at
// the address it had, so pointers taken before the move still name their ids.
TEST(Kept, AMoveKeepsEveryAddress) {
    KeptCurve2s kept;
    std::vector<const TestCurve2*> at;
    const auto tag = [](std::uint32_t i) { return std::string(30, 'a') + std::to_string(i); };
    for (std::uint32_t i = 0; i < 50; ++i) at.push_back(kept.keep(Curve2Id{i, 0}, {tag(i)}));

    KeptCurve2s constructed(std::move(kept));
    KeptCurve2s assigned;
    assigned = std::move(constructed);
    for (std::uint32_t i = 0; i < 50; ++i) {
        EXPECT_EQ(assigned.find(Curve2Id{i, 0}), at[i]) << i;
        EXPECT_EQ(at[i]->tag, tag(i)) << i;
    }
}

}  // namespace NORVE_TEST_NAMESPACE
}  // namespace norve::topo
