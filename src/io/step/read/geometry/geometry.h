// io/step/read/geometry/geometry.h
#pragma once
#include <cstdint>
#include <expected>
#include <optional>

#include "check/check.h"
#include "io/step/read/entities.h"
#include "io/step/read/geometry/read_curve.h"
#include "io/step/read/geometry/read_surface.h"
#include "io/step/read/geometry/topology/file_solid.h"
#include "io/step/read/refusal.h"
#include "io/step/read/units.h"
#include "math/control.h"
#include "math/frame.h"
#include "math/isometry.h"
#include "platform/vec.h"
#include "topo/model.h"

// Reading the geometry of one STEP solid into kernel curves and surfaces.
namespace norve::io::step::reader::geometry {

// The reading context of one solid at one placement: the file's entities and a copy of its
// representation context's units carrying the placement, so every point and direction read
// arrives scaled and moved. Read-only while the solid is read.
class Geometry {
public:
    // `placement` replaces whatever the units carried (absent: the solid is read where it lies).
    Geometry(const Entities& entities, Units units, std::optional<math::Isometry> placement)
        : entities_(&entities), units_(std::move(units)) {
        units_.placement = std::move(placement);
    }

    const Entities& entities() const { return *entities_; }
    const Units& units() const { return units_; }

    // The units' readers over this solid's entities.
    std::expected<platform::Vec3, Refusal> point(std::uint64_t referrer, std::uint64_t id) const {
        return units_.point(*entities_, referrer, id);
    }
    std::expected<platform::Vec3, Refusal> direction(std::uint64_t referrer, std::uint64_t id) const {
        return units_.direction(*entities_, referrer, id);
    }
    std::expected<math::Frame, Refusal> placement(std::uint64_t referrer, std::uint64_t id) const {
        return units_.placement_frame(*entities_, referrer, id);
    }

    // The curve `id` names (`referrer` named it), `depth` references below the edge or surface
    // that asked: lines, conics, polylines, B-splines, and the trimmed and surface curves over
    // them, followed in a loop at most 16 deep.
    std::expected<ReadCurve, Refusal> curve_at(std::uint64_t referrer, std::uint64_t id, std::uint8_t depth) const;

    // The surface `id` names (`referrer` named it), `depth` references below the face: the
    // analytic kinds, B-spline surfaces, sweeps recognised where their curve allows, and the
    // trimmed surfaces over them, followed in a loop at most 16 deep.
    std::expected<ReadSurface, Refusal> surface_at(std::uint64_t referrer, std::uint64_t id, std::uint8_t depth) const;

    // The solid `solid` (a MANIFOLD_SOLID_BREP or BREP_WITH_VOIDS) read at placement number
    // `instance`: its records gathered, then built in a transaction of `model`, which holds
    // nothing of it unless a `Solid` comes back. A refusal while gathering touches no model. The
    // body is checked at `level`; at the full level a body failing a fast row is refused with the
    // fast report.
    std::expected<topology::Solid, topology::Halt> solid(topo::Model& model, std::uint64_t solid,
                                                         std::uint32_t instance, math::Meter& meter,
                                                         check::Level level = check::Level::Fast) const;

    // The records of the solid `solid`: its shells, faces, bounds, edges and vertices.
    std::expected<topology::FileSolid, Refusal> records(std::uint64_t solid) const;

    // The face `id` that `referrer` named, `reversed` by the wrappers above it, through at most
    // `depth` more ORIENTED_FACEs. Vertices and edges met are entered in `file` once each.
    std::expected<topology::FileFace, Refusal> face(std::uint64_t referrer, std::uint64_t id, bool reversed,
                                                    std::uint8_t depth, topology::FileSolid& file,
                                                    topology::Seen& seen) const;
    // The bound `id` of face `face`.
    std::expected<topology::Bound, Refusal> bound(std::uint64_t face, std::uint64_t id, topology::FileSolid& file,
                                                  topology::Seen& seen) const;
    // The EDGE_CURVE `id` that `referrer` named; its vertices are entered in `file`.
    std::expected<topology::FileEdge, Refusal> edge(std::uint64_t referrer, std::uint64_t id,
                                                    topology::FileSolid& file, topology::Seen& seen) const;
    // The index of the VERTEX_POINT `id` that `referrer` named, entered on first meeting.
    std::expected<std::size_t, Refusal> vertex(std::uint64_t referrer, std::uint64_t id, topology::FileSolid& file,
                                               topology::Seen& seen) const;

    // The body of the records `file` of the solid `solid` in `model`, passing the check at `level`,
    // with the file entity behind each of its entities. Adds to the model whatever it reaches,
    // refused or not: the caller's transaction removes it.
    std::expected<topology::Solid, Refusal> build(topo::Model& model, std::uint64_t solid, std::uint32_t instance,
                                                  const topology::FileSolid& file, math::Meter& meter,
                                                  check::Level level) const;

    // The middle of the stretch of a LINE, CIRCLE or ELLIPSE `basis` between parameters t1 and t2
    // (t1 to t2 when `sense`, else t2 to t1); none for any other basis.
    std::expected<std::optional<platform::Vec3>, Refusal> inside(std::uint64_t referrer, std::uint64_t basis,
                                                                 bool sense, double t1, double t2) const;

    // The unit direction of a VECTOR; its magnitude is not read.
    std::expected<platform::Vec3, Refusal> vector(std::uint64_t referrer, std::uint64_t id) const;

    // factor × the number at `parameter`, refused as `Degenerate` "{what} of {}" unless it is
    // positive and finite.
    std::expected<double, Refusal> positive(const Args& args, std::size_t parameter, std::string_view what,
                                            double factor) const;

private:
    // The instance `id` read at `depth`: refused past the nesting limit, and, naming the
    // referrer, when the file does not define it.
    std::expected<const part21::Instance*, Refusal> instance_at(std::uint64_t referrer, std::uint64_t id,
                                                                std::uint8_t depth) const;
    std::expected<ReadCurve, Refusal> simple_curve(const part21::Record& record, std::uint64_t id) const;
    std::expected<ReadCurve, Refusal> spline_curve(const part21::Instance& instance, std::uint64_t id) const;
    std::expected<ReadCurve, Refusal> polyline(const Args& args) const;
    std::expected<ReadSurface, Refusal> simple_surface(const part21::Record& record, std::uint64_t id,
                                                       std::uint8_t depth) const;
    std::expected<ReadSurface, Refusal> spline_surface(const part21::Instance& instance, std::uint64_t id) const;

    const Entities* entities_;
    Units units_;
};

// The LOGICAL at 0-based `index` of a record: .T. or .F.; anything else, `$` included, is
// `Malformed` naming the record's entity.
std::expected<bool, Refusal> logical(const Args& args, std::size_t index);

}  // namespace norve::io::step::reader::geometry
