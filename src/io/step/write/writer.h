// io/step/write/writer.h
#pragma once
#include <cstddef>
#include <expected>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geom/nurbs/curve.h"
#include "io/step/step_error.h"
#include "math/frame.h"
#include "math/interval.h"
#include "platform/vec.h"
#include "topo/handle.h"
#include "topo/id.h"
#include "topo/model.h"

// Writing STEP: the numbering and frame of one document, on which the entity writers build.
namespace norve::io::step {

// Numbers the entities of one STEP document and assembles it. Made holding the fixed product,
// unit and context entities #1 to #21 (#20, the shape representation, reserved); entity texts
// stay separate until `finish` joins them once.
class Writer {
public:
    static constexpr std::size_t kContext3d = 14;
    static constexpr std::size_t kContext2d = 15;
    static constexpr std::size_t kWorld = 16;
    static constexpr std::size_t kShapeRepresentation = 20;

    // `faces`: every face the written bodies reach. `id` is named if the model's tolerance is
    // not finite.
    static std::expected<Writer, StepError> make(const topo::Model& model, std::set<topo::FaceId> faces,
                                                 topo::AnyId id, std::string_view product_name);

    // Makes room for `count` entity texts in all, so that a large document is not moved as it
    // grows.
    void expect(std::size_t count) { entities_.reserve(count); }
    // The next number, its text left empty until `set`.
    std::size_t reserve();
    // The number of the appended text.
    std::size_t push(std::string text);
    // Replaces the text of a number handed out before; any other number is a broken invariant.
    void set(std::size_t number, std::string text);
    // The whole document; every reserved number must have been set.
    std::string finish() &&;

    // Geometry entities (geometry.cpp). Each names `id` when a value is not finite; points,
    // directions and placements are written anew at every use.
    std::expected<std::size_t, StepError> point_3d(platform::Vec3 point, topo::AnyId id);
    std::expected<std::size_t, StepError> point_2d(double u, double v, topo::AnyId id);
    std::expected<std::size_t, StepError> direction_3d(platform::Vec3 vector, topo::AnyId id);
    std::expected<std::size_t, StepError> direction_2d(platform::Vec2 vector, topo::AnyId id);
    std::expected<std::size_t, StepError> placement_3d(const math::Frame& frame, topo::AnyId id);
    std::expected<std::size_t, StepError> placement_2d(const math::Frame2& frame, topo::AnyId id);
    // The surface entity, written once per id.
    std::expected<std::size_t, StepError> surface(topo::SurfaceId id);
    // The 3D curve of an edge over `range`: written once per id, except a periodic spline, whose
    // piece over the range every edge writes for itself.
    std::expected<std::size_t, StepError> edge_curve(topo::CurveId id, const math::Interval& range);
    // The PCURVE of a coedge's curve on the surface of its face, written once per pair.
    std::expected<std::size_t, StepError> pcurve(topo::Curve2Id id, topo::SurfaceId surface);
    // Pushes the control points, returns the B-spline entity's text.
    std::expected<std::string, StepError> nurbs_curve(const geom::nurbs::NurbsCurve& curve, topo::AnyId id);
    // The signed area of a face's loop in the surface's parameter plane, counter-clockwise
    // positive; every piece at its fewest segments, degenerate edges left out.
    std::expected<double, StepError> loop_area(const topo::record::Loop& loop) const;

    // Solids and topology (topology.cpp). `body` is the body whose solids are being written,
    // named by the refusals. Solids, shells, faces, bounds, loops and oriented edges are written
    // anew at every use; edges and vertices once per id.
    //
    // One solid entity per lump of `body`, in the lump finder's order.
    std::expected<std::vector<std::size_t>, StepError> solids(topo::Body body);
    // The CLOSED_SHELL of `shell`, its faces' sense flipped when `flip` (a void).
    std::expected<std::size_t, StepError> closed_shell(topo::Body body, topo::Shell shell, bool flip);
    // The ADVANCED_FACE of a shell's face entry, `sense` the shell's own orientation.
    std::expected<std::size_t, StepError> face(topo::Body body, topo::Face entry, topo::Orientation sense);
    // The EDGE_CURVE of a non-degenerate edge, with its SURFACE_CURVE or SEAM_CURVE of the uses
    // among `faces`.
    std::expected<std::size_t, StepError> edge(topo::Body body, topo::EdgeId id);
    // The VERTEX_POINT of a vertex.
    std::expected<std::size_t, StepError> vertex(topo::VertexId id);

    const topo::Model& model() const { return *model_; }
    const std::set<topo::FaceId>& faces() const { return faces_; }
    // The texts so far, entity n at n - 1.
    const std::vector<std::string>& entities() const { return entities_; }

private:
    explicit Writer(const topo::Model& model, std::set<topo::FaceId> faces)
        : model_(&model), faces_(std::move(faces)) {}

    std::vector<std::string> entities_;
    const topo::Model* model_;
    std::set<topo::FaceId> faces_;
    std::map<topo::SurfaceId, std::size_t> surfaces_;
    std::map<topo::CurveId, std::size_t> curves_;
    std::map<std::pair<topo::Curve2Id, topo::SurfaceId>, std::size_t> pcurves_;
    std::map<topo::EdgeId, std::size_t> edges_;
    std::map<topo::VertexId, std::size_t> vertices_;
};

// The text of a B-spline curve entity over the control points numbered `points`; rational
// unless every weight is exactly 1 (or there are none).
std::expected<std::string, StepError> bspline_curve_text(std::size_t degree, std::span<const std::size_t> points,
                                                         std::span<const double> knots,
                                                         std::span<const double> weights, topo::AnyId id);

// A knot vector as STEP lists it: the multiplicities "(3,1,3)" and the distinct knots
// "(0.,0.5,1.)".
struct KnotLists {
    std::string multiplicities;
    std::string knots;
};
std::expected<KnotLists, StepError> knot_lists(std::span<const double> knots, topo::AnyId id);

// One use of an edge as the writer reads it: the coedge record and the surface of its face.
struct EdgeUse {
    topo::CoedgeRef at;
    const topo::record::Coedge* coedge = nullptr;
    topo::SurfaceId surface;
};
// The use `at` of edge `edge`, or `NotFound` for its face. A loop or coedge index the face does
// not have means the model's incidence index disagrees with its records: an `InternalFault`,
// since writing on would leave the edge's pcurves out and report success.
std::expected<EdgeUse, StepError> edge_use(const topo::Model& model, topo::EdgeId edge, const topo::CoedgeRef& at);

}  // namespace norve::io::step
