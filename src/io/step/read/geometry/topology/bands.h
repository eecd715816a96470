// io/step/read/geometry/topology/bands.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "geom/surface.h"
#include "io/step/read/geometry/topology/junctions.h"
#include "io/step/read/geometry/topology/records.h"
#include "math/control.h"
#include "platform/vec.h"
#include "topo/model.h"

// Faces on periodic surfaces whose loops wrap around a period: STEP holds them without a seam,
// which the repair adds between two such loops (a band) or from one to an apex or a pole.
namespace norve::io::step::reader::topology {

// The direction (0 for u, 1 for v) a loop wraps exactly once around, or none: its uses must
// chain vertex to vertex, and the end of its last pcurve lies one period, in one direction only,
// from the start of its first.
std::optional<std::size_t> wraps(std::span<const Use> loop, const geom::SurfacePeriod& periods);

// What `band` found for one face.
struct Band {
    // Split read edge `edge` at `t`, the new vertex at `point` (its curve at t); then ask again.
    struct Split {
        std::size_t edge = 0;
        double t = 0.0;
        platform::Vec3 point;
        friend bool operator==(const Split&, const Split&) = default;
    };
    // Add a seam from loop `loop` to a new vertex at the singular point.
    struct Apex {
        std::size_t loop = 0;
        geom::Singularity singular;
        friend bool operator==(const Apex&, const Apex&) = default;
    };
    // Nothing to add, or the band's seam has been added.
    struct Done {
        friend bool operator==(Done, Done) = default;
    };
    // The face cannot be given a seam, and why.
    struct Refused {
        std::string text;
        friend bool operator==(const Refused&, const Refused&) = default;
    };
    std::variant<Split, Apex, Done, Refused> value;
    friend bool operator==(const Band&, const Band&) = default;
};

// Decides whether the face whose loops are given needs a seam, and where. Two loops wrapping one
// period are joined into one, in the place of the first, by a seam along an isocurve of the
// surface between a vertex of each: the loops, `rebuilt` and the model's curves change only
// then, when the answer is `Done`. The meter is ticked once per pair of vertices tried; a stop
// there ends the search with the refusal "stopped by its caller" and nothing changed, while a
// stop inside a fit, walk or meet only sets that candidate aside. Either way the caller reads
// the stop from the meter.
Band band(const Junctions& junctions, std::span<const Edge> edges, topo::Model& model,
          std::vector<std::vector<Use>>& loops, double tolerance, double angular, std::vector<Rebuilt>& rebuilt,
          std::uint64_t samples, math::Meter& meter);

}  // namespace norve::io::step::reader::topology
