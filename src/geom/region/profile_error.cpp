// geom/region/profile_error.cpp
#include "geom/region/profile_error.h"

#include "platform/overload.h"
#include "platform/number_text.h"

namespace norve::geom::region {

namespace {

// The index is printed as stored, counted from zero, so the outer loop appears as "loop 0".
std::string n(std::size_t i) { return std::to_string(i); }

// "loop {}, segment {}" as the per-segment messages begin.
std::string at(std::size_t loop, std::size_t segment) { return "loop " + n(loop) + ", segment " + n(segment); }

}  // namespace

// Handlers are chosen by type, so the order of the alternatives in the variant does not affect the
// text. A new alternative needs a handler here, or the visit does not compile.
std::string ProfileError::message() const {
    using platform::plain;
    return std::visit(
        platform::Overload{
            [](const NonFiniteVertex& e) {
                // Vertex i > 0 is the end of segment i - 1, so this number can equal the segment
                // count: in a path of three segments, a NaN in the last end is reported as vertex
                // 3.
                return "loop " + n(e.loop_index) + ", vertex " + n(e.vertex) + " is not finite";
            },
            [](const FarVertex& e) {
                return "loop " + n(e.loop_index) + ", vertex " + n(e.vertex) +
                       " is too large: its loop's lengths and area would not be numbers";
            },
            [](const CoarseVertex& e) {
                // The spacing is in sketch units. At a coordinate of 1e16 neighbouring doubles are
                // 2 apart, so the corners of a unit square there can round together.
                return "loop " + n(e.loop_index) + ", vertex " + n(e.vertex) +
                       " is too large for the tolerance: coordinates there are " + plain(e.spacing) + " apart";
            },
            [](const CoarseCurve& e) {
                // `value` is a `string_view`, which needs the explicit conversion before it can be
                // joined with `+`. It owns no characters, so the text it refers to must outlive
                // the error; the loop builders pass string literals.
                return at(e.loop_index, e.segment) + ": " + std::string(e.value) +
                       " is too large for the tolerance: coordinates there are " + plain(e.spacing) + " apart";
            },
            [](const NonFiniteValue& e) {
                return at(e.loop_index, e.segment) + ": " + std::string(e.value) + " is not finite";
            },
            [](const NotClosed& e) {
                return "loop " + n(e.loop_index) + " is not closed: its last segment ends " + plain(e.gap) +
                       " from its start";
            },
            [](const TooFewSegments& e) { return "loop " + n(e.loop_index) + " has fewer than two segments"; },
            [](const ShortSegment& e) { return at(e.loop_index, e.segment) + " is shorter than the tolerance"; },
            [](const ViaOnChord& e) { return at(e.loop_index, e.segment) + ": the arc's via point is on its chord"; },
            [](const DegenerateEllipse& e) {
                // Whole ellipses share this message with elliptic arcs, reporting segment 0.
                return at(e.loop_index, e.segment) + ": the ellipse has a degenerate radius";
            },
            [](const OffEllipse& e) {
                // Either end of the arc may be the one that is off. The distance can be NaN, since
                // the edge builder refuses a NaN distance the same way as one above the tolerance.
                return at(e.loop_index, e.segment) + ": an end is " + plain(e.distance) + " off its ellipse";
            },
            [](const NoArea& e) { return "loop " + n(e.loop_index) + " encloses no area"; },
            [](const SelfCrossing& e) {
                // Both numbers are segments of the one loop, unlike the pair in `LoopsCross`,
                // which are loop numbers.
                return "loop " + n(e.loop_index) + " crosses itself: segments " + n(e.first) + " and " + n(e.second);
            },
            [](const LoopsCross& e) { return "loops " + n(e.first) + " and " + n(e.second) + " cross"; },
            [](const HoleNotInside& e) { return "loop " + n(e.loop_index) + " is a hole outside the outer loop"; },
            [](const NestedHoles& e) { return "hole " + n(e.first) + " contains hole " + n(e.second); },
            [](const Geometry& e) { return "profile geometry: " + e.error.message(); },
        },
        value);
}

}  // namespace norve::geom::region
