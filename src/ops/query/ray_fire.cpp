// ops/query/ray_fire.cpp
#include "ops/query/ray_fire.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "check/classify/face_tree.h"
#include "geom/intersect/curve_surface.h"
#include "geom/intersect/curves/intersect_curves.h"
#include "geom/region/chord_memo.h"
#include "geom/surface.h"
#include "ops/degenerate.h"
#include "ops/geometry_error.h"
#include "ops/query/face_frame.h"
#include "platform/fault.h"
#include "platform/ieee.h"
#include "platform/try.h"
#include "topo/derived.h"
#include "topo/held.h"
#include "topo/walk.h"

namespace norve::ops::query {
namespace {

using platform::Vec3;

// The entity's place in the merge order: kind (vertex, edge, face), index, generation.
bool entity_less(const topo::Shape& a, const topo::Shape& b) { return a.id < b.id; }

bool by_t_then_entity(const RayHit& a, const RayHit& b) {
    if (platform::total_less(a.t, b.t)) return true;
    if (platform::total_less(b.t, a.t)) return false;
    return entity_less(a.entity, b.entity);
}

bool on_boundary_entity(const topo::Shape& entity) {
    const topo::EntityKind kind = entity.id.kind();
    return kind == topo::EntityKind::Vertex || kind == topo::EntityKind::Edge;
}

// The least `t` among the candidates, NaN values skipped (NaN when every one is).
double least_t(const std::vector<Candidate>& candidates) {
    double least = NAN;
    for (const Candidate& c : candidates)
        if (!std::isnan(c.hit.t) && (std::isnan(least) || c.hit.t < least)) least = c.hit.t;
    return least;
}

// The merge tolerance: the largest face tolerance, NaN values skipped, 0 without faces.
std::expected<double, OpError> merge_tolerance(const topo::Model& model, const FaceUses& uses) {
    double tau = 0.0;
    for (const auto& [id, orientation] : uses) {
        const topo::record::Face* face = NORVE_TRY(model.face(id));
        tau = platform::larger(tau, face->tolerance);
    }
    return tau;
}

// A face's domain at the model's parametric tolerance, or why it could not be built.
using BuiltDomain = std::expected<check::FaceDomain, topo::NotFound>;

// A face's domain, made when a ray first reaches the face, whichever thread asks first; its side
// index is made when a hit is first placed in it (`FaceDomain::index`, once as well).
class KeptDomain {
public:
    const BuiltDomain& of(const topo::Model& model, topo::FaceId face) const {
        std::call_once(once_, [&] {
            domain_.emplace(check::FaceDomain::of(model, face, model.precision().parametric_tolerance));
        });
        return *domain_;
    }

private:
    mutable std::once_flag once_;
    mutable std::optional<BuiltDomain> domain_;
};

// A face of the body: the box that placed it in the tree (its outline's, or one holding it, found
// without chording), and its domain, kept with the body's other reads.
struct BodyFace {
    std::optional<math::Aabb> placed;
    bool enclosing = false;  // `placed` holds the outline's box rather than being it
    const KeptDomain* domain = nullptr;

    const BuiltDomain& built(const topo::Model& model, topo::FaceId face) const { return domain->of(model, face); }
};

// The body's faces, ascending. A face whose box can be bounded without chording its loops is
// placed by that bound and outlined only when a ray reaches it (a plate's faces hold every hole's
// circle, chorded into thousands of sides, and most rays reach few of them); with `eager`, every
// face is outlined and placed by its outline's box in a tree, which is the order the rays keep.
// One ray tests every placed box itself: that costs less than building a tree it would search once.
struct BodyFaces {
    std::vector<std::pair<topo::FaceId, BodyFace>> faces;
    std::optional<check::FaceTree> tree;  // the eager walk's

    BodyFace& at(topo::FaceId id) {
        const auto found = std::lower_bound(faces.begin(), faces.end(), id,
                                            [](const auto& entry, topo::FaceId key) { return entry.first < key; });
        if (found == faces.end() || found->first != id) throw InternalFault("a face the ray reached is not the body's");
        return found->second;
    }
};

// What a ray fire reads of a body whatever the ray: its face uses, the merge tolerance, each
// face's enclosing box (none where it cannot be found without chording) and the domains of the
// faces rays have reached, in the uses' order. The model keeps it until it is next written
// (topo/derived.h), so that ray after ray at a body that has not changed reads them once: the
// boxes of a plate's faces read every hole's curves, and were most of a ray's time.
struct BodyRead {
    FaceUses uses;
    double tau = 0.0;
    std::vector<std::optional<math::Aabb>> enclosing;
    std::unique_ptr<KeptDomain[]> domains;
};

std::expected<std::shared_ptr<const BodyRead>, OpError> body_read(const topo::Model& model, topo::Body body) {
    // The uses' orientations follow the body's: each orientation is kept apart.
    const auto orientation = static_cast<std::uint64_t>(body.orientation == topo::Orientation::Reversed);
    return model.derived().kept<BodyRead>(body.id, orientation, [&]() -> std::expected<BodyRead, OpError> {
        FaceUses uses = NORVE_TRY(face_uses(model, body));
        const double tau = NORVE_TRY(merge_tolerance(model, uses));
        const double tolerance = model.precision().parametric_tolerance;
        std::vector<std::optional<math::Aabb>> enclosing;
        enclosing.reserve(uses.size());
        for (const auto& [face, use] : uses)
            enclosing.push_back(check::FaceOutline::enclosing_bounds(model, face, tolerance));
        auto domains = std::make_unique<KeptDomain[]>(uses.size());
        return BodyRead{std::move(uses), tau, std::move(enclosing), std::move(domains)};
    });
}

// The faces are the body's face uses: the same faces as its closure's, since every shell and face
// of the uses resolved when the merge tolerance was read.
BodyFaces body_faces(const topo::Model& model, const BodyRead& read, bool eager) {
    BodyFaces out;
    out.faces.reserve(read.uses.size());
    std::size_t at = 0;
    for (const auto& [face, orientation] : read.uses) {
        BodyFace& made = out.faces.emplace_back(face, BodyFace{}).second;
        made.domain = &read.domains[at];
        if (!eager) made.placed = read.enclosing[at];
        ++at;
        made.enclosing = made.placed.has_value();
        if (!made.enclosing) {
            const BuiltDomain& built = made.built(model, face);
            made.placed = built ? built->bounds() : std::nullopt;
        }
    }
    if (eager) {
        std::vector<std::pair<topo::FaceId, std::optional<math::Aabb>>> boxes;
        boxes.reserve(out.faces.size());
        for (const auto& [face, made] : out.faces) boxes.emplace_back(face, made.placed);
        out.tree = check::FaceTree::of_boxes(boxes);
    }
    return out;
}

using Entry = std::pair<double, topo::FaceId>;

// The faces the ray reaches in the order of the tree of outline boxes (`FaceTree::entries`), from
// boxes placing some faces by larger ones. A larger box is entered no later, so an entry is
// given once every face placed no later than it has its outline's entry: the order is the same.
// Should a face's outline not lie in the box that placed it, or have no box, the walk cannot
// keep that order and says so: the caller walks the eager tree instead.
class Entries {
public:
    Entries(const topo::Model& model, BodyFaces& faces, Vec3 origin, Vec3 unit, double t_min)
        : model_(model), faces_(faces), origin_(origin), unit_(unit), t_min_(t_min) {
        if (faces.tree) {
            placed_ = faces.tree->entries(origin, unit, t_min, platform::kInf);
            unboxed_ = faces.tree->unboxed().size();
        } else {
            place();
        }
    }

    // The next entry, none after the last; false when the order cannot be kept.
    std::expected<std::optional<Entry>, bool> next() {
        // The unplaced faces come first, in the order the tree gives them.
        if (at_ < placed_.size() && unboxed_ > at_) return placed_[at_++];
        // A face placed no later than the earliest pending entry may still come before it.
        while (at_ < placed_.size() &&
               (pending_.empty() || std::strong_order(placed_[at_].first, pending_.front().first) <= 0)) {
            const auto [t, id] = placed_[at_++];
            BodyFace& face = faces_.at(id);
            if (!face.enclosing) {
                push({t, id});
                continue;
            }
            const BuiltDomain& built = face.built(model_, id);
            if (!built || !built->bounds() || !within(*built->bounds(), *face.placed)) return std::unexpected(false);
            if (const auto entered = check::FaceTree::enters(*built->bounds(), origin_, unit_, t_min_, platform::kInf))
                push({*entered, id});
        }
        if (pending_.empty()) return std::nullopt;
        std::pop_heap(pending_.begin(), pending_.end(), after);
        const Entry entry = pending_.back();
        pending_.pop_back();
        return entry;
    }

private:
    // The entries `FaceTree::entries` gives over the placed boxes: the faces without a box first
    // (at t_min, ascending), then the boxes the ray enters by entry, ties by face.
    void place() {
        for (const auto& [id, face] : faces_.faces)
            if (!face.placed) placed_.emplace_back(t_min_, id);
        unboxed_ = placed_.size();
        if (std::isnan(t_min_)) return;
        for (const auto& [id, face] : faces_.faces)
            if (face.placed)
                if (const auto t = check::FaceTree::enters(*face.placed, origin_, unit_, t_min_, platform::kInf))
                    placed_.emplace_back(*t, id);
        std::sort(placed_.begin() + static_cast<std::ptrdiff_t>(unboxed_), placed_.end(),
                  check::FaceTree::entry_before);
    }

    static bool after(const Entry& a, const Entry& b) { return check::FaceTree::entry_before(b, a); }
    static bool within(const math::Aabb& inner, const math::Aabb& outer) {
        return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
               inner.max.x <= outer.max.x && inner.max.y <= outer.max.y && inner.max.z <= outer.max.z;
    }
    void push(Entry entry) {
        pending_.push_back(entry);
        std::push_heap(pending_.begin(), pending_.end(), after);
    }

    const topo::Model& model_;
    BodyFaces& faces_;
    Vec3 origin_, unit_;
    double t_min_;
    std::vector<Entry> placed_;
    std::size_t unboxed_ = 0;
    std::size_t at_ = 0;
    std::vector<Entry> pending_;  // a heap: the earliest entry at the front
};

// The candidates one face gives the ray: its hits at t ≥ −tolerance that its domain does not
// place outside, each on its boundary entity or the face.
std::expected<void, OpError> face_candidates(const topo::Model& model, topo::Face face, const BodyFace& built,
                                             const geom::Curve& ray, Vec3 origin, Vec3 direction,
                                             std::vector<Candidate>& out) {
    const topo::record::Face* record = NORVE_TRY(model.face(face.id));
    const topo::Held<geom::Surface> surface = NORVE_TRY(model.surface(record->surface));
    const BuiltDomain& found = built.built(model, face.id);
    if (!found) return std::unexpected(found.error());
    const check::FaceDomain& domain = *found;
    const double tolerance = record->tolerance;
    const double angular = model.precision().angular_tolerance;
    math::Meter unlimited;
    auto met = geom::intersect::intersect_curve_surface(ray, *surface, unlimited, tolerance, angular);
    if (!met) return std::unexpected(std::move(met.error()));
    const auto* hits = met->get_if<geom::CurveSurfaceIntersection::Hits>();
    if (!hits) {
        const bool through = NORVE_TRY(lies_in_face(model, *record, domain, ray, tolerance, angular, origin, direction));
        if (through) return std::unexpected(degenerate(face, QueryReason::RayInFace));
        return {};
    }
    for (const geom::CurveSurfaceHit& hit : hits->hits) {
        if (!(hit.t >= -tolerance)) continue;
        const check::DomainSide side = domain.side_by_polygons(hit.uv).side;
        if (side == check::DomainSide::Outside) continue;
        const std::optional<topo::Shape> on = NORVE_TRY(domain.boundary_entity(model, hit.point));
        if (!on && side == check::DomainSide::On && !domain.winds_around(hit.uv)) continue;
        std::optional<Vec3> normal = surface->normal(hit.uv.x, hit.uv.y);
        if (!normal) return std::unexpected(degenerate(face, QueryReason::Singular));
        if (face.orientation == topo::Orientation::Reversed) normal = -*normal;
        const Vec3 unit = *normal / normal->norm();
        const RayHit found{on ? *on : topo::Shape(face), std::max(hit.t, 0.0), hit.uv, hit.point, unit,
                           hit.kind == geom::MeetKind::Tangent};
        out.push_back({found, face.id});
    }
    return {};
}

}  // namespace

std::expected<bool, OpError> lies_in_face(const topo::Model& model, const topo::record::Face& face,
                                          const check::FaceDomain& domain, const geom::Curve& ray, double tolerance,
                                          double angular, Vec3 origin, Vec3 direction) {
    std::vector<topo::EdgeId> edges;
    for (const topo::record::Loop& loop : face.loops)
        for (const topo::record::Coedge& coedge : loop.coedges) edges.push_back(coedge.edge);
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    std::vector<double> stops{0.0};
    for (const topo::EdgeId id : edges) {
        const topo::record::Edge* edge = NORVE_TRY(model.edge(id));
        const topo::CurveId* curve_id = edge->geometry.curve();
        if (!curve_id) continue;
        const auto curve = NORVE_TRY(model.curve(*curve_id));
        math::Meter unlimited;
        auto met = geom::intersect::intersect_curves(ray, *curve, unlimited, tolerance, angular);
        if (!met) return std::unexpected(std::move(met.error()));
        const auto* hits = met->get_if<geom::CurveCurveIntersection::Hits>();
        if (!hits) return true;
        for (const geom::CurveCurveHit& hit : hits->hits)
            if (hit.ta > 0) stops.push_back(hit.ta);
    }
    std::stable_sort(stops.begin(), stops.end(), platform::total_less);

    std::vector<double> tests;
    for (std::size_t i = 1; i < stops.size(); ++i) tests.push_back((stops[i - 1] + stops[i]) / 2);
    if (stops.size() == 1) tests.push_back(0.0);
    for (const double m : tests) {
        auto foot = domain.surface().project(origin + m * direction);
        if (!foot) continue;
        if (domain.side_by_polygons(foot->uv).side != check::DomainSide::Outside) return true;
    }
    return false;
}

std::vector<RayHit> merge(std::vector<Candidate> candidates, double tau) {
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (by_t_then_entity(a.hit, b.hit)) return true;
        if (by_t_then_entity(b.hit, a.hit)) return false;
        return a.face < b.face;
    });
    std::vector<Candidate> merged;
    merged.reserve(candidates.size());
    for (const Candidate& c : candidates) {
        auto entry = merged.end();
        if (on_boundary_entity(c.hit.entity))
            entry = std::find_if(merged.begin(), merged.end(), [&](const Candidate& m) {
                return m.hit.entity.id == c.hit.entity.id && std::abs(m.hit.t - c.hit.t) <= tau;
            });
        if (entry == merged.end()) {
            merged.push_back(c);
            continue;
        }
        if (c.face < entry->face) {
            const topo::Shape kept = entry->hit.entity;
            *entry = c;
            entry->hit.entity = kept;
        }
    }
    std::vector<RayHit> hits;
    hits.reserve(merged.size());
    for (const Candidate& m : merged) hits.push_back(m.hit);
    std::stable_sort(hits.begin(), hits.end(), by_t_then_entity);
    return hits;
}

namespace {

// The direction divided by its length. One whose squared length overflows or underflows (loses
// its digits below the least normal double, or reaches 0) is first divided by its largest
// component, so that it gives the hits of any other length.
Vec3 unit_direction(Vec3 direction, double length_squared) {
    if (std::isnormal(length_squared)) return direction / std::sqrt(length_squared);
    const double largest =
        std::fmax(std::fabs(direction.x), std::fmax(std::fabs(direction.y), std::fabs(direction.z)));
    const Vec3 scaled = direction / largest;
    return scaled / std::sqrt(scaled.norm_squared());
}

// The hits of either walk: with `lazy`, the faces placed by their enclosing boxes (the tree of
// outline boxes when that cannot keep its order), else that tree alone.
std::expected<std::vector<RayHit>, OpError> fire(const topo::Model& model, topo::Body body, Vec3 origin,
                                                 Vec3 direction, bool all, bool lazy) {
    if (auto found = model.body(body.id); !found) return std::unexpected(found.error());
    if (!origin.is_finite())
        return std::unexpected(degenerate(body, InputReason{InputReason::NotFinite{"the ray's origin"}}));
    if (!direction.is_finite())
        return std::unexpected(degenerate(body, InputReason{InputReason::NotFinite{"the ray's direction"}}));
    if (direction.x == 0 && direction.y == 0 && direction.z == 0)
        return std::unexpected(degenerate(body, QueryReason::ZeroDirection));
    const double length_squared = direction.norm_squared();
    const Vec3 unit = unit_direction(direction, length_squared);
    const geom::Curve ray = geom::Line{origin, unit};

    const std::shared_ptr<const BodyRead> read = NORVE_TRY(body_read(model, body));
    const FaceUses& uses = read->uses;
    const double tau = read->tau;
    // The chorded circles of equal holes share their sample tables.
    const geom::region::ChordMemo::Scope memo;
    std::vector<Candidate> candidates;
    for (const bool eager : {!lazy, true}) {
        BodyFaces faces = body_faces(model, *read, eager);
        Entries entries(model, faces, origin, unit, -tau);
        candidates.clear();
        bool kept = true;
        while (true) {
            const auto entry = entries.next();
            if (!entry) {
                kept = false;
                break;
            }
            if (!*entry) break;
            const auto [enters, id] = **entry;
            if (!all && !candidates.empty() && least_t(candidates) + tau < enters) break;
            // The walk holds exactly the faces the body's shells use.
            const auto use = uses.find(id);
            if (use == uses.end()) throw InternalFault("a face of the body's face tree is used by none of its shells");
            const topo::Orientation orientation = use->second;
            NORVE_TRY(face_candidates(model, topo::Face{id, orientation}, faces.at(id), ray, origin, unit, candidates));
        }
        if (kept) break;
    }
    std::vector<RayHit> hits = merge(std::move(candidates), tau);
    if (!all && hits.size() > 1) hits.resize(1);
    return hits;
}

}  // namespace

std::expected<std::vector<RayHit>, OpError> ray_fire(const topo::Model& model, topo::Body body, Vec3 origin,
                                                     Vec3 direction, bool all) {
    auto hits = fire(model, body, origin, direction, all, true);
    if (!hits) {
        const topo::Shape shapes[] = {topo::Shape(body)};
        return std::unexpected(far_geometry(std::move(hits).error(), model, shapes));
    }
    return hits;
}

std::expected<std::vector<RayHit>, OpError> ray_fire_outlined(const topo::Model& model, topo::Body body, Vec3 origin,
                                                              Vec3 direction, bool all) {
    return fire(model, body, origin, direction, all, false);
}

}  // namespace norve::ops::query
