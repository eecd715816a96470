// ops/blend/joins/miter.h
#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "math/control.h"
#include "ops/blend/context.h"
#include "ops/blend/ends.h"
#include "ops/blend/stripe.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/id.h"

// A miter closes two stripes that run into one vertex whose third edge is not blended: the two
// blends share one face, where their contact lines cross, and each has a face across; the faces
// across meet along the third edge. Fillets are cut off by one miter plane (an ellipse), chamfers
// meet along one line. Blend 0 and blend 1 are the two stripes in the order the caller passes them.
namespace norve::ops::blend {

// Where two lines cross: the midpoint of their closest points and each line's parameter there.
struct LineCrossing {
    platform::Vec3 point;
    std::array<double, 2> params{};
};

// The crossing of p1 + t1·d1 and p2 + t2·d2 (unit directions): none when |d1 × d2| ≤ `sine`, the
// fault "{what} was not found" when the closest points lie farther apart than `distance`.
std::expected<std::optional<LineCrossing>, OpError> cross_lines(platform::Vec3 p1, platform::Vec3 d1,
                                                                platform::Vec3 p2, platform::Vec3 d2,
                                                                std::string_view what, double sine,
                                                                double distance);

// The boundary the wider blend cuts into the narrower blend's face across when the two blends
// reach the third edge at different points.
struct TrimArc {
    geom::Curve curve;  // the section of the wider blend's surface by the face's surface
    std::array<geom::Curve2, 2> pcurves;  // on the face across, then on the wider blend's surface
    std::uint8_t slot = 0;                // the wider blend, whose face it bounds
    topo::VertexId vertex;                // the miter vertex
    topo::FaceId face;                    // the narrower blend's face across
    topo::EdgeId beside;                  // the narrower blend's edge
    platform::Vec3 end;                   // T, on the third edge; the arc starts at the miter's end
    double end_tolerance = 0.0;           // of the vertex made at T
    std::array<double, 2> range{};
    double tolerance = 0.0;
    bool sense = false;  // the arc runs from the miter's end (low end of `range`) to T
};

// One boundary arc of a blend face at a miter: its sense and its curve on the blend surface.
struct MiterArc {
    bool sense = false;
    std::reference_wrapper<const geom::Curve2> curve;
};

struct Miter {
    geom::Curve curve;  // the section both blend surfaces share: an ellipse or a line
    std::array<geom::Curve2, 2> pcurves;  // on blend 0's and blend 1's surface, in their bands
    std::optional<TrimArc> trim;          // only when the blends have different widths
    std::optional<Trim> end_trim;         // of the third edge at the end point
    std::optional<Trim> start_trim;       // always absent for a miter
    std::array<topo::EdgeId, 2> edges;
    std::array<std::uint8_t, 2> sides{};  // the side of each blend on the shared face
    std::array<std::array<double, 2>, 2> params{};  // [blend][side]: where each contact line stops
    platform::Vec3 start;                 // X0, on the shared face
    platform::Vec3 end;
    std::array<double, 2> range{};        // on `curve`
    double tolerance = 0.0;
    double start_tolerance = 0.0;
    double end_tolerance = 0.0;
    std::array<bool, 2> senses{};  // `curve`, rising, starts on that blend's side-0 contact
    bool forward = false;          // `curve` runs from `start` to `end` with rising parameter

    // The arcs on blend `slot`'s surface that close its face here: the miter arc, and for the
    // wider blend of a trimmed miter also the trim arc (first when the blend's shared side is 1).
    // A slot above 1 is std::out_of_range.
    std::vector<MiterArc> arcs(std::size_t slot) const;
};

// The miter of stripes `a` and `b` at `vertex`. Refuses every configuration but two plain
// two-plane stripes of one kind and one convexity sharing one face, with a straight third edge
// between their faces across, and a blend that would run past the third edge.
std::expected<Miter, OpError> miter(const BlendCtx& ctx, math::Meter& meter, const Stripe& a, const Stripe& b,
                                    topo::VertexId vertex);

// The ids a trim arc is made for: the narrower blend's face across, the third edge, the vertex.
struct TrimIds {
    std::uint8_t slot = 0;  // the wider blend's number
    topo::FaceId face;
    topo::EdgeId third;
    topo::VertexId vertex;
};

// The arc on the narrower blend's face across from the miter's end `y` to the trim point `t`.
std::expected<TrimArc, OpError> trim_arc(double tolerance, const BlendCtx& ctx, math::Meter& meter,
                                         const Stripe& wider, const Stripe& narrower, const TrimIds& ids,
                                         platform::Vec3 y, platform::Vec3 t);

}  // namespace norve::ops::blend
