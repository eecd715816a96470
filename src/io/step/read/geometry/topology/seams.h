// io/step/read/geometry/topology/seams.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "geom/curve.h"
#include "geom/param.h"
#include "geom/surface.h"
#include "io/step/read/geometry/topology/junctions.h"
#include "io/step/read/geometry/topology/records.h"
#include "math/control.h"
#include "platform/vec.h"
#include "topo/model.h"

// Seam edges the repair adds along a face's surface, and the test that one does not cut across
// the loop it was added to.
namespace norve::io::step::reader::topology {

// A seam's space curve over its range, before it is added to the model.
struct SeamCurve {
    geom::Curve curve;
    geom::ParamRange range;
};

// The great-circle arc about `centre` from `from` to `to`, turning about `normal`: the frame's x
// towards `from`, radius |from − centre|, range [0, θ] with θ the angle of `to` in (0, 2π].
// None when the frame cannot be built.
std::optional<SeamCurve> arc_about(platform::Vec3 centre, platform::Vec3 normal, platform::Vec3 from,
                                   platform::Vec3 to);

// The seam from the loop's vertex nearest `apex` to the vertex `apex_vertex` there: a line on a
// cone, a great circle on a sphere, with its pcurve fitted and its curve added to the model.
// A refusal is one of the texts of a seam that cannot be made.
std::expected<Seam, std::string> seam_to(topo::Model& model, const geom::Surface& surface, platform::Vec3 apex,
                                         std::size_t apex_vertex, std::span<const Use> loop, double tolerance,
                                         double angular, std::span<const platform::Vec3> points, math::Meter& meter);

// Whether the chord of the seam's first forward use (of rebuilt edge `seam`) crosses a piece of
// a read edge's use, `samples` pieces per use, anywhere but within `tolerance` of the seam's
// ends.
bool seam_crosses(std::span<const Use> uses, std::size_t seam, const geom::Surface& surface, std::uint64_t samples,
                  double tolerance);

}  // namespace norve::io::step::reader::topology
