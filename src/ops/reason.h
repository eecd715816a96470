// ops/reason.h
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/variant_wrapper.h"

namespace norve::ops {

// Why a result is degenerate, grouped by the operations that find it. Each group's variant
// order is its catalogue order.

// Bad input, shared by every operation. `name` names the argument ("min", "x extent", ...);
// `value`, when not empty, is the text of the offending value, written after the name.
struct InputReason {
    struct NotFinite { std::string_view name; std::string value = {}; };
    struct NotPositive { std::string_view name; double value = 0.0; };
    struct NoThickness {};
    struct ShellsTouch {};
    struct NotSolid {};
    using Variant = std::variant<NotFinite, NotPositive, NoThickness, ShellsTouch, NotSolid>;
    Variant value;

    std::string text() const;
};

struct SweepReason {
    struct ProfileCrossesAxis {};
    struct AxisOffPlane {};
    struct AngleAboveFullTurn {};
    struct SpindleTorus {};
    struct EllipticSegment { std::uint64_t loop_index = 0, segment = 0; };
    struct ExtrudeDirection {};
    using Variant =
        std::variant<ProfileCrossesAxis, AxisOffPlane, AngleAboveFullTurn, SpindleTorus, EllipticSegment, ExtrudeDirection>;
    Variant value;

    std::string text() const;
};

enum class BooleanReason : std::uint8_t { NoMaterial, TouchAlongCurve, PassesApex, TooFewOperands, RepeatedOperand };
enum class BlendReason : std::uint8_t {
    NoEdges, RepeatedEdge, EdgeNotInBody, LeavesFace, TangentDihedral, CornerNotCovered,
};
enum class OffsetReason : std::uint8_t {
    NoFaces, RepeatedFace, FaceNotInBody, Vanishes, VertexSplits, NoExactOffset, SurfaceCollapses, Gap, SelfIntersects,
};
enum class ShellReason : std::uint8_t { NoWalls, RepeatedOpening, OpeningNotInBody, OpeningDragged };
enum class QueryReason : std::uint8_t {
    NotProjectable, DegenerateEdge, ProjectionCollapses, NotPlanar, OutsideDomain, Singular, RayInFace,
    ZeroDirection, NotMeasurable,
};
enum class SplitReason : std::uint8_t { NoCrossing };

std::string_view text(BooleanReason r);
std::string_view text(BlendReason r);
std::string_view text(OffsetReason r);
std::string_view text(ShellReason r);
std::string_view text(QueryReason r);
std::string_view text(SplitReason r);

// One of the eight groups, in the order Input, Sweep, Boolean, Blend, Offset, Shell, Query,
// Split. Its text is the group value's text.
class Reason : public platform::VariantWrapper<Reason> {
public:
    using Variant = std::variant<InputReason, SweepReason, BooleanReason, BlendReason, OffsetReason, ShellReason,
                                 QueryReason, SplitReason>;

    template <class T>
        requires std::is_constructible_v<Variant, T>
    Reason(T group) : value_(group) {}  // NOLINT: every group value is a reason

    const Variant& variant() const { return value_; }
    std::string text() const;

private:
    Variant value_;
};

}  // namespace norve::ops
