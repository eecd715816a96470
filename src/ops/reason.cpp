// ops/reason.cpp
#include "ops/reason.h"

#include "platform/number_text.h"
#include "platform/overload.h"

namespace norve::ops {

// Turns the reason for a degenerate result into the sentence a user reads. Reason::text picks the
// group: input and sweep reasons carry data and build their sentences in their own text(), while
// the other six groups are plain enums whose sentences come from fixed tables through pick. A
// table is indexed by the enumerator's numeric value, so its entries must stand in the order of
// the enum in reason.h. Nothing is cached or changed, so the calls need no order.
std::string InputReason::text() const {
    // Each alternative of the variant needs a lambda here, or the visit does not compile. All must
    // return one type, which is why those giving a bare literal spell out std::string.
    return std::visit(
        platform::Overload{
            [](const NotFinite& r) {
                // The name is copied into a std::string first, since a string_view has no + with
                // the pieces that follow. Name "min" with value "nan" gives "min = nan is not
                // finite"; ray_fire passes no value, giving "the ray's origin is not finite".
                return std::string(r.name) + (r.value.empty() ? "" : " = " + r.value) + " is not finite";
            },
            [](NotPositive r) { return std::string(r.name) + " must be positive, not " + platform::plain(r.value); },
            [](NoThickness) -> std::string { return "the result has no thickness"; },
            [](ShellsTouch) -> std::string {
                return "the result's shells would touch along an edge or at a vertex, which a solid does not hold";
            },
            [](NotSolid) -> std::string { return "the body is not a solid"; },
        },
        value);
}

std::string SweepReason::text() const {
    return std::visit(
        platform::Overload{
            [](ProfileCrossesAxis) -> std::string { return "the profile crosses the revolve axis"; },
            [](AxisOffPlane) -> std::string { return "the revolve axis does not lie in the profile's plane"; },
            [](AngleAboveFullTurn) -> std::string { return "the revolve angle is above a full turn"; },
            [](SpindleTorus) -> std::string { return "an arc's circle crosses the revolve axis: a spindle torus"; },
            [](EllipticSegment r) {
                // Both indices are printed as stored, with no shift to counting from one: {0, 2}
                // reads "loop 0, segment 2 is elliptic".
                return "loop " + std::to_string(r.loop_index) + ", segment " + std::to_string(r.segment) +
                       " is elliptic, which a revolve does not sweep";
            },
            [](ExtrudeDirection) -> std::string { return "the extrude direction is not the profile plane's normal"; },
        },
        value);
}

namespace {

// Taking the table by reference lets N be deduced from its length, so adding an entry needs no
// count updated.
template <class E, std::size_t N>
std::string_view pick(const std::string_view (&texts)[N], E e) {
    // A value past the table's end gives an empty view instead of an out-of-range read. An
    // enumerator added without its sentence therefore still compiles and yields an empty text.
    const auto i = static_cast<std::size_t>(e);
    return i < N ? texts[i] : std::string_view{};
}

}  // namespace

std::string_view text(BooleanReason r) {
    // The views point at string literals, so a caller may keep the returned one for as long as the
    // program runs.
    static constexpr std::string_view texts[] = {
        "the result has no material",
        "the faces touch along a curve interior to both result faces",
        "a section passes a face's apex or pole without running through it, nearer than the face's (u, v) resolves",
        "the boolean has no tool, or fewer than two bodies, to combine",
        "a body is an operand of the boolean twice",
    };
    return pick(texts, r);
}

std::string_view text(BlendReason r) {
    static constexpr std::string_view texts[] = {
        "no edges were given to blend",
        "an edge is listed twice",
        "the edge is not an edge of the body",
        "the blend leaves its face through an edge that is not the corner's own",
        "the edge's faces meet at a tangent dihedral, which has no corner to blend",
        "the corner at the edge's end is one the blend's closed forms do not cover",
    };
    return pick(texts, r);
}

std::string_view text(OffsetReason r) {
    static constexpr std::string_view texts[] = {
        "no faces were given to offset",
        "a face is listed twice",
        "the face is not a face of the body",
        "the offset would make the edge or face vanish or turn inside out",
        "the faces around the vertex no longer meet in one point once moved",
        "the face's surface has no exact offset of its own kind",
        "the offset drives the face's surface through zero",
        "a face dragged by a tangent neighbour no longer meets the face beside it that stays",
        "the offset body's faces run into each other",
    };
    return pick(texts, r);
}

std::string_view text(ShellReason r) {
    static constexpr std::string_view texts[] = {
        "every face is an opening, so no wall is left",
        "an opening is listed twice",
        "the opening is not a face of the body",
        "the opening is tangent to a wall whose offset would drag it",
    };
    return pick(texts, r);
}

std::string_view text(QueryReason r) {
    // For example, RayInFace has value 6 and so picks the seventh entry, "the ray lies in the
    // face". Inserting an enumerator before it without a sentence at the same place would shift
    // every later text by one.
    static constexpr std::string_view texts[] = {
        "only an edge or a vertex projects onto a plane",
        "the edge is degenerate: it has no 3D curve",
        "the curve projects onto the plane as a point or a segment",
        "the face's surface is not a plane",
        "the point is outside the face's own domain",
        "the surface's parametrisation is singular there: it has no normal",
        "the ray lies in the face",
        "the ray's direction has no length",
        "only a point, a vertex, an edge, a face or a solid has a distance",
    };
    return pick(texts, r);
}

std::string_view text(SplitReason r) {
    static constexpr std::string_view texts[] = {
        "the plane does not cross the body, so one side would be empty",
    };
    return pick(texts, r);
}

std::string Reason::text() const {
    // For input and sweep reasons the exact lambdas win over the generic one, which takes the enum
    // groups. There the call is qualified because this member's own name hides the free text
    // functions.
    return std::visit(platform::Overload{
                          [](const InputReason& r) { return r.text(); },
                          [](const SweepReason& r) { return r.text(); },
                          [](auto r) { return std::string(ops::text(r)); },
                      },
                      value_);
}

}  // namespace norve::ops
