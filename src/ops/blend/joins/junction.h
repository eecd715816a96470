// ops/blend/joins/junction.h
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

#include "geom/curve2.h"
#include "geom/surface.h"
#include "math/control.h"
#include "ops/blend/joins/miter.h"
#include "ops/blend/ring.h"
#include "ops/blend/stripe.h"
#include "ops/edit/body_view.h"
#include "ops/op_error.h"
#include "platform/vec.h"
#include "topo/id.h"
#include "topo/model.h"

// A junction joins two blend runs (stripes or rings) whose edges continue each other
// tangentially at a vertex: the ball of one run arrives where the other's starts, so the two
// blend surfaces meet along that one ball's section, an arc for fillets and a chord for chamfers,
// from M0 (where the contacts on the runs' first pair of faces meet) to M1. Run 0 and run 1 are
// the two runs in the caller's order.
namespace norve::ops::blend {

// The stripe or the ring a run is read from, borrowed for one call.
class RunSource {
public:
    RunSource(const Stripe& stripe) : value_(&stripe) {}  // NOLINT: a stripe is a run
    RunSource(const Ring& ring) : value_(&ring) {}        // NOLINT: a ring is a run

    bool is_ring() const { return value_.index() == 1; }
    const Stripe* stripe() const { return is_ring() ? nullptr : std::get<0>(value_); }
    const Ring* ring() const { return is_ring() ? std::get<1>(value_) : nullptr; }

private:
    std::variant<const Stripe*, const Ring*> value_;
};

// One run as seen at the junction vertex; it borrows its surface from its stripe or ring.
struct Run {
    std::optional<platform::Vec3> ball;  // the ball centre at the vertex; absent for a chamfer
    const geom::Surface* surface = nullptr;  // the run's blend surface
    topo::EdgeId edge;
    std::array<topo::FaceId, 2> faces;
    std::array<platform::Vec3, 2> contacts{};  // at the vertex, in section order
    double tolerance = 0.0;
    double param = 0.0;  // the edge's (stripe) or the ring's parameter at the vertex
    bool convex = false;

    // The run of `source` at `vertex`, one of its edge's two vertices.
    static std::expected<Run, OpError> at(RunSource source, const topo::Model& model, topo::VertexId vertex);

    // `pcurve` on the run's blend surface moved by whole periods into the run's band, so that
    // its point at `t` lies on side `side`'s contact at the run parameter `param`. A side above 1
    // is a broken invariant.
    static std::expected<geom::Curve2, OpError> place(RunSource source, geom::Curve2 pcurve, std::size_t side,
                                                      double t, double param);
};

// How a junction's section meets its vertex: the side of each run whose contact makes M0 (the
// other side makes M1), and the other edges at the vertex cut at M0 and at M1.
struct JunctionSides {
    std::array<std::uint8_t, 2> sides{};
    std::optional<topo::EdgeId> at_start;  // cut at M0
    std::optional<topo::EdgeId> at_end;    // cut at M1
};

// The configuration of the two runs' faces (`faces`[r] run r's, in section order) and of the
// vertex's other edges: no shared face with two edges across, two shared faces with a seam of
// either, of both or of neither, or one shared face with the third edge between the other two.
// Every other configuration is refused, naming the two run edges and the vertex.
std::expected<JunctionSides, OpError> junction_sides(const edit::BodyView& view,
                                                     const std::array<std::array<topo::FaceId, 2>, 2>& faces,
                                                     const std::array<topo::EdgeId, 2>& edges, topo::VertexId vertex);

// The junction of runs 0 and 1 at `vertex`, a tangent vertex of both edges: a `Miter` without a
// trim arc whose section runs from M0 to M1, both runs of one kind and one convexity. `linear`
// and `angular` are the model's default and angular tolerances.
std::expected<Miter, OpError> junction(const topo::Model& model, const edit::BodyView& view, RunSource run0,
                                       RunSource run1, double linear, double angular, topo::VertexId vertex,
                                       math::Meter& meter);

}  // namespace norve::ops::blend
