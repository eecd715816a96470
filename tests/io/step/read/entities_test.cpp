// tests/io/step/read/entities_test.cpp
#include "io/step/read/entities.h"

#include <gtest/gtest.h>

#include "io/step/read/parser.h"

namespace norve::io::step::reader {
namespace NORVE_TEST_NAMESPACE {

// Looks up records by instance number and reads their parameters by position, over small exchanges
// parsed from text. exchange wraps a test's instances in a fixed header and ending, and throws
// when the parser refuses them, so a broken fixture surfaces as an exception. The tests then run
// from whole records, through the typed accessors, to the bare number conversion. They compare
// through text, which puts success and the exact wording of a refusal into one string.
part21::Exchange exchange(const std::string& data) {
    auto r = part21::parse(
        "ISO-10303-21;HEADER;FILE_DESCRIPTION((''),'2;1');FILE_NAME('','',(''),(''),'','','');"
        "FILE_SCHEMA(('X'));ENDSEC;DATA;" + data + "ENDSEC;END-ISO-10303-21;");
    if (!r) throw std::runtime_error(r.error().message());
    return std::move(*r);
}

// The texts of the refusals, "ok" for a value read.
template <class T>
std::string text(const std::expected<T, Refusal>& r) {
    // A result that holds a value gives "ok" whatever the value is, so the value needs its own
    // check.
    return r ? "ok" : r.error().message();
}

TEST(StepEntities, RecordsFollowReferences) {
    const part21::Exchange e = exchange("#1=CARTESIAN_POINT('',(0.,0.,0.));#2=DIRECTION('',(0.,0.,1.));"
                                        "#3=(A()B(1));#4=(A()C(2)C(3));");
    const Entities entities(e.instances);
    const auto point = entities.record(9, 1, "CARTESIAN_POINT");
    ASSERT_TRUE(point.has_value());
    EXPECT_EQ(point->entity(), 1u);
    EXPECT_EQ(point->record().name, "CARTESIAN_POINT");
    EXPECT_EQ(entities.record(4, 2, "DIRECTION")->entity(), 2u);
    struct Case {
        std::uint64_t referrer, number;
        const char* name;
        const char* refusal;
    };
    // A missing target is blamed on the referrer, #9, which need not exist itself; a target of the
    // wrong type is blamed on the target, #2 or #3. Names match by exact case, and an instance of
    // several partials answers to the name of one of them.
    const Case cases[] = {
        {9, 7, "CARTESIAN_POINT", "#9: refers to #7, which the file does not define"},
        {9, 2, "CARTESIAN_POINT", "#2: is DIRECTION, where CARTESIAN_POINT belongs"},
        {9, 3, "C", "#3: is (A B), where C belongs"},
        {9, 1, "cartesian_point", "#1: is CARTESIAN_POINT, where cartesian_point belongs"},
        {9, 3, "B", "ok"},
    };
    for (const Case& c : cases) {
        const auto r = entities.record(c.referrer, c.number, c.name);
        EXPECT_EQ(text(r), c.refusal) << c.name;
        // Only the B row gets here. The record found is the partial B(1) alone, so its one
        // parameter is the integer 1.
        if (r) {
            EXPECT_EQ(r->record().params, (std::vector<part21::Param>{part21::Param::Integer{1}}));
        }
    }
    EXPECT_EQ(entities.record(9, 4, "C")->record().params[0], part21::Param::Integer{2});  // the first partial
    EXPECT_EQ(describe(e.instances.at(4)), "(A C C)");
    EXPECT_EQ(describe(e.instances.at(1)), "CARTESIAN_POINT");
    EXPECT_EQ(malformed(5, "x"), Refusal(Refusal::Malformed{5, "x"}));
}

TEST(StepEntities, AccessorsReadByPositionAndNameWhatBelongs) {
    // Positions: 0 '' | 1 #5 | 2 $ | 3 .T. | 4 2 | 5 2. | 6 LENGTH_MEASURE(2.) | 7 (#1,#2) | 8 (#1,$)
    // 9 (1,2.,M(3)) | 10 (1,2) | 11 (1,$) | 12 P(Q(-4)) | 13 M(2)
    const part21::Exchange e =
        exchange("#1=THING('',#5,$,.T.,2,2.,LENGTH_MEASURE(2.),(#1,#2),(#1,$),(1,2.,M(3)),(1,2),(1,$),P(Q(-4)),M(2));");
    const Args a(e.instances.at(1).records()[0], 1);
    // Accessors count from 0 with the leading '' included, messages count from 1: reference(2)
    // reads the $ and is refused as parameter 3.
    const auto is_not = [](int position, const char* wanted) {
        return "#1: THING parameter " + std::to_string(position) + " is not " + wanted;
    };
    EXPECT_EQ(a.reference(1).value(), 5u);
    EXPECT_EQ(text(a.reference(2)), is_not(3, "a reference"));
    EXPECT_EQ(a.optional_reference(1).value(), std::optional<std::uint64_t>(5));
    // An unset parameter is a value for the optional accessors, an empty one, where the plain
    // accessor refuses it.
    EXPECT_EQ(a.optional_reference(2).value(), std::nullopt);
    EXPECT_EQ(text(a.optional_reference(3)), is_not(4, "a reference or `$`"));
    EXPECT_EQ(a.enumeration(3).value(), "T");
    EXPECT_EQ(text(a.enumeration(2)), is_not(3, "an enumeration"));
    EXPECT_EQ(a.optional_enumeration(3).value(), std::optional<std::string_view>("T"));
    EXPECT_EQ(a.optional_enumeration(2).value(), std::nullopt);
    EXPECT_EQ(text(a.optional_enumeration(0)), is_not(1, "an enumeration"));
    EXPECT_EQ(a.list(7).value().size(), 2u);
    EXPECT_EQ(text(a.list(1)), is_not(2, "a list"));
    // An integer, a real and a typed value around either read alike, and 2 is exact in binary, so
    // plain equality holds.
    for (const std::size_t i : {4, 5, 6, 13}) EXPECT_EQ(a.real(i).value(), 2.0) << i;
    EXPECT_EQ(a.real(12).value(), -4.0);
    EXPECT_EQ(text(a.real(2)), is_not(3, "a number"));
    EXPECT_EQ(text(a.real(3)), is_not(4, "a number"));
    EXPECT_EQ(a.integer(4).value(), 2);
    // Unlike real, integer converts nothing: neither 2. nor the typed M(2) passes.
    EXPECT_EQ(text(a.integer(5)), is_not(6, "an integer"));
    EXPECT_EQ(text(a.integer(13)), is_not(14, "an integer"));
    EXPECT_EQ(a.references(7).value(), (std::vector<std::uint64_t>{1, 2}));
    // One wrong element refuses the whole list, with a message that differs from the one for a
    // parameter that is no list.
    EXPECT_EQ(text(a.references(8)), is_not(9, "a list of references"));
    EXPECT_EQ(text(a.references(4)), is_not(5, "a list"));
    EXPECT_EQ(a.reals(9).value(), (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(text(a.reals(8)), is_not(9, "a list of numbers"));
    EXPECT_EQ(a.integers(10).value(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(text(a.integers(11)), is_not(12, "a list of integers"));
    EXPECT_EQ(text(a.integers(9)), is_not(10, "a list of integers"));
}

TEST(StepEntities, PositionsPastTheRecordAreRefused) {
    const part21::Exchange e = exchange("#3=VERTEX_POINT('',#1,$);#4=EMPTY();");
    const Args a(e.instances.at(3).records()[0], 3);
    // Index 3 needs 4 parameters, hence "fewer than 4". Each accessor gives this same text,
    // whatever kind it wants.
    const char* const three = "#3: VERTEX_POINT has 3 parameters, fewer than 4";
    EXPECT_EQ(text(a.reference(3)), three);
    EXPECT_EQ(text(a.optional_reference(3)), three);
    EXPECT_EQ(text(a.enumeration(3)), three);
    EXPECT_EQ(text(a.list(3)), three);
    EXPECT_EQ(text(a.real(3)), three);
    EXPECT_EQ(text(a.integer(3)), three);
    EXPECT_EQ(text(a.references(3)), three);
    EXPECT_EQ(text(a.reals(3)), three);
    EXPECT_EQ(text(a.integers(3)), three);
    const Args empty(e.instances.at(4).records()[0], 4);
    EXPECT_EQ(text(empty.reference(0)), "#4: EMPTY has 0 parameters, fewer than 1");
}

TEST(StepEntities, NumbersUnwrapTypedValues) {
    using part21::Param;
    // The integer is 2^53 + 1, halfway between two doubles, and the tie goes to the even one,
    // 2^53.
    EXPECT_EQ(number(Param::Integer{9007199254740993}), 9007199254740992.0);  // nearest float
    EXPECT_EQ(number(Param::Typed{"A", Param::Typed{"B", Param::Real{0.5}}}), 0.5);
    EXPECT_EQ(number(Param::Typed{"A", Param::Unset{}}), std::nullopt);
    EXPECT_EQ(number(Param::List{{Param::Real{1}}}), std::nullopt);
    EXPECT_EQ(number(Param::String{"1"}), std::nullopt);
}

}  // namespace
}  // namespace norve::io::step::reader
