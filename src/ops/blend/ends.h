// ops/blend/ends.h
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <variant>
#include <vector>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "math/interval.h"
#include "ops/op_error.h"
#include "platform/boxed.h"
#include "platform/vec.h"
#include "topo/id.h"

// How a stripe ends at one vertex V of its blended edge E (faces F0 and F1, side k on F_k): in a
// miter or junction, in a three-blend corner, or across the face or faces beyond V. Every per-side
// pair is in section order, side 0 first.
namespace norve::ops::blend {

// The cut of an edge at a blend's end point: with `at_start` V is the edge's start vertex and the
// edge keeps its part from `t` to its end vertex; otherwise V is its end vertex and it keeps its
// part from its start vertex to `t`.
struct Trim {
    topo::EdgeId edge;
    double t = 0.0;  // on the edge's curve
    bool at_start = false;

    // The part of the edge's range [lo, hi] the cut keeps.
    std::array<double, 2> kept(const math::Interval& range) const {
        return at_start ? std::array<double, 2>{t, range.hi()} : std::array<double, 2>{range.lo(), t};
    }
};

// One face's part of an end section.
struct Piece {
    geom::Curve curve;
    geom::Curve2 on_face;   // on the face crossed
    geom::Curve2 on_blend;  // on the stripe's blend surface
    std::array<double, 2> range{};  // on `curve`
    double tolerance = 0.0;  // the face's, at least the stripe's
    bool forward = false;    // rising parameter runs from side 0 towards side 1
    topo::FaceId face;
};

// Where a fan end's section crosses the edge between two fan faces. `tolerance` is the largest of
// the two faces', the edge's and those the two section pieces reach there.
struct Crossing {
    platform::Vec3 point;
    double tolerance = 0.0;
    Trim trim;  // of the fan edge at `point`
};

// A stripe that runs out across the face or faces beyond V.
struct End {
    std::vector<Piece> pieces;        // one per face crossed, from side 0 to side 1
    std::vector<Crossing> crossings;  // a fan end's only
    std::vector<topo::EdgeId> staying;  // the two extra edges of a "twice" corner, which stay
    std::array<Trim, 2> trims;        // of the side edges A and B
    topo::VertexId vertex;            // V
    std::array<platform::Vec3, 2> points{};  // P_0, P_1
    std::array<double, 2> params{};   // s_0, s_1 along the contact lines: the stripe's end parameters
    std::array<double, 2> tolerances{};  // what each end point needs
};

// How a stripe ends at one vertex. A blend keeps two: at its edge's start vertex, then at its end
// vertex. Only a face end holds data of its own.
struct EndKind {
    using Face = platform::Boxed<End>;
    // Positions in the driver's lists of miters and corners. A miter's slot is 0 when the
    // stripe's edge is the miter's first edge, else 1; a corner's is the position of the
    // stripe's edge among the corner's three.
    struct Miter {
        std::size_t miter = 0;
        std::uint8_t slot = 0;
    };
    struct Corner {
        std::size_t corner = 0;
        std::uint8_t slot = 0;
    };
    using Variant = std::variant<Face, Miter, Corner>;
    Variant value;

    static EndKind at_miter(std::size_t miter, topo::EdgeId first_edge, topo::EdgeId edge);
    // An edge that is none of the corner's three is the fault "the stripe's edge among the
    // corner's edges was not found".
    static std::expected<EndKind, OpError> at_corner(std::size_t corner, const std::array<topo::EdgeId, 3>& edges,
                                                     topo::EdgeId edge);
};

}  // namespace norve::ops::blend
