// io/step/read/refusal.cpp
#include "io/step/read/refusal.h"

#include "platform/number_text.h"
#include "platform/overload.h"

namespace norve::io::step::reader {

namespace {

// Gives a refusal its category, its entity and its message text. The category comes from a table
// indexed by the position of the held variant, because the enumeration and the variant list are
// ordered differently. The entity comes from visiting the field that the variants share, and the
// message starts from that entity before adding the variant's own details. The kind's name is a
// separate lookup that needs no refusal.
std::string entity_text(std::uint64_t number) { return "#" + std::to_string(number); }

// The variant's kind: the kind of the same name.
constexpr RefusalKind kKinds[] = {
    RefusalKind::NoLengthUnit, RefusalKind::Offset,   RefusalKind::Composite, RefusalKind::CurveBounded,
    RefusalKind::DegenerateTorus, RefusalKind::SelfIntersectingTorus, RefusalKind::Unsupported,
    RefusalKind::Degenerate, RefusalKind::Topology, RefusalKind::Pcurve, RefusalKind::OpenLoop, RefusalKind::Gap,
    RefusalKind::Invalid, RefusalKind::Malformed,
};
// Only the count is checked: a new variant without a row stops the build, but two swapped rows
// would compile and give wrong kinds.
static_assert(std::size(kKinds) == std::variant_size_v<Refusal::Variant>);

}  // namespace

// There is no default case, so a compiler can warn when a new kind has no name. Invalid breaks out
// to the final return, which also serves a value outside the enumeration.
std::string_view name(RefusalKind kind) {
    switch (kind) {
        case RefusalKind::NoLengthUnit: return "NoLengthUnit";
        case RefusalKind::Malformed: return "Malformed";
        case RefusalKind::Offset: return "Offset";
        case RefusalKind::Composite: return "Composite";
        case RefusalKind::CurveBounded: return "CurveBounded";
        case RefusalKind::DegenerateTorus: return "DegenerateTorus";
        case RefusalKind::SelfIntersectingTorus: return "SelfIntersectingTorus";
        case RefusalKind::Unsupported: return "Unsupported";
        case RefusalKind::Degenerate: return "Degenerate";
        case RefusalKind::Topology: return "Topology";
        case RefusalKind::Pcurve: return "Pcurve";
        case RefusalKind::OpenLoop: return "OpenLoop";
        case RefusalKind::Gap: return "Gap";
        case RefusalKind::Invalid: break;
    }
    return "Invalid";
}

// Malformed, for instance, is variant 13 but enumerator 1, so casting the index to RefusalKind
// would give the wrong kind.
RefusalKind Refusal::kind() const { return kKinds[value_.index()]; }

// The generic lambda compiles only while every variant has an `entity` member of the same type, so
// a new variant needs one too.
std::uint64_t Refusal::entity() const {
    return std::visit([](const auto& r) { return r.entity; }, value_);
}

// The overload set has no catch-all, so a new variant does not compile until it gets its own text
// here. Pcurve alone does without the common prefix, since its face goes before the colon, as in
// "#12 on face #7: ...".
std::string Refusal::message() const {
    const std::string at = entity_text(entity()) + ": ";
    return std::visit(
        platform::Overload{
            [&](const NoLengthUnit&) { return at + "the context declares no length unit"; },
            [&](const Offset& r) { return at + r.what + " is an offset, which Norve does not hold"; },
            [&](const Composite& r) { return at + r.what + " is a composite, which Norve does not hold"; },
            [&](const CurveBounded& r) { return at + r.what + " is a curve-bounded surface, which Norve does not hold"; },
            [&](const DegenerateTorus&) { return at + "a degenerate torus, which Norve does not hold"; },
            [&](const SelfIntersectingTorus& r) {
                return at + "a torus of major radius " + platform::plain(r.major) + " and minor radius " +
                       platform::plain(r.minor) + " crosses its axis";
            },
            [&](const Unsupported& r) { return at + r.what + " is outside the subset the reader maps"; },
            [&](const Degenerate& r) { return at + r.detail; },
            [&](const Topology& r) { return at + r.detail; },
            [&](const Pcurve& r) { return entity_text(r.entity) + " on face " + entity_text(r.face) + ": " + r.detail; },
            [&](const OpenLoop& r) {
                return at + "its bound " + entity_text(r.bound) + " jumps in (u, v) at vertex " + entity_text(r.vertex) +
                       ", not along a singular row";
            },
            [&](const Gap& r) { return at + "a gap of " + platform::plain(r.gap) + " past the cap of " + platform::plain(r.cap); },
            [&](const Invalid& r) { return at + "the solid read fails the checker:\n" + r.report.text(); },
            [&](const Malformed& r) { return at + r.detail; },
        },
        value_);
}

}  // namespace norve::io::step::reader
