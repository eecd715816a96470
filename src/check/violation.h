// check/violation.h
#pragma once
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/variant_wrapper.h"
#include "topo/id.h"

// The checker's vocabulary: one `Violation` per broken row, with the small enums that say how
// the row is broken. Every type orders by variant index, then by its fields in declaration order
// (the defaulted comparisons below); a float field makes the order partial, and NaN is never
// equal to anything.
namespace norve::check {

using topo::BodyId;
using topo::EdgeId;
using topo::EntityId;
using topo::FaceId;
using topo::ShellId;
using topo::VertexId;

// The reference a row finds dead: an entity id (0) or a geometry id (1).
using Reference = topo::AnyId;

// The enumerator values matter: the debug dump uses them as array indices, and they also give the
// sort order of NonFinite rows on one entity. Add new ones at the end and extend both
// text(Quantity) and the name table in row_debug.
enum class Quantity : std::uint8_t { Coordinate, Parameter, Tolerance };

// "coordinate", "parameter", "tolerance".
std::string_view text(Quantity q);

// Declares a sub-enum: the variant, its comparisons, `text()` and `debug()`.
#define NORVE_CHECK_SUBENUM(Name, ...)                                              \
    using Variant = std::variant<__VA_ARGS__>;                                      \
    Variant value;                                                                  \
    friend bool operator==(const Name&, const Name&) = default;                    \
    friend auto operator<=>(const Name&, const Name&) = default;                   \
    std::string text() const;                                                       \
    std::string debug() const

// Says which limit a tolerance breaks. Shared by the vertex, edge and face tolerance rows, which
// store the offending value themselves.
struct ToleranceBound {
    // An empty alternative carries no data, so two of them are equal and only the variant index
    // orders it against the others.
    struct BelowMinimum { friend auto operator<=>(BelowMinimum, BelowMinimum) = default; };
    struct AboveMaximum { friend auto operator<=>(AboveMaximum, AboveMaximum) = default; };
    // The tolerance is fine by the global limits but out of order with that of another entity,
    // kept here with its value.
    struct Neighbour {
        EntityId entity;
        double tolerance = 0.0;
        friend auto operator<=>(const Neighbour&, const Neighbour&) = default;
    };
    // The alternatives must be declared above this line, and their order here sets the variant
    // index and so the sort order. A default-constructed value holds the first one, here
    // BelowMinimum. The macro ends without a semicolon, which the use supplies.
    NORVE_CHECK_SUBENUM(ToleranceBound, BelowMinimum, AboveMaximum, Neighbour);
};

// The curve and the edge's vertices disagree on whether the edge is closed; the two alternatives
// are the two ways round.
struct EndMismatch {
    struct OpenWithOneVertex {
        VertexId vertex;
        // Distance between the ends of the curve. Being a double, it makes the comparison of
        // EndMismatch a partial order.
        double gap = 0.0;
        friend auto operator<=>(const OpenWithOneVertex&, const OpenWithOneVertex&) = default;
    };
    struct ClosedWithTwoVertices {
        VertexId start, end;
        friend auto operator<=>(const ClosedWithTwoVertices&, const ClosedWithTwoVertices&) = default;
    };
    NORVE_CHECK_SUBENUM(EndMismatch, OpenWithOneVertex, ClosedWithTwoVertices);
};

// Why an edge marked degenerate cannot be one: it has two vertices, or the surface does not
// collapse along its pcurve.
struct DegenerateFault {
    struct TwoVertices { friend auto operator<=>(TwoVertices, TwoVertices) = default; };
    struct NotSingular {
        FaceId face;
        double extent = 0.0;
        friend auto operator<=>(const NotSingular&, const NotSingular&) = default;
    };
    NORVE_CHECK_SUBENUM(DegenerateFault, TwoVertices, NotSingular);
};

// The two uses of a seam edge should run in opposite directions, with pcurves one period apart;
// each alternative is one of these failing.
struct SeamFault {
    struct SameOrientation { friend auto operator<=>(SameOrientation, SameOrientation) = default; };
    struct PeriodMismatch {
        // The offset found between the pcurves and the period it was compared with, kept together
        // so that the message can show both.
        double offset = 0.0, period = 0.0;
        friend auto operator<=>(const PeriodMismatch&, const PeriodMismatch&) = default;
    };
    NORVE_CHECK_SUBENUM(SeamFault, SameOrientation, PeriodMismatch);
};

// Empty is separate from Between because a loop without coedges has no index to report.
struct LoopBreak {
    struct Empty { friend auto operator<=>(Empty, Empty) = default; };
    struct Between {
        std::size_t coedge = 0;
        friend auto operator<=>(Between, Between) = default;
    };
    NORVE_CHECK_SUBENUM(LoopBreak, Empty, Between);
};

// Faults in how the loops of one face lie within each other. The loop indices are kept here, since
// the LoopNesting row stores only the face.
struct NestingFault {
    struct ZeroArea {
        std::size_t loop_index = 0;
        friend auto operator<=>(ZeroArea, ZeroArea) = default;
    };
    struct NoOuter { friend auto operator<=>(NoOuter, NoOuter) = default; };
    struct MultipleOuter {
        // The only heap-owning field in these types. Lists compare element by element, so the same
        // loops in another order count as a different fault.
        std::vector<std::size_t> loops;
        friend auto operator<=>(const MultipleOuter&, const MultipleOuter&) = default;
    };
    struct HoleOutside {
        std::size_t loop_index = 0;
        friend auto operator<=>(HoleOutside, HoleOutside) = default;
    };
    NORVE_CHECK_SUBENUM(NestingFault, ZeroArea, NoOuter, MultipleOuter, HoleOutside);
};

struct FaceFault {
    struct NoLoops { friend auto operator<=>(NoLoops, NoLoops) = default; };
    struct PcurveOutsideDomain {
        // The coedge index counts within the loop given by loop_index, so neither is enough alone.
        std::size_t loop_index = 0, coedge = 0;
        friend auto operator<=>(PcurveOutsideDomain, PcurveOutsideDomain) = default;
    };
    NORVE_CHECK_SUBENUM(FaceFault, NoLoops, PcurveOutsideDomain);
};

// Count is for a wrong number of uses, Orientation for uses whose directions do not pair up.
struct EdgeUseFault {
    struct Count {
        std::size_t coedges = 0;
        friend auto operator<=>(Count, Count) = default;
    };
    struct Orientation { friend auto operator<=>(Orientation, Orientation) = default; };
    NORVE_CHECK_SUBENUM(EdgeUseFault, Count, Orientation);
};

// NoOuter here concerns shells and is a different type from NestingFault::NoOuter, which concerns
// loops.
struct ShellNestingFault {
    struct NoShells { friend auto operator<=>(NoShells, NoShells) = default; };
    struct NoOuter { friend auto operator<=>(NoOuter, NoOuter) = default; };
    struct VoidOutside {
        ShellId shell;
        friend auto operator<=>(VoidOutside, VoidOutside) = default;
    };
    struct VoidInVoid {
        // The container is the shell that encloses the first one. Swapping the two changes the
        // meaning, the text and the equality of the fault.
        ShellId shell, container;
        friend auto operator<=>(VoidInVoid, VoidInVoid) = default;
    };
    struct OuterInOuter {
        ShellId shell, container;
        friend auto operator<=>(OuterInOuter, OuterInOuter) = default;
    };
    struct Overlap {
        // The pair is compared in order, so (s0, s1) and (s1, s0) are different faults although
        // they mean the same contact.
        std::pair<ShellId, ShellId> shells;
        friend auto operator<=>(const Overlap&, const Overlap&) = default;
    };
    struct InsideOut {
        ShellId shell;
        friend auto operator<=>(InsideOut, InsideOut) = default;
    };
    NORVE_CHECK_SUBENUM(ShellNestingFault, NoShells, NoOuter, VoidOutside, VoidInVoid, OuterInOuter, Overlap,
                        InsideOut);
};

// Faults of a body made of free edges: it lists a shell, or too many of its edges share a vertex.
struct WireFault {
    struct HasShell {
        ShellId shell;
        friend auto operator<=>(HasShell, HasShell) = default;
    };
    struct VertexOverused {
        VertexId vertex;
        std::size_t edges = 0;
        friend auto operator<=>(VertexOverused, VertexOverused) = default;
    };
    NORVE_CHECK_SUBENUM(WireFault, HasShell, VertexOverused);
};

#undef NORVE_CHECK_SUBENUM

// One broken row: the variant index is the row index 0..28, the first field the entity it names.
class Violation : public platform::VariantWrapper<Violation> {
public:
    // `from` is the entity that holds the reference and `to` the target that does not resolve. The
    // message puts `from` in the prefix.
    struct Unresolved { EntityId from; Reference to; friend auto operator<=>(const Unresolved&, const Unresolved&) = default; };
    // The subject is the entity absent from the index; the one that refers to it is only evidence.
    struct NotIndexed { EntityId entity; EntityId referenced_by; friend auto operator<=>(const NotIndexed&, const NotIndexed&) = default; };
    struct NonFinite { EntityId entity; Quantity quantity; friend auto operator<=>(const NonFinite&, const NonFinite&) = default; };
    // In this and the other tolerance rows the number is the entity's own value, while `bound`
    // tells what it conflicts with.
    struct VertexTolerance { VertexId vertex; double tolerance; ToleranceBound bound; friend auto operator<=>(const VertexTolerance&, const VertexTolerance&) = default; };
    // The vertex is the subject although an edge is present, so entity() tests for a vertex before
    // an edge.
    struct VertexOffEdge { VertexId vertex; EdgeId edge; double distance; friend auto operator<=>(const VertexOffEdge&, const VertexOffEdge&) = default; };
    struct VertexOffFace { VertexId vertex; FaceId face; double distance; friend auto operator<=>(const VertexOffFace&, const VertexOffFace&) = default; };
    struct EdgeRange { EdgeId edge; friend auto operator<=>(const EdgeRange&, const EdgeRange&) = default; };
    struct EdgeEnds { EdgeId edge; EndMismatch fault; friend auto operator<=>(const EdgeEnds&, const EdgeEnds&) = default; };
    struct EdgeUnused { EdgeId edge; friend auto operator<=>(const EdgeUnused&, const EdgeUnused&) = default; };
    // `parameter` is the curve's t at which `distance` was found. It comes first, so rows for the
    // same edge and face sort along the curve.
    struct PcurveOffCurve { EdgeId edge; FaceId face; double parameter; double distance; friend auto operator<=>(const PcurveOffCurve&, const PcurveOffCurve&) = default; };
    struct EdgeTolerance { EdgeId edge; double tolerance; ToleranceBound bound; friend auto operator<=>(const EdgeTolerance&, const EdgeTolerance&) = default; };
    struct DegenerateEdge { EdgeId edge; DegenerateFault fault; friend auto operator<=>(const DegenerateEdge&, const DegenerateEdge&) = default; };
    struct Seam { EdgeId edge; FaceId face; SeamFault fault; friend auto operator<=>(const Seam&, const Seam&) = default; };
    struct EdgeSelfIntersects { EdgeId edge; double t0; double t1; friend auto operator<=>(const EdgeSelfIntersects&, const EdgeSelfIntersects&) = default; };
    struct LoopOpen { FaceId face; std::size_t loop_index; LoopBreak fault; friend auto operator<=>(const LoopOpen&, const LoopOpen&) = default; };
    // `coedge` is the one before the jump, as in LoopBreak::Between, and `gap` is a length in (u,
    // v).
    struct PcurveGap { FaceId face; std::size_t loop_index; std::size_t coedge; double gap; friend auto operator<=>(const PcurveGap&, const PcurveGap&) = default; };
    // Starts with the face, unlike Seam, which starts with the edge. entity() has an explicit case
    // for this row because of it.
    struct EdgeReusedInFace { FaceId face; EdgeId edge; friend auto operator<=>(const EdgeReusedInFace&, const EdgeReusedInFace&) = default; };
    struct LoopNesting { FaceId face; NestingFault fault; friend auto operator<=>(const LoopNesting&, const LoopNesting&) = default; };
    // Equal loop indices are meaningful: they stand for one loop that crosses itself.
    struct LoopsIntersect { FaceId face; std::size_t loop_a; std::size_t loop_b; friend auto operator<=>(const LoopsIntersect&, const LoopsIntersect&) = default; };
    struct FaceMalformed { FaceId face; FaceFault fault; friend auto operator<=>(const FaceMalformed&, const FaceMalformed&) = default; };
    struct FaceTolerance { FaceId face; double tolerance; ToleranceBound bound; friend auto operator<=>(const FaceTolerance&, const FaceTolerance&) = default; };
    struct FaceUsedTwice { ShellId shell; FaceId face; friend auto operator<=>(const FaceUsedTwice&, const FaceUsedTwice&) = default; };
    // The shell is the subject, as uses are counted within it; the fault's wording is built around
    // the edge.
    struct EdgeUses { ShellId shell; EdgeId edge; EdgeUseFault fault; friend auto operator<=>(const EdgeUses&, const EdgeUses&) = default; };
    // Counts the groups of faces joined through edges.
    struct ShellDisconnected { ShellId shell; std::size_t components; friend auto operator<=>(const ShellDisconnected&, const ShellDisconnected&) = default; };
    struct ShellOpen { ShellId shell; EdgeId edge; friend auto operator<=>(const ShellOpen&, const ShellOpen&) = default; };
    // Keeps the faces in the order given, so the same two faces swapped make an unequal row.
    struct FacesIntersect { ShellId shell; FaceId face_a; FaceId face_b; friend auto operator<=>(const FacesIntersect&, const FacesIntersect&) = default; };
    struct ShellNesting { BodyId body; ShellNestingFault fault; friend auto operator<=>(const ShellNesting&, const ShellNesting&) = default; };
    // Stores the measured volume, so that zero can be told from a negative value in the message.
    struct NonPositiveVolume { BodyId body; double volume; friend auto operator<=>(const NonPositiveVolume&, const NonPositiveVolume&) = default; };
    struct WireMalformed { BodyId body; WireFault fault; friend auto operator<=>(const WireMalformed&, const WireMalformed&) = default; };

    using Variant = std::variant<Unresolved, NotIndexed, NonFinite, VertexTolerance, VertexOffEdge, VertexOffFace,
                                 EdgeRange, EdgeEnds, EdgeUnused, PcurveOffCurve, EdgeTolerance, DegenerateEdge, Seam,
                                 EdgeSelfIntersects, LoopOpen, PcurveGap, EdgeReusedInFace, LoopNesting,
                                 LoopsIntersect, FaceMalformed, FaceTolerance, FaceUsedTwice, EdgeUses,
                                 ShellDisconnected, ShellOpen, FacesIntersect, ShellNesting, NonPositiveVolume,
                                 WireMalformed>;
    // Has to equal the number of alternatives above, as it sizes the table of codes and names.
    // Each row also owns one bit of the mask below: E8 is row 13, and bit 13 is clear there, so it
    // is full-only. The mask has 32 bits, which leaves room for three more rows.
    static constexpr std::size_t kRows = 29;
    // Bit i set when row i belongs to the fast level.
    static constexpr std::uint32_t kFastMask = 0x11fbdfffu;

    // Deliberately not explicit, so a function returning Violation can return a row struct
    // directly. The row is taken by value and moved in, which spares a second copy of the vector
    // in NestingFault.
    template <class T>
        requires std::is_constructible_v<Variant, T>
    Violation(T row) : value_(std::move(row)) {}  // NOLINT: every row converts

    // Out of line, so the variant's copy, move and destruction are compiled once, not in every
    // source that passes the error on.
    Violation(const Violation&);
    // The noexcept lets std::vector move rows when it grows; without it the vector would fall back
    // to copying them.
    Violation(Violation&&) noexcept;
    Violation& operator=(const Violation&);
    Violation& operator=(Violation&&) noexcept;
    ~Violation();

    // Gives a reference into this object, so it must not outlive the Violation. Use it with
    // std::visit or std::get_if to reach a row's fields.
    const Variant& variant() const { return value_; }
    // The row index 0..28.
    std::size_t row() const { return value_.index(); }
    // "M1" ... "B3".
    std::string_view code() const;
    // True for the fast level, false for the full-only rows E8, L5, S5, B1, B2.
    bool fast() const { return (kFastMask >> row()) & 1u; }
    // "fast" or "full".
    std::string_view level() const { return fast() ? "fast" : "full"; }
    // The entity the row names: its first field.
    EntityId entity() const;

    // "F2 f4: tolerance 1e-13 is below Precision::min_tolerance".
    std::string text() const;
    // "FaceTolerance { face: FaceId { ... }, tolerance: 1e-13, bound: BelowMinimum }".
    std::string debug() const;

    // A row that carries NaN is not even equal to its own copy, so do not rely on == to find such
    // a row, and keep NaN out of lists that are sorted with <.
    friend bool operator==(const Violation&, const Violation&) = default;
    // Row index, then the fields; unordered when a float compares with NaN.
    friend std::partial_ordering operator<=>(const Violation&, const Violation&) = default;

private:
    // Row index, code, level and entity are all derived from this on demand, so assigning a new
    // row leaves nothing else to update.
    Variant value_;
};

// "[0, 3]", "[]".
std::string list_text(const std::vector<std::size_t>& counts);

}  // namespace norve::check
