/*
 * Turns triangulation failures into text that names the caller's input. `Fail::named` converts a
 * failure held in point indices into a `CdtError`, finding polygons and points through the
 * `starts` table, and `CdtError::message` then composes the sentence from the `text` of its parts.
 * Both handle the variant with one overload per kind, so a kind added without its own case does
 * not compile.
 */
#include "mesh/cdt/cdt_error.h"

#include <algorithm>

#include "platform/overload.h"

namespace norve::mesh::cdt {

using platform::Overload;

VertexRef VertexRef::of(std::size_t i, std::span<const std::size_t> starts) {
    const std::size_t polygon_points = starts.empty() ? 0 : starts.back();
    // With starts {0, 4, 7}, index 8 is interior point 1. An empty table always returns here,
    // which keeps `starts.size() - 1` below from wrapping round.
    if (i >= polygon_points) return Interior{i - polygon_points};
    // The last polygon whose start is at most i.
    const auto polygon_starts = starts.first(starts.size() - 1);
    // Finds the first start beyond i and steps back one: with starts {0, 4, 7}, index 5 gives
    // polygon 1, point 1. The step back needs the first start to be 0. Where two polygons share a
    // start, the later one is chosen, which is the one that owns the point.
    const auto after = std::upper_bound(polygon_starts.begin(), polygon_starts.end(), i);
    const auto k = static_cast<std::size_t>(after - polygon_starts.begin()) - 1;
    return Polygon{k, i - polygon_starts[k]};
}

std::string VertexRef::text() const {
    return std::visit(platform::Overload{
                          [](const Polygon& p) {
                              return "polygon " + std::to_string(p.polygon) + " point " + std::to_string(p.point);
                          },
                          [](const Interior& p) { return "interior point " + std::to_string(p.index); },
                      },
                      value);
}

std::string SegmentRef::text() const {
    return "polygon " + std::to_string(polygon) + " segment " + std::to_string(segment);
}

std::string_view text(Invariant invariant) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // one added without a text. The views returned refer to string literals and stay valid for the
    // whole program.
    switch (invariant) {
        case Invariant::EdgeNotInTriangle: return "an edge is not in the triangle it was looked up in";
        case Invariant::SegmentCrossesBoundary: return "a segment crosses the bounding triangle's boundary";
        case Invariant::EdgeMatchesNothing: return "a retriangulated edge matches nothing";
        case Invariant::SegmentLeavesNowhere: return "a segment leaves its start through no triangle";
        case Invariant::VertexNotInItsTriangle: return "a vertex's triangle does not contain it";
        case Invariant::FanOpen: return "the fan around a vertex is open";
        case Invariant::FanNotClosed: return "the fan around a vertex does not close";
        case Invariant::PseudoPolygonClockwise: return "a pseudo-polygon's triangle is not counter-clockwise";
        case Invariant::FlipAcrossBoundary: return "a flip across the boundary";
        case Invariant::PointInNoTriangle: return "a point is in no triangle of the bounding triangle";
        case Invariant::PointOnBoundary: return "a point lies on the bounding triangle's boundary";
        case Invariant::ThreeZeroSigns: return "a triangle with three zero signs";
        case Invariant::CornerWithoutTriangle: return "the bounding triangle's corner has no triangle";
        case Invariant::WindingsDisagree: return "the constraints do not close: two winding numbers for one triangle";
    }
    // Reached only by a value outside the enumerators.
    return "an unknown invariant";
}

// Broken invariants get the prefix "kernel bug: ", which sets them apart from faults in the input,
// and a meter stop passes on the record's own message. For two equal points or segments the
// existing one is named first; for a crossing, the inserted one.
std::string CdtError::message() const {
    return std::visit(
        platform::Overload{
            [](const NonFinite& e) { return e.point.text() + " is not finite"; },
            [](const TooFewPoints& e) {
                // `count` is the number of distinct points, so it can be smaller than the number
                // the polygon lists.
                return "polygon " + std::to_string(e.polygon) + " has " + std::to_string(e.count) +
                       " distinct points, fewer than three";
            },
            [](const SamePoint& e) { return e.existing.text() + " and " + e.inserted.text() + " are the same point"; },
            [](const SameSegment& e) {
                return e.existing.text() + " and " + e.inserted.text() + " are the same segment";
            },
            [](const Crosses& e) { return e.inserted.text() + " crosses " + e.existing.text(); },
            [](const LiesOn& e) { return e.point.text() + " lies on " + e.segment.text(); },
            [](const Internal& e) { return "kernel bug: " + std::string(text(e.invariant)); },
            [](const Interrupted& e) { return e.record.message(); },
        },
        value);
}

CdtError Fail::named(std::span<const std::size_t> starts, std::optional<SegmentRef> context) const {
    return std::visit(platform::Overload{
                          [&](const Duplicate& f) -> CdtError {
                              return CdtError::SamePoint{VertexRef::of(f.existing, starts),
                                                         VertexRef::of(f.inserted, starts)};
                          },
                          [&](const LiesOn& f) -> CdtError {
                              // The failure carries its own segment, so `context` plays no part
                              // here.
                              return CdtError::LiesOn{VertexRef::of(f.point, starts), f.segment};
                          },
                          [&](const Crosses& f) -> CdtError {
                              // `Crosses` takes the inserted segment first, while `SameSegment`
                              // below takes the existing one first. Both fields have the same
                              // type, so swapping them would compile and only the message would be
                              // wrong. With context polygon 0 segment 2 and constraint polygon 1
                              // segment 0, the text is "polygon 0 segment 2 crosses polygon 1
                              // segment 0".
                              return CdtError::Crosses{context.value_or(f.constraint), f.constraint};
                          },
                          [&](const SameSegment& f) -> CdtError {
                              return CdtError::SameSegment{f.constraint, context.value_or(f.constraint)};
                          },
                          [](const Broken& f) -> CdtError { return CdtError::Internal{f.invariant}; },
                          [](const Stopped& f) -> CdtError { return CdtError::Interrupted{f.record}; },
                      },
                      value);
}

}  // namespace norve::mesh::cdt
