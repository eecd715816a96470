// io/step/read/geometry/solid_build.cpp: the build of one read solid up to its face loops.
#include "io/step/read/geometry/solid_build.h"

#include <variant>

#include "io/step/read/geometry/topology/gaps.h"
#include "io/step/read/geometry/topology/pcurves.h"
#include "platform/try.h"

namespace norve::io::step::reader::geometry {

using platform::Vec3;
using topology::Edge;

// Runs the phases in a fixed order, each filling members that later ones read: read_edges needs
// points_ and the first ball, and surface_of needs the second ball and near_, so no surface is
// resolved before the edges are read. The first refusal ends the build through NORVE_TRY. Void
// shells can be judged only on a built body, so the assembly may be made twice, the second time
// from the turned faces_read_.
std::expected<topology::Solid, Refusal> Geometry::build(topo::Model& model, std::uint64_t solid,
                                                        std::uint32_t instance, const topology::FileSolid& file,
                                                        math::Meter& meter, check::Level level) const {
    SolidBuild build(*this, model, solid, instance, file, meter);
    NORVE_TRY(build.vertex_points());
    NORVE_TRY(build.read_edges());
    NORVE_TRY(build.singular_splits());
    NORVE_TRY(build.face_loops());
    NORVE_TRY(build.pending_splits());
    // Taken after the loops are read, so that a rollback drops what assembly() and built() added
    // but keeps the curves and surfaces whose ids edges_, curves_ and surfaces_ hold.
    const topo::Lengths mark = model.lengths();
    auto built = NORVE_TRY(build.built(NORVE_TRY(build.assembly())));
    if (build.turn_voids(built.first)) {
        model.rollback(mark);
        built = NORVE_TRY(build.built(NORVE_TRY(build.assembly())));
    }
    return build.body(std::move(built), level);
}

SolidBuild::SolidBuild(const Geometry& context, topo::Model& model, std::uint64_t solid, std::uint32_t instance,
                       const topology::FileSolid& file, math::Meter& meter)
    : context_(context),
      model_(model),
      solid_(solid),
      instance_(instance),
      file_(file),
      meter_(meter),
      precision_(model.precision()) {}

// Counts one step of the caller's meter; a refused step becomes a refusal that names the solid.
std::expected<void, Refusal> SolidBuild::tick() {
    if (!meter_.tick()) return std::unexpected(topology::stopped_in(solid_));
    return {};
}

std::expected<void, Refusal> SolidBuild::unstopped() const {
    if (meter_.stop()) return std::unexpected(topology::stopped_in(solid_));
    return {};
}

std::expected<void, Refusal> SolidBuild::vertex_points() {
    points_.reserve(file_.vertices.size());
    for (const std::uint64_t v : file_.vertices) {
        // Parameter 0 of the record is its name, so the reference to the point is parameter 1.
        const Args args = NORVE_TRY(context_.entities().record(solid_, v, "VERTEX_POINT"));
        const std::uint64_t at = NORVE_TRY(args.reference(1));
        points_.push_back(NORVE_TRY(context_.point(v, at)));
    }
    // Kept index for index with points_: split_through appends to both, and body() names vertex i
    // by entry i.
    vertex_entities_ = file_.vertices;
    first_ball_ = topology::ball_of(points_, precision_.default_tolerance);
    return {};
}

// Cached by file entity, so edges on the same curve share one model curve. The returned pointer
// outlives later calls, since a std::map does not move its nodes on insertion. A shape that is not
// yet a geom::Curve is bounded by the first ball, because the second is computed from the edges
// this call helps to read.
std::expected<const std::pair<geom::Curve, topo::CurveId>*, Refusal> SolidBuild::curve_of(const ReadCurve& read) {
    if (const auto cached = curves_.find(read.entity); cached != curves_.end()) return &cached->second;
    geom::Curve curve = NORVE_TRY(std::visit(
        [&](const auto& shape) -> std::expected<geom::Curve, Refusal> {
            if constexpr (std::is_same_v<std::decay_t<decltype(shape)>, geom::Curve>) {
                return shape;
            } else {
                return geom::Curve(NORVE_TRY(read.bounded(std::nullopt, first_ball_)));
            }
        },
        read.shape));
    const topo::CurveId id = model_.add_curve(curve);
    return &curves_.emplace(read.entity, std::pair{std::move(curve), id}).first->second;
}

std::expected<const std::pair<geom::Surface, topo::SurfaceId>*, Refusal> SolidBuild::surface_of(
    const ReadSurface& read) {
    if (const auto cached = surfaces_.find(read.entity); cached != surfaces_.end()) return &cached->second;
    // Both second_ball_ and near_ are set at the end of read_edges, so this must not run earlier.
    geom::Surface surface = closed_within(NORVE_TRY(read.resolve(second_ball_)), near_);
    const topo::SurfaceId id = model_.add_surface(surface);
    return &surfaces_.emplace(read.entity, std::pair{std::move(surface), id}).first->second;
}

std::expected<void, Refusal> SolidBuild::read_edges() {
    edges_.reserve(file_.edges.size());
    for (const topology::FileEdge& read : file_.edges) {
        NORVE_TRY(tick());
        const auto* curve = NORVE_TRY(curve_of(read.curve));
        // True when the edge runs along the model curve. With reversed false and same_sense true
        // the ends stay as read; if just one of the two flags changes, the ends swap, so that
        // start and end follow the curve's own direction.
        const bool sense = read.curve.reversed != read.same_sense;
        const std::size_t start = sense ? read.start : read.end;
        const std::size_t end = sense ? read.end : read.start;
        // Equal vertex indices, not equal points, tell edge_range that the edge closes on itself.
        const geom::ParamRange range =
            NORVE_TRY(topology::edge_range(read.entity, curve->first, points_[start], points_[end], start == end));
        edges_.push_back(Edge{curve->first, curve->second, range, start, end, sense});
        edge_entities_.push_back(read.entity);
    }

    // The second ball reaches every edge as well as every vertex; an edge without a finite box
    // adds nothing.
    std::vector<Vec3> reach = points_;
    for (const Edge& e : edges_) {
        const std::optional<math::Aabb> box = e.curve.bounds(e.range.lo, e.range.hi);
        if (!box || !box->min.is_finite() || !box->max.is_finite()) continue;
        reach.push_back(box->min);
        reach.push_back(box->max);
    }
    second_ball_ = topology::ball_of(reach, precision_.default_tolerance);
    cap_ = topology::gap_cap(precision_, second_ball_.radius);
    near_ = 0.25 * precision_.default_tolerance;

    pieces_.resize(file_.edges.size());
    // Each file edge starts as one piece, itself. Later pieces are appended to edges_, so indices
    // below file_.edges.size() still mean the first piece of that file edge.
    for (std::size_t i = 0; i < pieces_.size(); ++i) pieces_[i] = {i};
    split_of_.assign(file_.edges.size(), kUnsplit);
    return {};
}

std::expected<void, Refusal> SolidBuild::singular_splits() {
    for (const topology::FileShell& shell : file_.shells) {
        for (const topology::FileFace& face : shell.faces) {
            NORVE_TRY(tick());
            const auto* surface = NORVE_TRY(surface_of(face.surface));
            // All faces are visited before any loop is read, so two faces that share an edge see
            // the same pieces. When both have the same singular point, the second visit finds it
            // at the ends of pieces and splits nothing.
            for (const geom::Singularity& p : surface->first.singularities())
                for (const topology::Bound& bound : face.bounds)
                    if (const auto* loop = bound.edge_loop())
                        for (const topology::Step& step : loop->steps) split_through(step.edge, p.point);
        }
    }
    return {};
}

void SolidBuild::split_through(std::size_t file_edge, Vec3 point) {
    std::vector<std::size_t>& pieces = pieces_[file_edge];
    // `through` answers only for a point strictly inside a range, which a split moves to the
    // ends of its two pieces, so the search ends.
    for (std::size_t k = 0; k < pieces.size();) {
        const std::size_t piece = pieces[k];
        const auto [inside, t] = topology::through(edges_[piece], point, near_);
        if (!inside) {
            ++k;
            continue;
        }
        const std::size_t vertex = points_.size();
        points_.push_back(point);
        // A vertex made by a split has no file entity of its own, so it takes that of the edge, as
        // the new piece does below.
        vertex_entities_.push_back(edge_entities_[piece]);
        // A full copy, made before the original is shortened, so it keeps the old upper end. A
        // range of 0 to 4 split at t = 1 leaves 0 to 1 in place and gives 1 to 4 to the copy.
        Edge upper = edges_[piece];
        upper.range.lo = t;
        upper.start = vertex;
        edges_[piece].range.hi = t;
        edges_[piece].end = vertex;
        edges_.push_back(std::move(upper));
        edge_entities_.push_back(edge_entities_[piece]);
        // Placed right after the piece it came from, so the list stays in order along the curve:
        // with five edges, splitting edge 2 turns {2} into {2, 5}.
        pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(k) + 1, edges_.size() - 1);
        // The search starts over because the shortened piece may still pass through the point at
        // another parameter.
        k = 0;
    }
}

// edge_entities_ grows together with edges_, and assembly() numbers the rebuilt edges from
// edges_.size() on. With 8 read edges, number 9 is therefore rebuilt_entities_[1].
std::uint64_t SolidBuild::edge_entity(std::size_t k) const {
    return k < edge_entities_.size() ? edge_entities_[k] : rebuilt_entities_[k - edge_entities_.size()];
}

}  // namespace norve::io::step::reader::geometry
