// mesh/cdt/cdt_error.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "math/control.h"
#include "platform/variant_wrapper.h"

namespace norve::mesh::cdt {

// How an error names an input point: a point of a polygon, or a loose interior point.
struct VertexRef {
    struct Polygon {
        std::size_t polygon = 0;
        std::size_t point = 0;
        friend bool operator==(const Polygon&, const Polygon&) = default;
    };
    struct Interior {
        std::size_t index = 0;
        friend bool operator==(const Interior&, const Interior&) = default;
    };

    std::variant<Polygon, Interior> value;

    VertexRef(Polygon v) : value(v) {}   // NOLINT
    VertexRef(Interior v) : value(v) {}  // NOLINT

    // Names point `i` of the one input sequence. `starts` holds each polygon's first index and,
    // last, the number of polygon points; indices from there on are interior points.
    static VertexRef of(std::size_t i, std::span<const std::size_t> starts);

    // "polygon 0 point 2" or "interior point 3".
    std::string text() const;

    friend bool operator==(const VertexRef&, const VertexRef&) = default;
};

// Segment `segment` of polygon `polygon`: from its point `segment` to the next, the last one
// closing back to point 0.
struct SegmentRef {
    std::size_t polygon = 0;
    std::size_t segment = 0;

    // "polygon 0 segment 2".
    std::string text() const;

    friend bool operator==(const SegmentRef&, const SegmentRef&) = default;
};

// The invariants of the triangulation whose breaking is a kernel bug; valid input never reaches
// them. Each has one fixed text.
enum class Invariant : std::uint8_t {
    EdgeNotInTriangle,
    SegmentCrossesBoundary,
    EdgeMatchesNothing,
    SegmentLeavesNowhere,
    VertexNotInItsTriangle,
    FanOpen,
    FanNotClosed,
    PseudoPolygonClockwise,
    FlipAcrossBoundary,
    PointInNoTriangle,
    PointOnBoundary,
    ThreeZeroSigns,
    CornerWithoutTriangle,
    WindingsDisagree,
};

inline constexpr std::size_t kInvariantCount = 14;

// "an edge is not in the triangle it was looked up in" ...
std::string_view text(Invariant invariant);

// Why the triangulation of a region failed. The variant order is the order of the kinds.
struct CdtError : platform::VariantWrapper<CdtError> {
    struct NonFinite {
        VertexRef point;
        friend bool operator==(const NonFinite&, const NonFinite&) = default;
    };
    struct TooFewPoints {
        std::size_t polygon = 0;
        std::size_t count = 0;  // distinct points
        friend bool operator==(const TooFewPoints&, const TooFewPoints&) = default;
    };
    struct SamePoint {
        VertexRef existing;  // already inserted
        VertexRef inserted;  // being inserted
        friend bool operator==(const SamePoint&, const SamePoint&) = default;
    };
    struct SameSegment {
        SegmentRef existing;  // already constrained
        SegmentRef inserted;  // being inserted
        friend bool operator==(const SameSegment&, const SameSegment&) = default;
    };
    struct Crosses {
        SegmentRef inserted;  // being inserted
        SegmentRef existing;  // already constrained
        friend bool operator==(const Crosses&, const Crosses&) = default;
    };
    struct LiesOn {
        VertexRef point;
        SegmentRef segment;
        friend bool operator==(const LiesOn&, const LiesOn&) = default;
    };
    struct Internal {
        Invariant invariant;
        friend bool operator==(const Internal&, const Internal&) = default;
    };
    struct Interrupted {
        math::Interrupted record;
        friend bool operator==(const Interrupted&, const Interrupted&) = default;
    };

    using Value = std::variant<NonFinite, TooFewPoints, SamePoint, SameSegment, Crosses, LiesOn, Internal, Interrupted>;
    Value value;

    CdtError(NonFinite v) : value(std::move(v)) {}     // NOLINT
    CdtError(TooFewPoints v) : value(v) {}             // NOLINT
    CdtError(SamePoint v) : value(std::move(v)) {}     // NOLINT
    CdtError(SameSegment v) : value(v) {}              // NOLINT
    CdtError(Crosses v) : value(v) {}                  // NOLINT
    CdtError(LiesOn v) : value(std::move(v)) {}        // NOLINT
    CdtError(Internal v) : value(v) {}                 // NOLINT
    CdtError(Interrupted v) : value(v) {}              // NOLINT
    // A meter stop rises through NORVE_TRY unchanged.
    CdtError(math::Interrupted record) : value(Interrupted{record}) {}  // NOLINT

    const Value& variant() const { return value; }

    // "polygon 0 point 1 is not finite", "kernel bug: ...", the meter's own text ...
    std::string message() const;

    friend bool operator==(const CdtError&, const CdtError&) = default;
};

// How a triangulation step failed, in point indices, before the input is named.
struct Fail {
    struct Duplicate {
        std::size_t existing = 0;
        std::size_t inserted = 0;
        friend bool operator==(const Duplicate&, const Duplicate&) = default;
    };
    struct LiesOn {
        std::size_t point = 0;
        SegmentRef segment;
        friend bool operator==(const LiesOn&, const LiesOn&) = default;
    };
    struct Crosses {
        SegmentRef constraint;  // the constraint crossed
        friend bool operator==(const Crosses&, const Crosses&) = default;
    };
    struct SameSegment {
        SegmentRef constraint;  // the constraint already there
        friend bool operator==(const SameSegment&, const SameSegment&) = default;
    };
    struct Broken {
        Invariant invariant;
        friend bool operator==(const Broken&, const Broken&) = default;
    };
    // The meter stopped the work of one step (`Mesh::charge`).
    struct Stopped {
        math::Interrupted record;
        friend bool operator==(const Stopped&, const Stopped&) = default;
    };

    using Value = std::variant<Duplicate, LiesOn, Crosses, SameSegment, Broken, Stopped>;
    Value value;

    Fail(Duplicate v) : value(v) {}    // NOLINT
    Fail(LiesOn v) : value(v) {}       // NOLINT
    Fail(Crosses v) : value(v) {}      // NOLINT
    Fail(SameSegment v) : value(v) {}  // NOLINT
    Fail(Broken v) : value(v) {}       // NOLINT
    Fail(Stopped v) : value(v) {}      // NOLINT
    Fail(Invariant invariant) : value(Broken{invariant}) {}  // NOLINT

    // The error naming the input: points through `starts` (see `VertexRef::of`); `context` is the
    // segment being inserted, if any. Without one, `Crosses` and `SameSegment` name the carried
    // segment in both places. `Stopped` is the meter's `Interrupted`.
    CdtError named(std::span<const std::size_t> starts, std::optional<SegmentRef> context) const;

    friend bool operator==(const Fail&, const Fail&) = default;
};

}  // namespace norve::mesh::cdt
