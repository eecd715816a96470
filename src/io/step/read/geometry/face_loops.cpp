// io/step/read/geometry/face_loops.cpp: the loop pass of a solid's build, face by face.
#include <algorithm>
#include <map>
#include <numbers>
#include <span>
#include <variant>

#include "geom/pcurve/pcurve.h"
#include "io/step/read/geometry/solid_build.h"
#include "io/step/read/geometry/topology/bands.h"
#include "io/step/read/geometry/topology/pcurves.h"
#include "io/step/read/geometry/topology/seams.h"
#include "platform/try.h"
#include "platform/fault.h"

namespace norve::io::step::reader::geometry {

using topology::Bound;
using topology::Use;

// Turns the bounds of every face into closed loops of edge uses, each use carrying its curve in
// the surface's (u, v) plane. A face goes through face_pass, which lays the file's edges over the
// surface and then adds a seam, splits an edge or turns a loop where the file's bounds alone do
// not enclose the face. The steps share growing lists of points, edges and rebuilt edges, named by
// index, with entity lists kept in parallel for refusals. After each metered call a stop is read
// before that call's own failure.
std::expected<void, Refusal> SolidBuild::face_loops() {
    faces_read_.reserve(file_.shells.size());
    for (const topology::FileShell& shell : file_.shells) {
        std::vector<FaceRead>& faces = faces_read_.emplace_back();
        faces.reserve(shell.faces.size());
        for (const topology::FileFace& face : shell.faces) {
            NORVE_TRY(tick());
            faces.push_back(NORVE_TRY(face_pass(face)));
        }
    }
    return {};
}

// Made anew for each step, since points_ grows during the pass; code that adds vertices for a seam
// or a split calls this afterwards.
topology::Junctions SolidBuild::junctions(const FaceRead& read) const {
    return topology::Junctions::of(*read.surface, points_, precision_, cap_, read.reverse);
}

std::expected<FaceRead, Refusal> SolidBuild::face_pass(const topology::FileFace& face) {
    const auto* surface = NORVE_TRY(surface_of(face.surface));
    // The face is reversed when an odd number of three things turn it: being reversed in its
    // shell, same_sense being false, and its surface being flipped. With same_sense false on a
    // flipped surface the two cancel, and face.reversed alone decides.
    FaceRead read{&surface->first, surface->second, face.reversed != (face.same_sense == face.surface.flipped), {},
                  face.entity};

    // A vertex loop stands beside exactly one edge loop: a cone's apex, a sphere's pole.
    const Bound::VertexLoop* vertex_loop = nullptr;
    std::size_t vertex_loops = 0;
    for (const Bound& bound : face.bounds) {
        if (const Bound::VertexLoop* v = bound.vertex_loop()) {
            if (vertex_loops++ == 0) vertex_loop = v;
        }
    }
    // Refused before any loop is built, so from here on a vertex loop has a single other bound,
    // the edge loop it is handed to.
    if (vertex_loops > 1 || (vertex_loops == 1 && face.bounds.size() != 2))
        return std::unexpected(unsupported(vertex_loop->entity, "a VERTEX_LOOP beside other than one EDGE_LOOP"));

    if (face.bounds.empty()) {
        NORVE_TRY(whole_sphere(face, read));
        // Charges the edges rebuilt for this face to the face. The resize fills only the new tail,
        // so earlier faces keep theirs; both ways out need it, or the next face would be named for
        // these edges.
        rebuilt_entities_.resize(rebuilt_.size(), face.entity);
        return read;
    }
    // Shared by the loops of this face, so an edge used twice, as along a seam, is fitted once. It
    // cannot outlive the face, because a pcurve belongs to one surface.
    std::map<std::size_t, geom::Curve2> pcurves;
    for (const Bound& bound : face.bounds)
        if (const Bound::EdgeLoop* loop = bound.edge_loop())
            read.loops.push_back(NORVE_TRY(edge_loop(face, *loop, read, vertex_loop, pcurves)));
    // With a vertex loop, edge_loop has already joined the seam to the singular point. Otherwise
    // the torus step goes first, as it may turn the loop that the band step then examines.
    if (vertex_loop == nullptr) NORVE_TRY(whole_torus(face, read));
    if (vertex_loop == nullptr) NORVE_TRY(band_seam(face, read));

    rebuilt_entities_.resize(rebuilt_.size(), face.entity);
    return read;
}

std::expected<void, Refusal> SolidBuild::whole_sphere(const topology::FileFace& face, FaceRead& read) {
    // The file's records admit no other face without a bound.
    const auto* sphere = geom::get_if<geom::Sphere>(read.surface);
    if (sphere == nullptr) throw InternalFault("a face with no bound on a surface other than a sphere");
    // The seam is the meridian u = 0 from the south pole (its frame's x axis) to the north pole.
    const math::Frame& frame = sphere->frame;
    // The circle's y axis is (−y) × (−z) = x of the sphere's frame, so the curve starts at −z,
    // crosses the equator on the x axis at π/2 and ends at +z at π.
    auto meridian_frame = math::Frame::make(frame.origin(), -frame.y(), -frame.z());
    if (!meridian_frame) return std::unexpected(unsupported(face.entity, "a whole sphere whose seam has no frame"));
    const geom::Curve meridian = geom::Circle{*meridian_frame, sphere->radius};
    const geom::ParamRange range{0.0, std::numbers::pi};
    auto pcurve = geom::pcurve_on(meridian, range.lo, range.hi, *read.surface,
                                  math::Tolerance{precision_.default_tolerance, precision_.angular_tolerance}, meter_);
    NORVE_TRY(unstopped());
    if (!pcurve) return std::unexpected(unsupported(face.entity, "a whole sphere whose seam has no pcurve on it"));

    // Taken before the two points are added, so south + 1 is the north pole. The file has no
    // vertex for either, so the face stands as their entity.
    const std::size_t south = points_.size();
    points_.push_back(meridian.point(range.lo));
    points_.push_back(meridian.point(range.hi));
    vertex_entities_.insert(vertex_entities_.end(), 2, face.entity);
    const topology::Seam seam{std::move(*pcurve), south, south + 1, model_.add_curve(meridian), range};
    // Up the seam and down again; the walk closes the loop along each pole's row.
    std::vector<Use> uses;
    seam.join(uses, rebuilt_);
    const topology::Junctions junctions = this->junctions(read);
    auto walked = junctions.walk(std::move(uses), rebuilt_);
    if (!walked) return std::unexpected(unsupported(face.entity, "a whole sphere whose seam does not close it"));
    auto met = junctions.meet(*walked, meter_);
    NORVE_TRY(unstopped());
    if (!met) return std::unexpected(unsupported(face.entity, "a whole sphere whose seam does not meet its poles"));
    read.loops.push_back(std::move(*walked));
    return {};
}

namespace {

// Twice the signed area the loop's pcurves enclose in (u, v), from a few points of each use.
double signed_area(std::span<const Use> loop) {
    // Eight chords stand in for each pcurve, so the area is approximate when the curves bend; the
    // caller uses its sign only.
    constexpr int kPoints = 8;
    double twice = 0.0;
    for (const Use& use : loop)
        for (int k = 0; k < kPoints; ++k) {
            const auto at = [&](int j) {
                const double f = double(j) / kPoints;
                // A blend of both ends gives them exactly at f = 0 and f = 1, so neighbouring
                // chords share their points. A reversed use runs from hi to lo.
                const double t = use.reversed ? use.range.hi * (1.0 - f) + use.range.lo * f
                                              : use.range.lo * (1.0 - f) + use.range.hi * f;
                return use.pcurve.point(t);
            };
            // Cross products of successive points add up to twice the area: a unit square run
            // counter-clockwise gives 0 + 1 + 1 + 0 = 2.
            twice += at(k).cross(at(k + 1));
        }
    return twice;
}

}  // namespace

std::expected<void, Refusal> SolidBuild::whole_torus(const topology::FileFace& face, FaceRead& read) {
    // A whole torus: one loop in which every edge runs once each way.
    if (read.surface->kind() != geom::SurfaceKind::Torus || read.loops.size() != 1 || read.loops[0].empty())
        return {};
    std::vector<Use>& loop = read.loops[0];
    // The net direction of each file edge by index: forward adds 1, reversed takes 1 away.
    std::map<std::size_t, int> runs;
    for (const Use& use : loop) {
        const auto* edge = use.edge.get_read();
        if (edge == nullptr) return {};
        runs[edge->index] += use.reversed ? -1 : 1;
    }
    const bool each_way = std::all_of(runs.begin(), runs.end(), [](const auto& r) { return r.second == 0; });
    // Both tests are needed. A net of 0 alone would admit an edge run twice each way, and the
    // count alone one run twice the same way. The plain case a, b, −a, −b has four uses of two
    // edges.
    if (loop.size() != 2 * runs.size() || !each_way) return {};
    // Either way round the loop bounds the one face the torus can have; run against the face's
    // side it would enclose nothing, so it is turned.
    const double area = signed_area(loop);
    // A face that is not reversed needs a negative area to be turned here, a reversed one a
    // positive area; an area of exactly 0 leaves the loop as it is.
    if (read.reverse ? area <= 0.0 : area >= 0.0) return {};
    // Order, ends and direction have to turn together; with the order alone, a use would no longer
    // start where the one before it ends.
    std::reverse(loop.begin(), loop.end());
    for (Use& use : loop) {
        std::swap(use.start, use.end);
        use.reversed = !use.reversed;
    }
    const topology::Junctions junctions = this->junctions(read);
    // The uses are moved out, so the face's loop is not usable again until the walked one is put
    // back below.
    auto walked = junctions.walk(std::move(loop), rebuilt_);
    if (!walked) return std::unexpected(unsupported(face.entity, "a whole torus whose turned bound does not close"));
    auto met = junctions.meet(*walked, meter_);
    NORVE_TRY(unstopped());
    if (!met) return std::unexpected(unsupported(face.entity, "a whole torus whose turned bound does not meet"));
    loop = std::move(*walked);
    return {};
}

// Expands the steps into uses, joins a seam when a vertex loop stands beside this loop, then
// closes the whole and checks that its pcurves meet on the surface.
std::expected<std::vector<Use>, Refusal> SolidBuild::edge_loop(const topology::FileFace& face,
                                                               const Bound::EdgeLoop& loop, const FaceRead& read,
                                                               const Bound::VertexLoop* vertex_loop,
                                                               std::map<std::size_t, geom::Curve2>& pcurves) {
    const geom::Surface& surface = *read.surface;
    // A copy, because a reversed face turns the steps while the file's own loop must stay as read.
    std::vector<topology::Step> steps = loop.steps;
    if (face.reversed) topology::turn(steps);

    // Each step over its file edge's pieces, in the direction the step runs along the curve.
    std::vector<Use> uses;
    for (const topology::Step& step : steps) {
        const std::vector<std::size_t>& pieces = pieces_[step.edge];
        // Two turns cancel: orientation false over an edge whose sense is false runs along the
        // curve.
        const bool along = step.orientation == edges_[step.edge].sense;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            // Against the curve the pieces come last first, so 4, 5, 6 are taken as 6, 5, 4 and
            // still join end to end.
            const std::size_t e = along ? pieces[k] : pieces[pieces.size() - 1 - k];
            NORVE_TRY(tick());
            auto cached = pcurves.find(e);
            if (cached == pcurves.end()) {
                const topology::Edge& edge = edges_[e];
                auto fit = topology::fitted(edge, surface, precision_, meter_, edge.range.lo, edge.range.hi, cap_);
                NORVE_TRY(unstopped());
                if (!fit) return std::unexpected(fit.error().refusal(edge_entities_[e], face.entity, cap_));
                cached = pcurves.emplace(e, std::move(*fit)).first;
            }
            const topology::Edge& edge = edges_[e];
            const bool with = step.orientation == edge.sense;
            // The range stays lo to hi even for a use against the curve; the swapped vertices and
            // the last flag carry the direction.
            uses.push_back(Use{topology::UseEdge::read(e), cached->second, edge.range, with ? edge.start : edge.end,
                               with ? edge.end : edge.start, !with});
        }
    }

    const topology::Junctions junctions = this->junctions(read);
    std::optional<std::size_t> seam;
    if (vertex_loop != nullptr) {
        const std::size_t v = vertex_loop->vertex;
        const geom::Singularity* at = nullptr;
        // An index outside points_ leaves no match and is refused like a vertex that lies off the
        // singular points.
        if (v < points_.size()) {
            for (const geom::Singularity& s : junctions.singular) {
                if ((points_[v] - s.point).norm() <= near_) {
                    at = &s;
                    break;
                }
            }
        }
        if (at == nullptr)
            return std::unexpected(unsupported(vertex_loop->entity, "a VERTEX_LOOP off its surface's singular points"));
        // The seam aims at the surface's own singular point rather than the file's vertex, which
        // may lie up to near_ away from it.
        auto made = topology::seam_to(model_, surface, at->point, v, uses, precision_.default_tolerance,
                                      precision_.angular_tolerance, points_, meter_);
        NORVE_TRY(unstopped());
        if (!made) return std::unexpected(unsupported(vertex_loop->entity, std::move(made.error())));
        // The seam's index is kept for the crossing test, which has to wait until the loop is
        // closed.
        seam = made->join(uses, rebuilt_);
    }

    auto walked = junctions.walk(std::move(uses), rebuilt_);
    // Both failures are told in the file's entities, since vertex indexes mean nothing outside
    // this build.
    if (!walked) {
        if (const auto* gap = std::get_if<topology::Junction::Gap>(&walked.error()))
            return std::unexpected(Refusal::Gap{vertex_entities_[gap->vertex], gap->distance, cap_});
        const auto& open = std::get<topology::Junction::Open>(walked.error());
        return std::unexpected(Refusal::OpenLoop{face.entity, loop.entity, vertex_entities_[open.vertex]});
    }
    auto met = junctions.meet(*walked, meter_);
    NORVE_TRY(unstopped());
    if (!met) {
        const topology::UseEdge& edge = met.error().edge;
        // A rebuilt seam has no entity in the file, so the face answers for it.
        const std::uint64_t entity = edge.get_read() ? edge_entities_[edge.get_read()->index] : face.entity;
        return std::unexpected(Refusal::Pcurve{entity, face.entity, met.error().error.message()});
    }
    if (seam && topology::seam_crosses(*walked, *seam, surface, precision_.check_samples,
                                       precision_.parametric_tolerance))
        return std::unexpected(
            unsupported(vertex_loop->entity, "a VERTEX_LOOP whose seam to its face's bound crosses it"));
    return std::move(*walked);
}

std::expected<topology::Band, Refusal> SolidBuild::band_of(FaceRead& read) {
    topology::Band answer =
        topology::band(junctions(read), edges_, model_, read.loops, precision_.default_tolerance,
                       precision_.angular_tolerance, rebuilt_, precision_.check_samples, meter_);
    // A stop inside the band only sets its candidates aside: read it here, before the answer.
    NORVE_TRY(unstopped());
    return answer;
}

// Acts on the answer: a refusal is passed on, a split or an apex is carried out, and with any
// other answer the loops stand as they are.
std::expected<void, Refusal> SolidBuild::band_seam(const topology::FileFace& face, FaceRead& read) {
    const topology::Band answer = NORVE_TRY(band_of(read));
    if (const auto* refused = std::get_if<topology::Band::Refused>(&answer.value))
        return std::unexpected(unsupported(face.entity, refused->text));
    if (const auto* split = std::get_if<topology::Band::Split>(&answer.value))
        return band_split(face, read, split->edge, split->t, split->point);
    if (const auto* apex = std::get_if<topology::Band::Apex>(&answer.value))
        return apex_seam(face, read, apex->loop, apex->singular);
    return {};
}

std::expected<void, Refusal> SolidBuild::band_split(const topology::FileFace& face, FaceRead& read,
                                                    std::size_t e, double t, platform::Vec3 point) {
    // split_of_ does not grow with edges_ here, so a piece made by an earlier split can lie past
    // its end; it is refused just as an edge already split is.
    if (e >= split_of_.size() || split_of_[e] != kUnsplit)
        return std::unexpected(unsupported(face.entity, "a band whose seam would split an edge a second time"));
    // A split at or past either end would leave a piece of no length, or a reversed one.
    if (!(edges_[e].range.lo < t && t < edges_[e].range.hi))
        return std::unexpected(unsupported(face.entity, "a band's seam at its edge's end"));

    const std::size_t vertex = points_.size();
    points_.push_back(point);
    vertex_entities_.push_back(edge_entities_[e]);
    // The edge keeps its range until every face is read; the piece starts at the new vertex.
    topology::Edge piece = edges_[e];
    // An edge over [0, 10] split at 4 gives a piece over [4, 10] that keeps the old end vertex.
    piece.range.lo = t;
    piece.start = vertex;
    edges_.push_back(std::move(piece));
    edge_entities_.push_back(edge_entities_[e]);
    const topology::Split split{e, t, vertex, edges_.size() - 1};
    // Only this face's loops are brought up to date here. splits_ keeps the record, and split_of_
    // leads from the edge to its place there.
    for (std::vector<Use>& loop : read.loops) split.apply(loop);
    split_of_[e] = splits_.size();
    splits_.push_back(split);

    // The new vertex should now let the band finish. Any answer but Done is refused, so splitting
    // cannot go on round after round.
    const topology::Band again = NORVE_TRY(band_of(read));
    if (const auto* refused = std::get_if<topology::Band::Refused>(&again.value))
        return std::unexpected(unsupported(face.entity, refused->text));
    if (!std::holds_alternative<topology::Band::Done>(again.value))
        return std::unexpected(unsupported(face.entity, "a band whose split edge still leaves no seam"));
    return {};
}

// Closes a face of one wrapping loop with a seam to a singular point the bounds do not mention. It
// follows the vertex loop's path in edge_loop, but adds the apex as a vertex of its own, charged
// to the face.
std::expected<void, Refusal> SolidBuild::apex_seam(const topology::FileFace& face, FaceRead& read, std::size_t k,
                                                   const geom::Singularity& apex) {
    if (k >= read.loops.size()) throw InternalFault("a band names a loop its face does not have");
    const std::size_t vertex = points_.size();
    points_.push_back(apex.point);
    vertex_entities_.push_back(face.entity);
    // Loop k is moved out here and put back only after every check has passed, so nothing in
    // between may read it from the face.
    std::vector<Use> uses = std::move(read.loops[k]);
    auto made = topology::seam_to(model_, *read.surface, apex.point, vertex, uses, precision_.default_tolerance,
                                  precision_.angular_tolerance, points_, meter_);
    NORVE_TRY(unstopped());
    if (!made) return std::unexpected(unsupported(face.entity, std::move(made.error())));
    const std::size_t seam = made->join(uses, rebuilt_);

    const topology::Junctions junctions = this->junctions(read);
    auto walked = junctions.walk(std::move(uses), rebuilt_);
    if (!walked)
        return std::unexpected(unsupported(face.entity, "a face of one wrapping loop whose seam to its apex jumps"));
    auto met = junctions.meet(*walked, meter_);
    NORVE_TRY(unstopped());
    if (!met)
        return std::unexpected(
            unsupported(face.entity, "a face of one wrapping loop whose seam to its apex does not meet it"));
    // Meeting at its ends does not show that the seam keeps clear of the loop in between, and a
    // bound that crosses itself encloses no proper face.
    if (topology::seam_crosses(*walked, seam, *read.surface, precision_.check_samples,
                               precision_.parametric_tolerance))
        return std::unexpected(
            unsupported(face.entity, "a face of one wrapping loop whose seam to its apex crosses it"));
    read.loops[k] = std::move(*walked);
    return {};
}

}  // namespace norve::io::step::reader::geometry
