// io/step/read/geometry/solid_build.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"
#include "io/step/read/geometry/geometry.h"
#include "io/step/read/geometry/topology/bands.h"
#include "io/step/read/geometry/topology/file_solid.h"
#include "io/step/read/geometry/topology/junctions.h"
#include "io/step/read/geometry/topology/records.h"
#include "io/step/read/refusal.h"
#include "math/control.h"
#include "math/precision.h"
#include "platform/vec.h"
#include "topo/build/assembly.h"
#include "topo/id.h"
#include "topo/model.h"

// The working state of one solid's build, in the order its phases run: vertex points, edges,
// splits at singular points, the loops of every face, the splits the bands asked for, the body's
// assembly, then the body itself. Lives for one build; nothing carries over to the next.
namespace norve::io::step::reader::geometry {

// One face after the loop pass: its model surface, whether it is built against it, its loops.
struct FaceRead {
    const geom::Surface* surface = nullptr;
    topo::SurfaceId surface_id;
    bool reverse = false;
    std::vector<std::vector<topology::Use>> loops;
    std::uint64_t entity = 0;
};

class SolidBuild {
public:
    SolidBuild(const Geometry& context, topo::Model& model, std::uint64_t solid, std::uint32_t instance,
               const topology::FileSolid& file, math::Meter& meter);

    // The points of the file's vertices, and the first ball over them.
    std::expected<void, Refusal> vertex_points();
    // An `Edge` per file edge on its model curve; then the second ball, the gap cap and the
    // tables of pieces.
    std::expected<void, Refusal> read_edges();
    // Every piece of a face's edges that runs through a singular point of the face's surface
    // strictly inside its range is split there.
    std::expected<void, Refusal> singular_splits();
    // Every face's loops as uses with pcurves, closed in the parameter plane, seams added.
    std::expected<void, Refusal> face_loops();
    // The band splits applied to every face, and the split edges shortened.
    std::expected<void, Refusal> pending_splits();
    // The tolerances and the body's description, pcurves added to the model.
    std::expected<topo::Assembly, Refusal> assembly();
    // The body built from the assembly, its void shells still as the file orients them.
    std::expected<std::pair<topo::Built, topo::AssemblySlots>, Refusal> built(topo::Assembly assembly);
    // Whether some void shell of the built body encloses material instead of a void; every such
    // shell's faces are then turned (in the faces read) for the body to be built again.
    bool turn_voids(const topo::Built& built);
    // The built body checked at `level` and its provenance.
    std::expected<topology::Solid, Refusal> body(std::pair<topo::Built, topo::AssemblySlots> built, check::Level level);

private:
    std::expected<void, Refusal> tick();
    // After a call that ticks the meter itself: a recorded stop ends the build.
    std::expected<void, Refusal> unstopped() const;
    std::expected<const std::pair<geom::Curve, topo::CurveId>*, Refusal> curve_of(const ReadCurve& read);
    std::expected<const std::pair<geom::Surface, topo::SurfaceId>*, Refusal> surface_of(const ReadSurface& read);
    // Splits the pieces of file edge `file_edge` at `point` until none runs through it.
    void split_through(std::size_t file_edge, platform::Vec3 point);
    std::expected<FaceRead, Refusal> face_pass(const topology::FileFace& face);
    // One edge loop of a face as walked and met uses; `vertex_loop` is the face's vertex loop.
    std::expected<std::vector<topology::Use>, Refusal> edge_loop(const topology::FileFace& face,
                                                                 const topology::Bound::EdgeLoop& loop,
                                                                 const FaceRead& read,
                                                                 const topology::Bound::VertexLoop* vertex_loop,
                                                                 std::map<std::size_t, geom::Curve2>& pcurves);
    // The band's answer for the face's loops as they stand, once the meter shows no stop.
    std::expected<topology::Band, Refusal> band_of(FaceRead& read);
    // The seam a face without a vertex loop needs between two wrapping loops or to an apex.
    std::expected<void, Refusal> band_seam(const topology::FileFace& face, FaceRead& read);
    std::expected<void, Refusal> band_split(const topology::FileFace& face, FaceRead& read, std::size_t edge,
                                            double t, platform::Vec3 point);
    std::expected<void, Refusal> apex_seam(const topology::FileFace& face, FaceRead& read, std::size_t loop,
                                           const geom::Singularity& apex);
    // The one loop of a whole torus turned when it runs against the face.
    std::expected<void, Refusal> whole_torus(const topology::FileFace& face, FaceRead& read);
    // The one loop of a whole sphere, a face with no bound.
    std::expected<void, Refusal> whole_sphere(const topology::FileFace& face, FaceRead& read);
    topology::Junctions junctions(const FaceRead& read) const;
    // The entity behind edge number k (read edges, then rebuilt ones).
    std::uint64_t edge_entity(std::size_t k) const;
    Refusal unsupported(std::uint64_t entity, std::string text) const {
        return Refusal::Unsupported{entity, std::move(text)};
    }

    const Geometry& context_;
    topo::Model& model_;
    std::uint64_t solid_;
    std::uint32_t instance_;
    const topology::FileSolid& file_;
    math::Meter& meter_;
    math::Precision precision_;

    Ball first_ball_;
    Ball second_ball_;
    double cap_ = 0.0;
    double near_ = 0.0;

    std::vector<platform::Vec3> points_;
    std::vector<std::uint64_t> vertex_entities_;
    std::vector<topology::Edge> edges_;
    std::vector<std::uint64_t> edge_entities_;
    std::vector<std::vector<std::size_t>> pieces_;
    std::vector<topology::Rebuilt> rebuilt_;
    std::vector<std::uint64_t> rebuilt_entities_;
    std::vector<topology::Split> splits_;
    // Per file edge, the index in `splits_` of its band split, or `kUnsplit`.
    static constexpr std::size_t kUnsplit = static_cast<std::size_t>(-1);
    std::vector<std::size_t> split_of_;
    std::map<std::uint64_t, std::pair<geom::Curve, topo::CurveId>> curves_;
    std::map<std::uint64_t, std::pair<geom::Surface, topo::SurfaceId>> surfaces_;
    std::vector<std::vector<FaceRead>> faces_read_;
};

}  // namespace norve::io::step::reader::geometry
