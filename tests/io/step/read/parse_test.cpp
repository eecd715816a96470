// tests/io/step/read/parse_test.cpp
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>

#include "io/step/read/parser.h"
#include "io/step/write/writer.h"
#include "platform/fault.h"

namespace norve::io::step::part21 {
namespace NORVE_TEST_NAMESPACE {

// Checks the Part 21 parser by feeding it short texts and comparing either the exchange it builds
// or the exact message it refuses with. The tests join a fixed header to a DATA body, then take
// one of two paths: one helper unwraps the result and throws on a refusal, the other turns the
// result into a string. The expected positions rely on the header being six lines long, so a line
// added to it shifts the line numbers in the messages. Later tests read back a document made by
// the writer and parse under a meter whose poll can stop the work.
constexpr const char* kHeader =
    "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(''),(''),'','','');\n"
    "FILE_SCHEMA(('X'));\nENDSEC;\n";

// A whole file around one DATA section body.
std::string file(const std::string& data) { return std::string(kHeader) + "DATA;\n" + data + "ENDSEC;\nEND-ISO-10303-21;\n"; }

// A refusal becomes an exception carrying the parser's message, so a test that expects success
// fails with the reason instead of reading a result that is not there.
Exchange parsed(const std::string& text) {
    auto r = parse(text);
    if (!r) throw std::runtime_error(r.error().message());
    return std::move(*r);
}

// Success maps to the word "accepted", so one table can hold texts that parse next to texts that
// must fail.
std::string refusal(const std::string& text) {
    const auto r = parse(text);
    if (r) return "accepted";
    return r.error().message();
}

// For example, nested(2, "1") gives "((1))". The count must not be negative, since the cast would
// turn it into a huge length.
std::string nested(int lists, const std::string& inner) {
    return std::string(static_cast<std::size_t>(lists), '(') + inner + std::string(static_cast<std::size_t>(lists), ')');
}

Param list(std::vector<Param> items) { return Param::List{std::move(items)}; }

TEST(Part21Parse, TheSmallestFileHasNoInstances) {
    const Exchange e = parsed(std::string(kHeader) + "DATA;ENDSEC;END-ISO-10303-21;");
    EXPECT_TRUE(e.instances.empty());
    // Asserted before the header is indexed, because a failed EXPECT would let the test run on
    // into missing elements.
    ASSERT_EQ(e.header.size(), 3u);
    EXPECT_EQ(e.header[0].name, "FILE_DESCRIPTION");
    EXPECT_EQ(e.header[0].params, (std::vector<Param>{list({Param::String{""}}), Param::String{"2;1"}}));
    EXPECT_EQ(e.header[2].name, "FILE_SCHEMA");
}

TEST(Part21Parse, EveryParameterKind) {
    // Names and enumeration values are written in mixed or lower case and expected in upper case.
    // In the binary "3F" the first digit says how many bits are unused, so three of the four bits
    // of F drop out and one set bit remains.
    const Exchange e = parsed(file("#7 = Thing(12, -2.E-3, 'text', .t., \"3F\", #12, length_measure(2.5), "
                                   "(1, (#3), ()), $, *, A(B((C(1)))));\n"));
    ASSERT_EQ(e.instances.size(), 1u);
    const Instance& i = e.instances.at(7);
    ASSERT_NE(i.get_if<Instance::Simple>(), nullptr);
    const Record& r = i.get_if<Instance::Simple>()->record;
    EXPECT_EQ(r.name, "THING");
    // The last entry shows that typed values and lists nest in each other: A holds B, B holds a
    // list, and the list holds C.
    const std::vector<Param> want = {
        Param::Integer{12},
        Param::Real{-0.002},
        Param::String{"text"},
        Param::Enumeration{"T"},
        Param::Binary{{true}},
        Param::Reference{12},
        Param::Typed{"LENGTH_MEASURE", Param::Real{2.5}},
        list({Param::Integer{1}, list({Param::Reference{3}}), list({})}),
        Param::Unset{},
        Param::Derived{},
        Param::Typed{"A", Param::Typed{"B", list({Param::Typed{"C", Param::Integer{1}}})}},
    };
    EXPECT_EQ(r.params, want);
    // The first ten parameters follow the order of the variant's alternatives, so reordering those
    // breaks this check. The eleventh is left out because it is a second typed value, with index 6
    // and not 10.
    for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(r.params[k].index(), k);
}

TEST(Part21Parse, ComplexInstancesAndTheirRecords) {
    // A complex instance may repeat a name: #5 keeps three records in file order, with A first and
    // last.
    const Exchange e = parsed(file("#5=(A()B(1)A(2));\n#6=B(3);\n"));
    const Instance& complex = e.instances.at(5);
    ASSERT_NE(complex.get_if<Instance::Complex>(), nullptr);
    ASSERT_EQ(complex.records().size(), 3u);
    EXPECT_EQ(complex.records()[1], (Record{"B", {Param::Integer{1}}}));
    ASSERT_NE(complex.record("A"), nullptr);
    // Addresses are compared, so the lookup must point into the instance's own records and not at
    // an equal copy.
    EXPECT_EQ(complex.record("A"), &complex.records()[0]);  // the first partial of the name
    EXPECT_EQ(complex.record("C"), nullptr);
    EXPECT_EQ(complex.record("b"), nullptr);  // names compare exactly
    const Instance& simple = e.instances.at(6);
    // A simple instance answers records() with its one record, so both forms can be walked the
    // same way.
    ASSERT_EQ(simple.records().size(), 1u);
    ASSERT_NE(simple.record("B"), nullptr);
    EXPECT_EQ(simple.record("B")->params, (std::vector<Param>{Param::Integer{3}}));
    EXPECT_EQ(simple.record("A"), nullptr);
}

TEST(Part21Parse, SectionsMergeAndWhatFollowsTheEndIsIgnored) {
    // A DATA section may carry parameters, and its instances join those of the next section. The
    // tail after the end mark opens a string that never closes, which would be refused if it were
    // read.
    const Exchange e = parsed(std::string(kHeader) + "DATA('x',('y'));#9=A();#2=B();ENDSEC;\n"
                              "DATA;#4=C();ENDSEC;\nEND-ISO-10303-21;\n\x01 anything 'at all");
    std::vector<std::uint64_t> numbers;
    for (const auto& [n, i] : e.instances) numbers.push_back(n);
    EXPECT_EQ(numbers, (std::vector<std::uint64_t>{2, 4, 9}));
    EXPECT_EQ(e.instances.at(4).records()[0].name, "C");
}

TEST(Part21Parse, InstancesComeInIncreasingNumberWhateverTheFileOrder) {
    std::string data;
    // Odd n are written under 1000 - n, so the numbers run 300, 701, 298, 703 and so on, neither
    // rising nor falling. Even n fill 2 to 300 and odd n fill 701 to 999, which makes 300 distinct
    // numbers.
    for (int n = 300; n >= 1; --n) data += "#" + std::to_string(n % 2 == 0 ? n : 1000 - n) + "=P(" + std::to_string(n) + ");";
    const Exchange e = parsed(file(data));
    ASSERT_EQ(e.instances.size(), 300u);
    std::uint64_t last = 0;
    for (const auto& [number, instance] : e.instances) {
        EXPECT_GT(number, last);
        last = number;
        // Undoes the renumbering: 1000 is even, so the parity of the number tells which rule
        // applied, and #997 must hold 3. This shows that each record stayed with its number while
        // the order changed.
        const std::int64_t written = number % 2 == 0 ? static_cast<std::int64_t>(number) : 1000 - static_cast<std::int64_t>(number);
        EXPECT_EQ(instance.records()[0].params[0], Param::Integer{written}) << number;
    }
    ASSERT_NE(e.instances.find(999), nullptr);
    // The record for n = 3 went to #997, so 3 is a gap inside the range, while 1000 lies past the
    // last number. For a missing number find gives null and at throws.
    EXPECT_EQ(e.instances.find(3), nullptr);
    EXPECT_EQ(e.instances.find(1000), nullptr);
    EXPECT_THROW((void)e.instances.at(3), InternalFault);
}

TEST(Part21Parse, HeaderEntitiesAreLookedUpInOrder) {
    const auto header = [](const std::string& records) {
        return "ISO-10303-21;\nHEADER;\n" + records + "ENDSEC;\nDATA;ENDSEC;END-ISO-10303-21;";
    };
    struct Case {
        const char* records;
        const char* message;
    };
    const Case cases[] = {
        {"FILE_DESCRIPTION();FILE_SCHEMA();\n", "line 4, column 1: the header has no FILE_NAME"},
        {"", "line 3, column 1: the header has no FILE_DESCRIPTION"},
        {"FILE_SCHEMA(); FILE_NAME();\n", "line 4, column 1: the header has no FILE_DESCRIPTION"},
        {"FILE_NAME();FILE_DESCRIPTION();\n", "line 4, column 1: the header has no FILE_SCHEMA"},
        {"X(1);FILE_SCHEMA();FILE_NAME();FILE_DESCRIPTION();\n", "accepted"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(header(c.records)), c.message) << c.records;
}

TEST(Part21Parse, StructureRefusals) {
    const std::string head(kHeader);  // six lines
    struct Case {
        std::string text;
        const char* message;
    };
    // Positions count from 1 and give the start of the offending token, or the place just past the
    // text when it ends early; an unclosed string or comment is reported where it opens. In
    // "DATA;#1=A()#2" the #2 starts at column 12, after five characters of "DATA;" and six of the
    // instance. The "in #n" part applies from the instance's number to its semicolon, so an error
    // after that semicolon goes without it.
    const Case cases[] = {
        {"", "line 1, column 1: the file ends before END-ISO-10303-21"},
        {"ISO-10303-21", "line 1, column 13: the file ends before END-ISO-10303-21"},
        {"ISO-10303-22;", "line 1, column 1: `ISO-10303-22` where `ISO-10303-21` belongs"},
        {"ISO-10303-21;DATA;", "line 1, column 14: `DATA` where `HEADER` belongs"},
        {"ISO-10303-21 HEADER;", "line 1, column 14: `HEADER` where `;` belongs"},
        {"ISO-10303-21;HEADER;#1=A();", "line 1, column 21: `#1` where an entity name belongs"},
        {"ISO-10303-21;HEADER;A()", "line 1, column 24: the file ends before END-ISO-10303-21"},
        // A long entity name held while its parameters fail must be freed.
        {"ISO-10303-21;HEADER;A_NAME_LONGER_THAN_SSO(1", "line 1, column 45: the file ends before END-ISO-10303-21"},
        {head + "END-ISO-10303-21;", "line 7, column 1: the file has no DATA section"},
        {head + "DATA;ENDSEC;END-ISO-10303-21", "line 7, column 29: the file ends before END-ISO-10303-21"},
        {head + "DATA;ENDSEC;END-ISO-10303-21 #1", "line 7, column 30: `#1` where `;` belongs"},
        {head + "DATA;ENDSEC;", "line 7, column 13: the file ends before END-ISO-10303-21"},
        {head + "DATA;#1=A();", "line 7, column 13: the file ends before END-ISO-10303-21"},
        {head + "DATA;#1=A(", "line 7, column 11, in #1: the file ends before END-ISO-10303-21"},
        {head + "DATA;#1=A('x", "line 7, column 11, in #1: a string is not closed"},
        {head + "DATA;#1=A(/*", "line 7, column 11, in #1: a comment is not closed"},
        {head + "DATA;ENDSEC;ANCHOR;", "line 7, column 13: an ANCHOR section (edition 3) is not read"},
        {head + "DATA;ENDSEC;REFERENCE;", "line 7, column 13: a REFERENCE section (edition 3) is not read"},
        {head + "DATA;ENDSEC;SIGNATURE;", "line 7, column 13: a SIGNATURE section (edition 3) is not read"},
        {head + "HEADER;", "line 7, column 1: `HEADER` is not a section"},
        {head + "ENDSEC;", "line 7, column 1: `ENDSEC` is not a section"},
        {head + "#1=A();", "line 7, column 1: `#1` where a section belongs"},
        {head + "DATA(;", "line 7, column 6: `;` where a parameter belongs"},
        {head + "DATA A", "line 7, column 6: `A` where `;` belongs"},
        {head + "DATA;A();", "line 7, column 6: `A` where an instance or `ENDSEC` belongs"},
        {head + "DATA;#1 A();", "line 7, column 9, in #1: `A` where `=` belongs"},
        {head + "DATA;#1=A()#2", "line 7, column 12, in #1: `#2` where `;` belongs"},
        {head + "DATA;#1=A();?", "line 7, column 13: `?` starts no token"},
        {head + "DATA;#1=A()\n;B", "line 8, column 2: `B` where an instance or `ENDSEC` belongs"},
        {head + "DATA;#1=X(1,);", "line 7, column 13, in #1: `)` where a parameter belongs"},
        {head + "DATA;#1=X(A(1,2));", "line 7, column 14, in #1: `,` where `)` belongs"},
        {head + "DATA;#1=X(1 2);", "line 7, column 13, in #1: the integer 2 where `,` or `)` belongs"},
        {head + "DATA;#1=X(=);", "line 7, column 11, in #1: `=` where a parameter belongs"},
        {head + "DATA;#1=X 1;", "line 7, column 11, in #1: the integer 1 where `(` belongs"},
        {head + "DATA;#1=X(@1);", "line 7, column 11, in #1: a value instance (`@`, edition 3) is not read"},
        {head + "DATA;#5=();", "line 7, column 6, in #5: a complex instance has no partial entity"},
        {head + "DATA;#5=(A()1);", "line 7, column 13, in #5: the integer 1 where an entity name belongs"},
        {head + "DATA;#5=(A()", "line 7, column 13, in #5: the file ends before END-ISO-10303-21"},
        {head + "DATA;#3=A();#3=B();", "line 7, column 13, in #3: #3 is defined twice"},
        {head + "DATA;#3=A();#1=A();ENDSEC;DATA;#1=B();", "line 7, column 32, in #1: #1 is defined twice"},
        {head + "DATA;#5=A();#2=A();#7=A();#2=B();", "line 7, column 27, in #2: #2 is defined twice"},
        {head + "DATA;#5=A();#2=A();#7=A();#7=B();", "line 7, column 27, in #7: #7 is defined twice"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.text), c.message) << c.text;
}

TEST(Part21Parse, ValuesNestUpTo63Deep) {
    struct Case {
        std::string params;
        const char* message;
    };
    // A list or a typed value adds one level and the value inside adds one more, so 1 within 63
    // lists sits at level 64. The line opens with the five characters "#1=X(", so 64 brackets fill
    // columns 6 to 69 and the value that is too deep is reported at column 70. The "=" case gets
    // the depth message, so depth is checked before the kind of token.
    const Case cases[] = {
        {nested(63, "1"), "accepted"},
        {nested(64, ""), "accepted"},  // an empty list at depth 64 holds no value
        {nested(64, "1"), "line 8, column 70, in #1: parameters nest deeper than 64"},
        {nested(62, "T(1)"), "accepted"},
        {nested(63, "T(1)"), "line 8, column 71, in #1: parameters nest deeper than 64"},
        {nested(64, "="), "line 8, column 70, in #1: parameters nest deeper than 64"},
        {nested(10000, "1"), "line 8, column 70, in #1: parameters nest deeper than 64"},
    };
    // The length is printed instead of the text, which runs to 20001 characters in the longest
    // case.
    for (const Case& c : cases) EXPECT_EQ(refusal(file("#1=X(" + c.params + ");")), c.message) << c.params.size();
    const Exchange deep = parsed(file("#1=X(" + nested(63, "1") + ");"));
    const Param* p = &deep.instances.at(1).records()[0].params[0];
    // Steps down one list at a time to prove that no level was merged or dropped. The pointer
    // leads into deep, which must stay alive and unchanged meanwhile.
    for (int i = 0; i < 63; ++i) {
        ASSERT_NE(p->get_if<Param::List>(), nullptr) << i;
        ASSERT_EQ(p->get_if<Param::List>()->items.size(), 1u);
        p = &p->get_if<Param::List>()->items[0];
    }
    EXPECT_EQ(*p, Param::Integer{1});
}

TEST(Part21Parse, ReadsTheWritersDocument) {
    const topo::Model model;
    // The name holds a quote and a two-byte UTF-8 character, so it has to survive both the
    // writer's escaping and the parser's decoding.
    auto w = Writer::make(model, {}, topo::BodyId{0, 0}, "Bob's \xc3\xa9");
    ASSERT_TRUE(w.has_value());
    w->set(Writer::kShapeRepresentation, "ADVANCED_BREP_SHAPE_REPRESENTATION('',(#16),#14)");
    // The writer is moved from to finish the text, so its contents must be set before this line.
    const Exchange e = parsed(std::move(*w).finish());
    ASSERT_EQ(e.instances.size(), 21u);
    EXPECT_EQ(e.instances.begin()->first, 1u);
    // Instance numbers are distinct, so 21 of them running from 1 to 21 leave no gap.
    EXPECT_EQ(std::prev(e.instances.end())->first, 21u);
    EXPECT_EQ(e.instances.at(4).records()[0].params[0], Param::String{"Bob's \xc3\xa9"});
    const Instance& unit = e.instances.at(10);
    ASSERT_NE(unit.get_if<Instance::Complex>(), nullptr);
    ASSERT_NE(unit.record("SI_UNIT"), nullptr);
    EXPECT_EQ(unit.record("SI_UNIT")->params,
              (std::vector<Param>{Param::Enumeration{"MILLI"}, Param::Enumeration{"METRE"}}));
    EXPECT_EQ(unit.record("NAMED_UNIT")->params, (std::vector<Param>{Param::Derived{}}));
    EXPECT_EQ(e.instances.at(13).records()[0].params[0], (Param::Typed{"LENGTH_MEASURE", Param::Real{1e-7}}));
    EXPECT_EQ(e.instances.at(17).records()[0].params[1], list({Param::Real{0}, Param::Real{0}, Param::Real{0}}));
}

// A poll that answers stop on its `stop_at`-th call (never when 0) and counts its calls.
struct CountingPoll {
    // Kept as the first member, because CountingPoll{2} sets the stop by position.
    std::size_t stop_at = 0;
    std::size_t calls = 0;
    // Equality, not "at least", means that a call after the stop would answer go on and still
    // raise the count, which lets a test see whether the poll was asked again.
    bool operator()() { return ++calls == stop_at; }
};

TEST(Part21Parse, AParseUnderAMeterAsksItsPollOncePerBlockOfTextAndStopsWhenItSaysSo) {
    std::string data;
    for (int i = 1; i <= 2000; ++i)
        data += "#" + std::to_string(i) + "=CARTESIAN_POINT('',(" + std::to_string(i) + ".,0.5,-2.));\n";
    const std::string text = file(data);
    const Exchange whole = parsed(text);

    // A poll that never stops: the same exchange, no step counted, one call per block of text.
    CountingPoll never;
    // The count is read from this object after the parse, which relies on the meter calling the
    // object itself and not a copy.
    math::Meter meter(std::nullopt, never);
    auto metered = parse(text, meter);
    ASSERT_TRUE(metered.has_value());
    ASSERT_EQ(metered->instances.size(), whole.instances.size());
    EXPECT_TRUE(std::ranges::equal(metered->instances, whole.instances, [](const auto& a, const auto& b) {
        return a.first == b.first && std::ranges::equal(a.second.records(), b.second.records());
    }));
    EXPECT_EQ(metered->header, whole.header);
    EXPECT_EQ(meter.count(), 0u);
    // The bounds let a block run up to 64 bytes over before the poll is asked. Were kPollBytes
    // 1000, a text of 10500 bytes would need between 9 and 11 calls.
    EXPECT_GE(never.calls, text.size() / (Parser::kPollBytes + 64));
    EXPECT_LE(never.calls, text.size() / Parser::kPollBytes + 1);

    // A stop ends the parse with the meter's count, whichever block it comes at; the read's
    // earlier ticks are the steps reported.
    for (const std::size_t stop_at : {std::size_t{1}, std::size_t{2}, never.calls}) {
        CountingPoll poll;
        math::Meter stopped(std::nullopt, poll);
        for (int k = 0; k < 5; ++k) ASSERT_TRUE(stopped.tick().has_value());
        // Cleared after the ticks, so that the count covers the parse alone. The stop is also set
        // this late, so the ticks cannot run into it.
        poll.calls = 0;
        poll.stop_at = stop_at;
        const auto r = parse(text, stopped);
        ASSERT_FALSE(r.has_value()) << stop_at;
        ASSERT_TRUE(std::holds_alternative<math::Interrupted>(r.error())) << stop_at;
        EXPECT_EQ(std::get<math::Interrupted>(r.error()), (math::Interrupted{5, math::StopCause::Poll})) << stop_at;
        // An equal count shows that the parse did not ask the poll again after being told to stop.
        EXPECT_EQ(poll.calls, stop_at);
    }

    // Long blanks, a long comment and a long string ask the poll inside them as entities do.
    const std::string blanks(3 * Parser::kPollBytes, ' '), stars(3 * Parser::kPollBytes, '*');
    // Inside a string two quotes stand for one. The run is used twice below, so the number of
    // quotes is even and the string closes where it should, whatever kPollBytes is.
    const std::string quotes(3 * Parser::kPollBytes, '\'');
    for (const std::string& inside :
         {file(blanks + "#1=A(1);"), file("/*" + stars + "*/#1=A(1);"), file("#1=A('" + quotes + quotes + "');")}) {
        CountingPoll counting;
        math::Meter long_token(std::nullopt, counting);
        ASSERT_TRUE(parse(inside, long_token).has_value());
        EXPECT_GE(counting.calls, 3u);
        CountingPoll second{2};
        math::Meter stopped_inside(std::nullopt, second);
        const auto r = parse(inside, stopped_inside);
        ASSERT_FALSE(r.has_value());
        EXPECT_TRUE(std::holds_alternative<math::Interrupted>(r.error()));
    }

    // A text that is not Part 21 fails as without a meter.
    CountingPoll quiet;
    math::Meter plain(std::nullopt, quiet);
    // Half the text has lost its end mark, so the parse must fail. The poll never stops it, so the
    // error has to be the parser's own kind and carry the same message as without a meter.
    const std::string broken = text.substr(0, text.size() / 2);
    const auto r = parse(broken, plain);
    ASSERT_FALSE(r.has_value());
    ASSERT_TRUE(std::holds_alternative<Part21Error>(r.error()));
    EXPECT_EQ(std::get<Part21Error>(r.error()).message(), refusal(broken));
}

TEST(Part21Parse, TypedCopiesAreDeep) {
    const Param original = Param::Typed{"A", list({Param::Integer{1}})};
    Param copy = original;
    EXPECT_EQ(copy, original);
    // Different addresses show that the copy owns its inner value; sharing it would still pass the
    // equality check above.
    EXPECT_NE(&copy.get_if<Param::Typed>()->value(), &original.get_if<Param::Typed>()->value());
    copy = Param::Typed{"A", list({Param::Integer{2}})};
    EXPECT_NE(copy, original);
    EXPECT_EQ(original.get_if<Param::Typed>()->value(), list({Param::Integer{1}}));
}

}  // namespace
}  // namespace norve::io::step::part21
