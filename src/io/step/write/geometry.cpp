// io/step/write/geometry.cpp
// The geometry entities of the STEP writer: points, directions, placements, surfaces, the 3D
// curves of edges, pcurves and B-spline data.
#include <array>
#include <type_traits>
#include <variant>
#include <vector>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/region/discretise.h"
#include "geom/surface.h"
#include "io/step/value.h"
#include "io/step/write/writer.h"
#include "platform/boxed.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::io::step {

namespace {

// Exactly 1 compares as not rational; anything else, NaN included, as rational.
bool rational(std::span<const double> weights) {
    // An empty span has no weight other than 1, so it counts as not rational and the shorter
    // entity form is used.
    for (const double w : weights)
        if (!(w == 1.0)) return true;
    return false;
}

}  // namespace

// Run-length encodes a full knot vector into STEP's two parallel lists: 0, 0, 0, 1, 2, 2, 2 gives
// multiplicities (3,1,3) and the distinct knots 0, 1, 2.
std::expected<KnotLists, StepError> knot_lists(std::span<const double> knots, topo::AnyId id) {
    std::vector<double> distinct;
    std::vector<std::size_t> counts;
    for (const double k : knots) {
        // Only neighbours are compared, and exactly, so equal knots must stand together to be
        // merged, and knots that differ in the last bit stay separate. A NaN equals nothing, so it
        // stays in the list and is refused by reals below.
        if (!distinct.empty() && k == distinct.back()) {
            ++counts.back();
        } else {
            distinct.push_back(k);
            counts.push_back(1);
        }
    }
    std::string multiplicities = "(";
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (i > 0) multiplicities += ',';
        multiplicities += std::to_string(counts[i]);
    }
    multiplicities += ')';
    std::string text = NORVE_TRY(reals(distinct, id));
    return KnotLists{std::move(multiplicities), std::move(text)};
}

// Builds the text only; the control points must already have entity numbers. Without rational
// weights one simple entity is enough, while a rational curve needs a complex instance that joins
// several partial entities.
std::expected<std::string, StepError> bspline_curve_text(std::size_t degree, std::span<const std::size_t> points,
                                                         std::span<const double> knots,
                                                         std::span<const double> weights, topo::AnyId id) {
    const std::string control = "(" + refs(points) + ")";
    const KnotLists k = NORVE_TRY(knot_lists(knots, id));
    const std::string p = std::to_string(degree);
    if (!rational(weights))
        return "B_SPLINE_CURVE_WITH_KNOTS(''," + p + "," + control + ",.UNSPECIFIED.,.F.,.F.," + k.multiplicities +
               "," + k.knots + ",.UNSPECIFIED.)";
    const std::string w = NORVE_TRY(reals(weights, id));
    // The partial entities of a complex instance stand in alphabetical order, as the exchange
    // format demands, with the underscore sorting after letters. An added part must go in its
    // sorted place.
    return "( BOUNDED_CURVE() B_SPLINE_CURVE(" + p + "," + control + ",.UNSPECIFIED.,.F.,.F.) B_SPLINE_CURVE_WITH_KNOTS(" +
           k.multiplicities + "," + k.knots + ",.UNSPECIFIED.) CURVE() GEOMETRIC_REPRESENTATION_ITEM() " +
           "RATIONAL_B_SPLINE_CURVE(" + w + ") REPRESENTATION_ITEM('') )";
}

// The coordinates are formatted before push runs, so a value that is not finite fails without
// adding a point. The same holds for the other point and direction methods.
std::expected<std::size_t, StepError> Writer::point_3d(platform::Vec3 point, topo::AnyId id) {
    const std::array<double, 3> xyz{point.x, point.y, point.z};
    return push("CARTESIAN_POINT(''," + NORVE_TRY(reals(xyz, id)) + ")");
}

std::expected<std::size_t, StepError> Writer::point_2d(double u, double v, topo::AnyId id) {
    const std::array<double, 2> uv{u, v};
    return push("CARTESIAN_POINT(''," + NORVE_TRY(reals(uv, id)) + ")");
}

std::expected<std::size_t, StepError> Writer::direction_3d(platform::Vec3 vector, topo::AnyId id) {
    const std::array<double, 3> xyz{vector.x, vector.y, vector.z};
    return push("DIRECTION(''," + NORVE_TRY(reals(xyz, id)) + ")");
}

std::expected<std::size_t, StepError> Writer::direction_2d(platform::Vec2 vector, topo::AnyId id) {
    const std::array<double, 2> uv{vector.x, vector.y};
    return push("DIRECTION(''," + NORVE_TRY(reals(uv, id)) + ")");
}

// Writes the origin, z and x of the frame. The y axis is not written: a reader derives it as z ×
// x, so the frame must be right-handed to come back the same.
std::expected<std::size_t, StepError> Writer::placement_3d(const math::Frame& frame, topo::AnyId id) {
    // The number is taken before the children are written, so the placement precedes its point and
    // directions in numbering; set fills in the text once their numbers are known.
    const std::size_t a = reserve();
    const std::size_t location = NORVE_TRY(point_3d(frame.origin(), id));
    const std::size_t axis = NORVE_TRY(direction_3d(frame.z(), id));
    const std::size_t ref_direction = NORVE_TRY(direction_3d(frame.x(), id));
    set(a, "AXIS2_PLACEMENT_3D(''," + ref(location) + "," + ref(axis) + "," + ref(ref_direction) + ")");
    return a;
}

// The 2D form carries only the x direction; a reader takes y as x turned a quarter
// counter-clockwise.
std::expected<std::size_t, StepError> Writer::placement_2d(const math::Frame2& frame, topo::AnyId id) {
    const std::size_t a = reserve();
    const std::size_t location = NORVE_TRY(point_2d(frame.origin().x, frame.origin().y, id));
    const std::size_t ref_direction = NORVE_TRY(direction_2d(frame.x(), id));
    set(a, "AXIS2_PLACEMENT_2D(''," + ref(location) + "," + ref(ref_direction) + ")");
    return a;
}

// Pushes the control points but not the curve itself: the returned text is for a number the caller
// has already reserved.
std::expected<std::string, StepError> Writer::nurbs_curve(const geom::nurbs::NurbsCurve& curve, topo::AnyId id) {
    std::vector<std::size_t> points;
    points.reserve(curve.control_points().size());
    for (const platform::Vec3& p : curve.control_points()) points.push_back(NORVE_TRY(point_3d(p, id)));
    return bspline_curve_text(curve.degree(), points, curve.knots(), curve.weights(), id);
}

namespace {

// The text of a B-spline surface whose control points are numbered `points` in storage order.
std::expected<std::string, StepError> bspline_surface_text(const geom::nurbs::NurbsSurface& s,
                                                           std::span<const std::size_t> points, topo::AnyId id) {
    const std::size_t nu = s.count(0), nv = s.count(1);
    std::string net = "(";
    for (std::size_t i = 0; i < nu; ++i) {
        if (i > 0) net += ',';
        // Control points are stored with the second direction running fastest, so point (i, j) is
        // at i × nv + j. With nu = 2 and nv = 3 the rows are points 0 to 2 and 3 to 5.
        net += "(" + refs(points.subspan(i * nv, nv)) + ")";
    }
    net += ')';
    const KnotLists u = NORVE_TRY(knot_lists(s.knots(0), id));
    const KnotLists v = NORVE_TRY(knot_lists(s.knots(1), id));
    const std::string values = std::to_string(s.degree(0)) + "," + std::to_string(s.degree(1)) + "," + net;
    // Both multiplicity lists come before both knot lists, as the entity's argument order
    // requires; the u and v lists are not kept in pairs.
    const std::string knots = u.multiplicities + "," + v.multiplicities + "," + u.knots + "," + v.knots;
    if (!rational(s.weights()))
        return "B_SPLINE_SURFACE_WITH_KNOTS(''," + values + ",.UNSPECIFIED.,.F.,.F.,.F.," + knots + ",.UNSPECIFIED.)";
    const std::span<const double> weights = s.weights();
    std::string rows;
    for (std::size_t i = 0; i < nu; ++i) {
        if (i > 0) rows += ',';
        // Weights are cut into rows exactly like the control net, so each weight lines up with its
        // point; this needs nu × nv weights.
        rows += NORVE_TRY(reals(weights.subspan(i * nv, nv), id));
    }
    // These parts are in alphabetical order too, which is why SURFACE() comes last, after
    // REPRESENTATION_ITEM.
    return "( BOUNDED_SURFACE() B_SPLINE_SURFACE(" + values +
           ",.UNSPECIFIED.,.F.,.F.,.F.) B_SPLINE_SURFACE_WITH_KNOTS(" + knots +
           ",.UNSPECIFIED.) GEOMETRIC_REPRESENTATION_ITEM() RATIONAL_B_SPLINE_SURFACE((" + rows +
           ")) REPRESENTATION_ITEM('') SURFACE() )";
}

}  // namespace

// Returns the entity number of a surface, writing it on the first request and answering later ones
// from surfaces_, so faces that share a surface refer to one entity. The surface's number is
// reserved before its points or placement are written.
std::expected<std::size_t, StepError> Writer::surface(topo::SurfaceId id) {
    if (const auto it = surfaces_.find(id); it != surfaces_.end()) return it->second;
    const geom::Surface& surface = *NORVE_TRY(model_->surface(id));
    const std::size_t s = reserve();
    const auto text = [&](const auto& g) -> std::expected<std::string, StepError> {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, geom::nurbs::NurbsSurface>) {
            std::vector<std::size_t> points;
            points.reserve(g.control_points().size());
            for (const platform::Vec3& p : g.control_points()) points.push_back(NORVE_TRY(point_3d(p, id)));
            return bspline_surface_text(g, points, id);
        } else {
            const std::string p = ref(NORVE_TRY(placement_3d(g.frame, id)));
            if constexpr (std::is_same_v<G, geom::Plane>) {
                return "PLANE(''," + p + ")";
            } else if constexpr (std::is_same_v<G, geom::Cylinder>) {
                return "CYLINDRICAL_SURFACE(''," + p + "," + NORVE_TRY(real(g.radius, id)) + ")";
            } else if constexpr (std::is_same_v<G, geom::Cone>) {
                // The half angle goes out as stored, with no conversion, so the plane angle unit
                // declared for the file must be the one the model uses.
                return "CONICAL_SURFACE(''," + p + "," + NORVE_TRY(real(g.radius, id)) + "," +
                       NORVE_TRY(real(g.half_angle, id)) + ")";
            } else if constexpr (std::is_same_v<G, geom::Sphere>) {
                return "SPHERICAL_SURFACE(''," + p + "," + NORVE_TRY(real(g.radius, id)) + ")";
            } else if constexpr (std::is_same_v<G, geom::Torus>) {
                return "TOROIDAL_SURFACE(''," + p + "," + NORVE_TRY(real(g.major_radius, id)) + "," +
                       NORVE_TRY(real(g.minor_radius, id)) + ")";
            } else if constexpr (std::is_same_v<G, geom::EllipticCylinder>) {
                // An elliptic cylinder is written as an ellipse swept along the frame's z. The
                // ellipse uses the placement already written, and the vector gets its own
                // DIRECTION. Its magnitude of 1 makes the sweep parameter a plain length.
                const std::size_t e = push("ELLIPSE(''," + p + "," + NORVE_TRY(real(g.major_radius, id)) + "," +
                                           NORVE_TRY(real(g.minor_radius, id)) + ")");
                const std::size_t d = NORVE_TRY(direction_3d(g.frame.z(), id));
                const std::size_t v = push("VECTOR(''," + ref(d) + ",1.)");
                return "SURFACE_OF_LINEAR_EXTRUSION(''," + ref(e) + "," + ref(v) + ")";
            } else {
                static_assert(sizeof(G) == 0, "every surface kind has a STEP form");  // false for every kind that reaches it
            }
        }
    };
    set(s, NORVE_TRY(platform::visit_unboxed(text, static_cast<const geom::Surface::variant&>(surface))));
    // The number is remembered only after the text was built and set, so a failed surface leaves
    // no entry that a later call could return.
    surfaces_.emplace(id, s);
    return s;
}

// Writes the 3D curve of one edge. The range matters only for a periodic NURBS curve, which is cut
// to the part the edge covers; other curves are written whole and shared through curves_.
std::expected<std::size_t, StepError> Writer::edge_curve(topo::CurveId id, const math::Interval& range) {
    // A failed lookup is not reported here: stored becomes null, the periodic case is skipped, and
    // the lookup further down returns the error unless the id is already in curves_.
    const auto found = model_->curve(id);
    const geom::Curve* stored = found ? &**found : nullptr;
    if (const auto* n = stored ? std::get_if<geom::nurbs::NurbsCurve>(stored) : nullptr; n && n->period()) {
        // If no segment comes back, control falls through and the whole curve is written and
        // shared like any other.
        if (auto piece = n->segment(range.lo(), range.hi())) {
            // A cut piece is not put in curves_, because another edge on the same curve may have a
            // different range and would then be given the wrong piece.
            const std::size_t c = reserve();
            set(c, NORVE_TRY(nurbs_curve(*piece, id)));
            return c;
        }
    }
    if (const auto it = curves_.find(id); it != curves_.end()) return it->second;
    const geom::Curve& curve = *NORVE_TRY(model_->curve(id));
    const std::size_t c = reserve();
    const auto text = [&](const auto& g) -> std::expected<std::string, StepError> {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, geom::Line>) {
            const std::size_t p = NORVE_TRY(point_3d(g.origin, id));
            const std::size_t d = NORVE_TRY(direction_3d(g.direction, id));
            // STEP takes a DIRECTION as ratios only, so the length of g.direction is not carried
            // over; the vector's magnitude is fixed at 1.
            const std::size_t v = push("VECTOR(''," + ref(d) + ",1.)");
            return "LINE(''," + ref(p) + "," + ref(v) + ")";
        } else if constexpr (std::is_same_v<G, geom::Circle>) {
            const std::size_t a = NORVE_TRY(placement_3d(g.frame, id));
            return "CIRCLE(''," + ref(a) + "," + NORVE_TRY(real(g.radius, id)) + ")";
        } else if constexpr (std::is_same_v<G, geom::Ellipse>) {
            const std::size_t a = NORVE_TRY(placement_3d(g.frame, id));
            return "ELLIPSE(''," + ref(a) + "," + NORVE_TRY(real(g.major_radius, id)) + "," +
                   NORVE_TRY(real(g.minor_radius, id)) + ")";
        } else {
            return nurbs_curve(g, id);
        }
    };
    set(c, NORVE_TRY(std::visit([&](const auto& g) { return text(platform::unbox(g)); },
                                 static_cast<const geom::Curve::variant&>(curve))));
    curves_.emplace(id, c);
    return c;
}

// Writes a 2D curve as a PCURVE on a surface, through a chain of three entities: the PCURVE, its
// DEFINITIONAL_REPRESENTATION and the 2D curve inside that.
std::expected<std::size_t, StepError> Writer::pcurve(topo::Curve2Id id, topo::SurfaceId surface_id) {
    // The surface is part of the key because a PCURVE names it: the same 2D curve used on two
    // surfaces needs two entities.
    const auto key = std::pair{id, surface_id};
    if (const auto it = pcurves_.find(key); it != pcurves_.end()) return it->second;
    const geom::Curve2& curve = *NORVE_TRY(model_->curve2(id));
    // This may write new entities, so it has to stay ahead of the three reservations below and not
    // between them.
    const std::size_t s = NORVE_TRY(surface(surface_id));
    const std::size_t p = reserve();
    // These two calls claim p + 1 and p + 2, whose results are not kept, so nothing may take a
    // number in between. With p = 40, #40 is the PCURVE, #41 the representation and #42 the 2D
    // curve.
    reserve();
    reserve();
    const auto text = [&](const auto& g) -> std::expected<std::string, StepError> {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, geom::Line2>) {
            const std::size_t q = NORVE_TRY(point_2d(g.origin.x, g.origin.y, id));
            const std::size_t d = NORVE_TRY(direction_2d(g.direction, id));
            const std::size_t v = push("VECTOR(''," + ref(d) + ",1.)");
            return "LINE(''," + ref(q) + "," + ref(v) + ")";
        } else if constexpr (std::is_same_v<G, geom::Circle2>) {
            const std::size_t a = NORVE_TRY(placement_2d(g.frame, id));
            return "CIRCLE(''," + ref(a) + "," + NORVE_TRY(real(g.radius, id)) + ")";
        } else if constexpr (std::is_same_v<G, geom::Ellipse2>) {
            const std::size_t a = NORVE_TRY(placement_2d(g.frame, id));
            return "ELLIPSE(''," + ref(a) + "," + NORVE_TRY(real(g.major_radius, id)) + "," +
                   NORVE_TRY(real(g.minor_radius, id)) + ")";
        } else {
            std::vector<std::size_t> points;
            points.reserve(g.control_points().size());
            for (const platform::Vec2& q : g.control_points()) points.push_back(NORVE_TRY(point_2d(q.x, q.y, id)));
            // The 3D text builder serves here as well, since it sees only entity numbers and never
            // the dimension of the points.
            return bspline_curve_text(g.degree(), points, g.knots(), g.weights(), id);
        }
    };
    set(p + 2, NORVE_TRY(std::visit([&](const auto& g) { return text(platform::unbox(g)); },
                                     static_cast<const geom::Curve2::variant&>(curve))));
    set(p + 1, "DEFINITIONAL_REPRESENTATION('',(" + ref(p + 2) + ")," + ref(kContext2d) + ")");
    set(p, "PCURVE(''," + ref(s) + "," + ref(p + 1) + ")");
    pcurves_.emplace(key, p);
    return p;
}

// Measures the loop in the parameter plane of its pcurves, not in space: each coedge that is kept
// gives one piece, in loop order, and the region code turns the pieces into an area.
std::expected<double, StepError> Writer::loop_area(const topo::record::Loop& loop) const {
    std::vector<geom::region::Piece> pieces;
    pieces.reserve(loop.coedges.size());
    // What the pieces borrow: room for every coedge up front, so no pcurve moves once pointed at.
    std::vector<geom::Curve2> curves;
    curves.reserve(loop.coedges.size());
    for (const topo::record::Coedge& c : loop.coedges) {
        const topo::record::Edge& edge = *NORVE_TRY(model_->edge(c.edge));
        // Degenerate edges add no piece, so a loop made only of them passes an empty list on.
        if (edge.geometry.is_degenerate()) continue;
        const geom::Curve2* curve = &curves.emplace_back(*NORVE_TRY(model_->curve2(c.pcurve)));
        const math::Interval& range = edge.geometry.range();
        // The bounds are passed as low then high even for a reversed coedge; the last field alone
        // carries the direction, so swapping the bounds as well would state it twice.
        pieces.push_back({curve, range.lo(), range.hi(), c.orientation == topo::Orientation::Reversed});
    }
    return geom::region::discretise(pieces, platform::kInf).area_about_first_point();
}

}  // namespace norve::io::step
