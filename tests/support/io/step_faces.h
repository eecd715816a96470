// tests/support/io/step_faces.h
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "io/step/read/geometry/topology/junctions.h"
#include "io/step/read/geometry/topology/pcurves.h"
#include "io/step/read/geometry/topology/records.h"
#include "math/control.h"
#include "math/precision.h"
#include "support/io/step_geometry.h"
#include "topo/model.h"

// One face of a read solid made from a small STEP text: its surface, its vertex points and edge
// curves read by the geometry readers, its edges ranged and its loops' pcurves fitted, walked and
// met, as the build prepares a face before it looks for seams.
namespace norve::io::step::reader::testing {

// Entities every face text may use after those of `kWorld`: a placement at z = 1 (#7) and at
// z = −1 (#9), with world axes.
inline constexpr const char* kLevels =
    "#6=CARTESIAN_POINT('',(0.,0.,1.));#7=AXIS2_PLACEMENT_3D('',#6,#2,#3);"
    "#8=CARTESIAN_POINT('',(0.,0.,-1.));#9=AXIS2_PLACEMENT_3D('',#8,#2,#3);";

// The unit cylinder (#10) with the circles about it at z = 0 (#13) and z = 1 (#14); the
// vertices #20 (1, 0, 0), #21 (1, 0, 1) and #22 one radian round at z = 1.
inline constexpr const char* kCylinder =
    "#10=CYLINDRICAL_SURFACE('',#4,1.);#13=CIRCLE('',#4,1.);#14=CIRCLE('',#7,1.);"
    "#20=CARTESIAN_POINT('',(1.,0.,0.));#21=CARTESIAN_POINT('',(1.,0.,1.));"
    "#22=CARTESIAN_POINT('',(0.5403023058681398,0.8414709848078965,1.));";

// The unit sphere (#30) with its latitudes at z = 0.5 (#33) and z = −0.5 (#36), a vertex on
// each at u = 0 (#37, #38).
inline constexpr const char* kSphere =
    "#30=SPHERICAL_SURFACE('',#4,1.);"
    "#31=CARTESIAN_POINT('',(0.,0.,0.5));#32=AXIS2_PLACEMENT_3D('',#31,#2,#3);"
    "#33=CIRCLE('',#32,0.8660254037844386);"
    "#34=CARTESIAN_POINT('',(0.,0.,-0.5));#35=AXIS2_PLACEMENT_3D('',#34,#2,#3);"
    "#36=CIRCLE('',#35,0.8660254037844386);"
    "#37=CARTESIAN_POINT('',(0.8660254037844386,0.,0.5));#38=CARTESIAN_POINT('',(0.8660254037844386,0.,-0.5));";

// The cone of radius 1 at z = 0 opening upwards at 45° (#40, its apex at (0, 0, −1)), with the
// circle #13 and the vertex #20 of `kCylinder` on it, and its circle at z = 1 (#41) with the
// vertex #42 at (2, 0, 1).
inline constexpr const char* kCone =
    "#40=CONICAL_SURFACE('',#4,1.,0.7853981633974483);#41=CIRCLE('',#7,2.);#42=CARTESIAN_POINT('',(2.,0.,1.));";

// The torus of radii 2 and 0.5 about z (#50) with the circles about its axis at v = 0 (#51,
// vertex #52 at (2.5, 0, 0)) and at v = π/2 (#60, vertex #61 at (2, 0, 0.5)), and its tube
// circles at u = π (#55, vertex #56 at (−2.5, 0, 0)), u = π/2 (#63, vertex #66 at (0, 2.5, 0))
// and u = 0 (#65, through #52). Each circle's parameter is the torus's u or v.
inline constexpr const char* kTorus =
    "#50=TOROIDAL_SURFACE('',#4,2.,0.5);#51=CIRCLE('',#4,2.5);#52=CARTESIAN_POINT('',(2.5,0.,0.));"
    "#53=CARTESIAN_POINT('',(-2.,0.,0.));#54=AXIS2_PLACEMENT_3D('',#53,#5,#57);#55=CIRCLE('',#54,0.5);"
    "#56=CARTESIAN_POINT('',(-2.5,0.,0.));#57=DIRECTION('',(-1.,0.,0.));"
    "#58=CARTESIAN_POINT('',(0.,0.,0.5));#59=AXIS2_PLACEMENT_3D('',#58,#2,#3);#60=CIRCLE('',#59,2.);"
    "#61=CARTESIAN_POINT('',(2.,0.,0.5));"
    "#62=CARTESIAN_POINT('',(0.,2.,0.));#67=AXIS2_PLACEMENT_3D('',#62,#3,#5);#63=CIRCLE('',#67,0.5);"
    "#68=CARTESIAN_POINT('',(2.,0.,0.));#69=DIRECTION('',(0.,-1.,0.));#64=AXIS2_PLACEMENT_3D('',#68,#69,#3);"
    "#65=CIRCLE('',#64,0.5);#66=CARTESIAN_POINT('',(0.,2.5,0.));";

struct ReadFace {
    GeometryFile file;
    geom::Surface surface;
    std::vector<platform::Vec3> points;
    std::vector<topology::Edge> edges;
    std::vector<std::vector<topology::Use>> loops;
    std::vector<topology::Rebuilt> rebuilt;
    topo::Model model;
    math::Meter meter;
    math::Precision precision = math::Precision::DEFAULT;
    double cap = 0.01;

    // The face on surface entity `surface` with the vertex points the CARTESIAN_POINT entities
    // `vertices` give, in order.
    ReadFace(const std::string& data, std::uint64_t surface_id, const std::vector<std::uint64_t>& vertices)
        : file(std::string(kLevels) + data), surface(surface_of(surface_id)) {
        for (const std::uint64_t id : vertices) points.push_back(read_ok(file.geometry.point(0, id)));
    }

    // Adds the edge along curve entity `curve` from vertex `start` to vertex `end`; gives its
    // index.
    std::size_t edge(std::uint64_t curve_id, std::size_t start, std::size_t end) {
        const geometry::ReadCurve read = read_ok(file.geometry.curve_at(0, curve_id, 0));
        geom::Curve curve = std::get<geom::Curve>(read.shape);
        const geom::ParamRange range =
            read_ok(topology::edge_range(curve_id, curve, points.at(start), points.at(end), start == end));
        const topo::CurveId id = model.add_curve(curve);
        edges.push_back(topology::Edge{std::move(curve), id, range, start, end, true});
        return edges.size() - 1;
    }

    // Adds a loop of the edges in `steps`, each used along (true) or against its edge, with its
    // pcurve fitted; the loop is walked and met on a face that is `reverse`d or not.
    void loop(const std::vector<topology::Step>& steps, bool reverse = false) {
        std::vector<topology::Use> uses;
        for (const topology::Step& step : steps) {
            const topology::Edge& e = edges.at(step.edge);
            auto pcurve = topology::fitted(e, surface, precision, meter, e.range.lo, e.range.hi, cap);
            if (!pcurve) throw std::runtime_error("no pcurve for edge " + std::to_string(step.edge));
            uses.push_back(topology::Use{topology::UseEdge::read(step.edge), std::move(*pcurve), e.range,
                                         step.orientation ? e.start : e.end, step.orientation ? e.end : e.start,
                                         !step.orientation});
        }
        const topology::Junctions j = junctions(reverse);
        auto walked = j.walk(std::move(uses), rebuilt);
        if (!walked) throw std::runtime_error("the loop does not walk");
        if (!j.meet(*walked, meter)) throw std::runtime_error("the loop does not meet");
        loops.push_back(std::move(*walked));
    }

    topology::Junctions junctions(bool reverse = false) const {
        return topology::Junctions::of(surface, points, precision, cap, reverse);
    }

private:
    geom::Surface surface_of(std::uint64_t id) const {
        const geometry::ReadSurface read = read_ok(file.geometry.surface_at(0, id, 0));
        if (const auto* f = std::get_if<geometry::ReadSurface::Finished>(&read.kind)) return f->surface;
        throw std::runtime_error("the surface read is not finished");
    }
};

}  // namespace norve::io::step::reader::testing
