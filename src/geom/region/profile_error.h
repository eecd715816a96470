// geom/region/profile_error.h
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "geom/error.h"
#include "platform/variant_wrapper.h"

namespace norve::geom::region {

// Why a sketch is refused. Loops are numbered 0 (the outer loop), 1, 2, ... (the holes in list
// order); segments by their place in their path (a full circle or ellipse is segment 0).
// Variant order is the catalogue's.
struct ProfileError : platform::VariantWrapper<ProfileError> {
    // A path's vertices are numbered from its start, 0, then each segment's end.
    struct NonFiniteVertex { std::size_t loop_index = 0, vertex = 0; };
    struct FarVertex { std::size_t loop_index = 0, vertex = 0; };
    // A vertex ending a segment no longer than the tolerance, so far out that neighbouring doubles
    // there (`spacing` apart) stand farther apart than the tolerance: its coordinates were rounded
    // onto its neighbour's.
    struct CoarseVertex { std::size_t loop_index = 0, vertex = 0; double spacing = 0.0; };
    // A circle, an ellipse or an arc (`value`, such as "the circle") so far out for its size that
    // the doubles there (`spacing` apart, farther than the tolerance) cannot draw it: its loop,
    // sound about its own centre, crosses itself or flattens where it lies.
    struct CoarseCurve {
        std::size_t loop_index = 0, segment = 0;
        std::string_view value;
        double spacing = 0.0;
    };
    // A number of a circle, an ellipse or an arc other than a vertex, such as "the circle's radius".
    struct NonFiniteValue {
        std::size_t loop_index = 0, segment = 0;
        std::string_view value;
    };
    struct NotClosed { std::size_t loop_index = 0; double gap = 0.0; };
    struct TooFewSegments { std::size_t loop_index = 0; };
    struct ShortSegment { std::size_t loop_index = 0, segment = 0; };
    struct ViaOnChord { std::size_t loop_index = 0, segment = 0; };
    struct DegenerateEllipse { std::size_t loop_index = 0, segment = 0; };
    struct OffEllipse { std::size_t loop_index = 0, segment = 0; double distance = 0.0; };
    struct NoArea { std::size_t loop_index = 0; };
    struct SelfCrossing { std::size_t loop_index = 0, first = 0, second = 0; };
    struct LoopsCross { std::size_t first = 0, second = 0; };
    struct HoleNotInside { std::size_t loop_index = 0; };
    // `first` contains `second`.
    struct NestedHoles { std::size_t first = 0, second = 0; };
    struct Geometry { GeomError error; };
    using Variant = std::variant<NotClosed, TooFewSegments, ShortSegment, ViaOnChord, DegenerateEllipse, OffEllipse,
                                 NoArea, SelfCrossing, LoopsCross, HoleNotInside, NestedHoles, Geometry,
                                 NonFiniteVertex, FarVertex, NonFiniteValue, CoarseVertex, CoarseCurve>;
    Variant value;

    template <class T>
        requires std::is_constructible_v<Variant, T>
    ProfileError(T v) : value(std::move(v)) {}  // NOLINT: every variant converts
    ProfileError(GeomError e) : value(Geometry{std::move(e)}) {}  // NOLINT

    const Variant& variant() const { return value; }

    // The fixed sentence, e.g. "loop 0 is not closed: its last segment ends 0.01 from its start".
    std::string message() const;
};

}  // namespace norve::geom::region
