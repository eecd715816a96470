// ops/blend/joins/miter.cpp
#include "ops/blend/joins/miter.h"

#include <cmath>
#include <set>
#include <variant>

#include "check/classify/domain/face_domain.h"
#include "geom/pcurve/pcurve.h"
#include "math/frame.h"
#include "math/periodic.h"
#include "ops/blend/section_between.h"
#include "platform/try.h"

namespace norve::ops::blend {

using platform::Vec3;
using topo::Shape;

namespace {

Shape forward_shape(topo::EntityId id) { return Shape{id, topo::Orientation::Forward}; }

// A stripe whose section holds no `Arc` is treated as a chamfer throughout; this test picks the
// section builder in `run`.
bool is_arc(const Stripe& s) { return std::holds_alternative<StripeSection::Arc>(s.section.value); }

// What the configuration check finds: the shared sides, the crossings and the third edge.
struct MiterRead {
    // `sides[r]` is the index of the shared face in stripe r's `faces`, and the same index picks
    // its contact line there. `sides[r] ^ 1` therefore gives the face across and the far contact.
    std::array<std::uint8_t, 2> sides{};
    // The trim point equals X1 unless the miter is trimmed; then it is whichever far crossing lies
    // farther from the vertex.
    Vec3 x0, x1, x2, t;  // X0, the two far crossings, the trim point
    // Distances along each stripe's `direction` from the origin of the contact line concerned:
    // suffix 0 on the shared face, suffix 1 at the third edge.
    double t_a0 = 0.0, t_b0 = 0.0, t_a1 = 0.0, t_b1 = 0.0;
    // In the parameter of the edge as stored, so it can be compared with the edge's range; it is
    // not a length when the stored direction is not a unit vector.
    double u = 0.0;  // T's parameter on the third edge
    topo::EdgeId third;
    bool third_from_vertex = false;  // the vertex is the third edge's start
    double third_tolerance = 0.0;
    double tol = 0.0;
    bool trimmed = false;
    // Index of the stripe whose far contact reaches the third edge farther from the vertex. It
    // means something only when `trimmed` is set.
    std::uint8_t wider = 0;
};

// The section curve with its ends and range.
struct MiterCurve {
    geom::Curve curve;
    Vec3 y;
    double t_y = 0.0;  // Y's parameter on the narrower blend's far contact (trimmed only)
    // Rising; for an ellipse the high end may exceed a full turn, so that the arc stays one
    // interval.
    std::array<double, 2> range{};
    // True when the low end of `range` is X0, false when it is Y.
    bool forward = false;
};

// Works in three stages: `read_miter` fills `read_` and the third-edge fields, one of the two
// curve builders turns them into a section, and `record` writes the result. The later stages are
// const and rely on the checks already made by the first. The stripes, context and meter are
// borrowed, so they must outlive the builder.
class MiterBuild {
public:
    MiterBuild(const BlendCtx& ctx, math::Meter& meter, const Stripe& a, const Stripe& b, topo::VertexId vertex)
        : ctx_(ctx), meter_(meter), s_{&a, &b}, vertex_(vertex) {}

    std::expected<Miter, OpError> run();

private:
    OpError refuse() const {
        return OpError::Degenerate{BlendReason::CornerNotCovered,
                                   {forward_shape(s_[0]->edge), forward_shape(s_[1]->edge), forward_shape(vertex_)}};
    }
    OpError leaves(topo::EntityId last) const {
        return OpError::Degenerate{BlendReason::LeavesFace,
                                   {forward_shape(s_[0]->edge), forward_shape(s_[1]->edge), forward_shape(last)}};
    }
    // The returned pointer looks into `curve`, so the argument must outlive its use; the callers
    // pass contact lines owned by the stripes.
    static std::expected<const geom::Line*, OpError> line_of(const geom::Curve& curve) {
        const auto* line = geom::get_if<geom::Line>(&curve);
        if (!line) return std::unexpected(OpError::not_found("a contact line"));
        return line;
    }
    // A crossing that must exist: parallel lines are refused.
    std::expected<LineCrossing, OpError> crossing(Vec3 p1, Vec3 d1, Vec3 p2, Vec3 d2, std::string_view what) const {
        // Two failures are kept apart: lines too far from each other come back as an error from
        // `cross_lines`, while parallel lines come back empty and become a refusal of the corner.
        // `read_.tol` is the distance limit, so it has to be set before the first call.
        const std::optional<LineCrossing> c =
            NORVE_TRY(cross_lines(p1, d1, p2, d2, what, ctx_.angular_tolerance, read_.tol));
        if (!c) return std::unexpected(refuse());
        return *c;
    }

    std::expected<void, OpError> read_miter();
    std::expected<void, OpError> read_third_edge();
    std::expected<void, OpError> trim_point();
    std::expected<MiterCurve, OpError> chamfer_curve() const;
    std::expected<MiterCurve, OpError> fillet_curve() const;
    std::expected<Miter, OpError> record(MiterCurve made) const;

    const BlendCtx& ctx_;
    math::Meter& meter_;
    std::array<const Stripe*, 2> s_;
    topo::VertexId vertex_;
    MiterRead read_;
    geom::Line third_line_;  // with a unit direction
    double third_scale_ = 1.0;  // the stored direction's length
    std::array<double, 2> third_range_{};
    topo::VertexId third_far_;
};

// The order of steps matters: the topology is settled before any geometry is read, the tolerance
// is set before the first crossing, and the third edge is loaded before the far contacts are
// crossed with it.
std::expected<void, OpError> MiterBuild::read_miter() {
    NORVE_TRY(meter_.tick());
    const Stripe &a = *s_[0], &b = *s_[1];
    if (a.on_cylinder || b.on_cylinder) return std::unexpected(refuse());
    int shared = 0;
    // Counts every matching pair of faces. `sides` keeps the last match, which is unambiguous only
    // because any count other than one is refused next.
    for (std::uint8_t i = 0; i < 2; ++i)
        for (std::uint8_t j = 0; j < 2; ++j)
            if (a.faces[i] == b.faces[j]) {
                ++shared;
                read_.sides = {i, j};
            }
    if (shared != 1) return std::unexpected(refuse());
    auto at = ctx_.view.edges_at.find(vertex_);
    if (at == ctx_.view.edges_at.end()) return std::unexpected(OpError::not_found("the corner vertex's edges"));
    std::vector<topo::EdgeId> others;
    for (topo::EdgeId e : at->second)
        if (e != a.edge && e != b.edge) others.push_back(e);
    // Exactly three edges with one left over also proves that both stripe edges end here: if one
    // of them were absent from the vertex, two others would remain.
    if (at->second.size() != 3 || others.size() != 1) return std::unexpected(refuse());
    read_.third = others[0];
    auto uses = ctx_.view.uses.find(read_.third);
    if (uses == ctx_.view.uses.end()) return std::unexpected(OpError::not_found("the corner edge's uses"));
    std::set<topo::FaceId> faces;
    for (const edit::UseAt& use : uses->second) faces.insert(use.face);
    const std::uint8_t sa = read_.sides[0], sb = read_.sides[1];
    // The third edge must separate exactly the two faces across. They are distinct, since a second
    // shared face was refused above, so an edge used by one face alone fails here.
    if (faces != std::set<topo::FaceId>{a.faces[sa ^ 1], b.faces[sb ^ 1]}) return std::unexpected(refuse());
    if (a.convex != b.convex) return std::unexpected(refuse());
    read_.tol = max_tolerance({a.tolerance, b.tolerance});
    const geom::Line* la = NORVE_TRY(line_of(a.contact_lines[sa]));
    const geom::Line* lb = NORVE_TRY(line_of(b.contact_lines[sb]));
    // The lines start at the contact origins but run along the stripes' directions, so the
    // resulting parameters are measured along `direction`, as `record` and the callers of `params`
    // need them.
    const LineCrossing x0 = NORVE_TRY(crossing(la->origin, a.direction, lb->origin, b.direction,
                                               "the contacts on the shared face through one point"));
    read_.x0 = x0.point;
    read_.t_a0 = x0.params[0];
    read_.t_b0 = x0.params[1];
    NORVE_TRY(read_third_edge());
    const geom::Line* fa = NORVE_TRY(line_of(a.contact_lines[sa ^ 1]));
    // The far contact lies on the face across, which is bounded by the third edge, so their
    // crossing is where this blend reaches that edge.
    const LineCrossing x1 = NORVE_TRY(crossing(fa->origin, a.direction, third_line_.origin, third_line_.direction,
                                               "the first blend's contact through the third edge"));
    const geom::Line* fb = NORVE_TRY(line_of(b.contact_lines[sb ^ 1]));
    const LineCrossing x2 = NORVE_TRY(crossing(fb->origin, b.direction, third_line_.origin, third_line_.direction,
                                               "the second blend's contact through the third edge"));
    read_.x1 = x1.point;
    read_.t_a1 = x1.params[0];
    read_.x2 = x2.point;
    read_.t_b1 = x2.params[0];
    // A stored line may carry any direction: the crossings ran along its unit direction.
    const std::array<double, 2> u{x1.params[1] / third_scale_, x2.params[1] / third_scale_};
    read_.u = u[0];
    read_.t = x1.point;
    // Crossings within tolerance count as one point, and X1 stands for both. Otherwise the blends
    // reach the edge at different places and one must be trimmed.
    if ((x1.point - x2.point).norm() > read_.tol) {
        // Fillets of equal angle are expected to reach the third edge together, so a gap between
        // them is reported as an error and not handled by trimming.
        if (is_arc(a) && std::abs(a.angle - b.angle) <= ctx_.angular_tolerance)
            return std::unexpected(OpError::not_found("the two contacts through one point of the third edge"));
        const Vec3 p = NORVE_TRY(ctx_.model.vertex(vertex_))->point;
        read_.trimmed = true;
        // If X1 is 2 from the vertex and X2 is 3, blend 1 is the wider and the edge is cut at X2.
        // On a tie, or when X1 is farther, the values already set for blend 0 stand.
        if ((x2.point - p).norm() > (x1.point - p).norm()) {
            read_.wider = 1;
            read_.t = x2.point;
            read_.u = u[1];
        }
    }
    NORVE_TRY(trim_point());
    // `fillet_curve` reads an `Arc` from both stripes with `std::get`, which throws on the wrong
    // alternative, so mixed kinds must stop here.
    if (is_arc(a) != is_arc(b)) return std::unexpected(OpError::not_found("one kind of blend in one call"));
    return {};
}

// Step 9: the third edge must be a resolved, non-degenerate straight line.
std::expected<void, OpError> MiterBuild::read_third_edge() {
    const topo::record::Edge* edge = NORVE_TRY(ctx_.model.edge(read_.third));
    // Must come before the curve is fetched, because the lookup dereferences the geometry's
    // optional curve.
    if (edge->geometry.is_degenerate()) return std::unexpected(refuse());
    // The held curve lives only until this function returns; the line is therefore copied into
    // `third_line_` and no pointer into it is kept.
    const topo::Held<geom::Curve> curve = NORVE_TRY(ctx_.model.curve(*edge->geometry.curve()));
    const auto* line = geom::get_if<geom::Line>(&*curve);
    if (!line) {
        const Stripe& a = *s_[0];
        return std::unexpected(OpError::Unsupported{forward_shape(read_.third), curve->geom_kind(),
                                                    forward_shape(a.faces[read_.sides[0] ^ 1]),
                                                    geom::GeomKind::surface(geom::SurfaceKind::Plane)});
    }
    // The length is kept beside the normalized line because `crossing` needs unit directions while
    // the edge's range refers to the stored one.
    third_scale_ = line->direction.norm();
    third_line_ = geom::Line{line->origin, line->direction / third_scale_};
    third_range_ = {edge->geometry.range().lo(), edge->geometry.range().hi()};
    read_.third_from_vertex = edge->start == vertex_;
    third_far_ = read_.third_from_vertex ? edge->end : edge->start;
    read_.third_tolerance = edge->tolerance;
    return {};
}

// Step 13: the trim point must lie inside the third edge, clear of its far vertex.
std::expected<void, OpError> MiterBuild::trim_point() {
    const double t0 = third_range_[0], t1 = third_range_[1];
    // The piece of the edge that will be cut away, measured from the miter vertex. With range 0 to
    // 10 and T at 3, it is 3 when the vertex is the start and 7 when it is the end.
    const double length = read_.third_from_vertex ? read_.u - t0 : t1 - read_.u;
    const topo::record::Vertex* far = NORVE_TRY(ctx_.model.vertex(third_far_));
    // The conditions are written as negated comparisons so that a NaN also fails. T must lie in
    // the range, past the miter vertex, and farther from the far vertex than that vertex's
    // tolerance.
    if (!(read_.u >= t0 && read_.u <= t1) || !(length > 0.0) || !((read_.t - far->point).norm() > far->tolerance))
        return std::unexpected(leaves(read_.third));
    return {};
}

// The chamfer's section: the segment from X0 to Y, Y on the wider chamfer's plane when trimmed.
std::expected<MiterCurve, OpError> MiterBuild::chamfer_curve() const {
    MiterCurve made;
    made.y = read_.t;
    // When trimmed, the narrower blend's far contact stops at the wider chamfer's plane before the
    // third edge, so Y is no longer T.
    if (read_.trimmed) {
        const Stripe &w = *s_[read_.wider], &n = *s_[read_.wider ^ 1];
        const geom::Line* c0 = NORVE_TRY(line_of(w.contact_lines[0]));
        const geom::Line* c1 = NORVE_TRY(line_of(w.contact_lines[1]));
        const geom::Line* far = NORVE_TRY(line_of(n.contact_lines[read_.sides[read_.wider ^ 1] ^ 1]));
        // The plane is spanned by the stripe's direction and the chord between its two contact
        // lines. The normal is not of unit length, which the next test allows for.
        const Vec3 normal = w.direction.cross(c1->origin - c0->origin);
        // Compares the sine of the angle between contact and plane with the tolerance. It also
        // catches a zero normal, since 0 <= 0 holds, and so protects the division below.
        if (std::abs(normal.dot(n.direction)) <= normal.norm() * ctx_.angular_tolerance)
            return std::unexpected(OpError::not_found("the narrower contact across the wider plane"));
        // Solves (far + t·d - c0)·normal = 0 for t. With normal (0, 0, 1), c0 at height 5, far at
        // height 1 and d rising 0.5 per unit, t = 4 / 0.5 = 8.
        made.t_y = (c0->origin - far->origin).dot(normal) / n.direction.dot(normal);
        made.y = far->origin + made.t_y * n.direction;
    }
    const Vec3 v = made.y - read_.x0;
    const double eps = ctx_.default_tolerance;
    // Rejects a vanishing segment before its length is used as a divisor.
    if (v.norm_squared() <= eps * eps) return std::unexpected(OpError::not_found("a segment of positive length"));
    made.curve = geom::Curve(geom::Line{read_.x0, v / v.norm()});
    // The direction is a unit vector, so the parameter is the distance from X0 and the range ends
    // at the segment's length.
    made.range = {0.0, v.norm()};
    made.forward = true;
    return made;
}

// The fillet's section: the arc of the miter plane's ellipse inside both blends, from X0 to Y.
std::expected<MiterCurve, OpError> MiterBuild::fillet_curve() const {
    const Stripe &a = *s_[0], &b = *s_[1];
    const auto& arc_a = std::get<StripeSection::Arc>(a.section.value);
    const auto& arc_b = std::get<StripeSection::Arc>(b.section.value);
    const double alpha = ctx_.angular_tolerance, eps = ctx_.default_tolerance, tol = read_.tol;
    const std::optional<LineCrossing> centre = NORVE_TRY(cross_lines(
        arc_a.centre, a.direction, arc_b.centre, b.direction, "the two axes through the ball's centre", alpha, tol));
    if (!centre) return std::unexpected(refuse());
    const Vec3 c = centre->point;
    // Gives the stripe's direction pointing into the vertex, whichever way the stripe itself is
    // oriented.
    const auto arriving = [&](const Stripe& s) { return s.vertices[1] == vertex_ ? s.direction : -s.direction; };
    // The difference of the two unit directions is normal to the plane that mirrors one into the
    // other. Directions (1, 0, 0) and (0, 1, 0) give n = (1, -1, 0)/√2. Two stripes arriving in
    // the same direction give zero, and no plane.
    const Vec3 m = arriving(a) - arriving(b);
    if (m.norm_squared() <= eps * eps) return std::unexpected(refuse());
    const Vec3 n = m / m.norm();
    const double c_a = std::abs(n.dot(a.direction)), c_b = std::abs(n.dot(b.direction));
    // `c_a` is the cosine between plane normal and axis and divides the radius below, so a plane
    // nearly parallel to the axis is rejected. At 45° it is 0.707 and the major radius is 1.414·r.
    if (c_a <= alpha || std::abs(c_a - c_b) > alpha)
        return std::unexpected(OpError::not_found("the miter plane at one angle to both axes"));
    const double r = arc_a.radius, rho = (read_.x0 - c).norm();
    // X0 must be one radius from the centre, because it supplies the direction of the ellipse's
    // minor axis.
    if (std::abs(rho - r) > tol)
        return std::unexpected(OpError::not_found("the ball touching the shared face where the contacts cross"));
    const Vec3 u = (read_.x0 - c) / rho;
    Vec3 w = n.cross(u);
    if (w.norm_squared() <= eps * eps) return std::unexpected(OpError::not_found("the miter's major axis"));
    w = w / w.norm();
    // Turns the major axis towards T's side of the centre; the sign of the cross product alone
    // does not fix it.
    if ((read_.t - c).dot(w) < 0.0) w = -w;
    const math::Frame frame = NORVE_TRY(math::Frame::make(c, w.cross(u), w));
    MiterCurve made;
    made.curve = geom::Curve(geom::Ellipse{frame, r / c_a, r});
    made.y = read_.t;
    if (read_.trimmed) {
        const Stripe& narrower = *s_[read_.wider ^ 1];
        const geom::Line* far = NORVE_TRY(line_of(narrower.contact_lines[read_.sides[read_.wider ^ 1] ^ 1]));
        if (std::abs(n.dot(narrower.direction)) <= alpha)
            return std::unexpected(OpError::not_found("the narrower contact across the miter plane"));
        // The same line-and-plane solution as for chamfers, here with the miter plane through `c`.
        made.t_y = (c - far->origin).dot(n) / narrower.direction.dot(n);
        made.y = far->origin + made.t_y * narrower.direction;
    }
    const geom::CurveProjection pa = NORVE_TRY(made.curve.project(read_.x0));
    const geom::CurveProjection pb = NORVE_TRY(made.curve.project(made.y));
    if (pa.distance > tol || pb.distance > tol)
        return std::unexpected(OpError::not_found("the miter's ends on its ellipse"));
    const double t_a = pa.t, t_b = pb.t;
    // Lifts Y's parameter by a turn when needed so that the arc rises from X0: t_a = 5 and t_b = 1
    // give t_b2 = 7.28.
    const double t_b2 = t_a > t_b ? t_b + math::kTwoPi : t_b;
    // Tests a point's angle about each stripe's axis in that stripe's frame. It must be strictly
    // between the two contacts, so points on a contact do not count.
    const auto inside = [&](double p) {
        const Vec3 at = made.curve.point(p);
        for (const Stripe* s : s_) {
            const Vec3 local = s->frame.to_local(at);
            const double phi = math::wrap_angle(std::atan2(local.y, local.x));
            if (!(phi > 0.0 && phi < s->angle)) return false;
        }
        return true;
    };
    // Two arcs join the ends. The middle of the rising one is `mid`, and the middle of the
    // complementary one lies half a turn further on, so testing these two points decides between
    // them.
    const double mid = (t_a + t_b2) / 2;
    double p = 0.0;
    if (inside(mid)) p = mid;
    else if (inside(mid + math::kPi)) p = mid + math::kPi;
    else return std::unexpected(OpError::not_found("a miter arc inside both blends"));
    const double p2 = t_a > p ? p + math::kTwoPi : p;
    if (t_b2 >= p2) {
        made.range = {t_a, t_b2};
        made.forward = true;
    } else {
        // The complementary arc rises from Y to X0 instead. With t_a = 1 and t_b = 2 it runs from
        // 2 to 1 + 2π = 7.28, and `forward` is false because its low end is Y.
        made.range = {t_b, t_b > t_a ? t_a + math::kTwoPi : t_a};
        made.forward = false;
    }
    if (!(made.range[1] >= made.range[0]))
        return std::unexpected(OpError::not_found("an end arc of positive length"));
    return made;
}

// The pcurves, the stopping parameters, the trim arc and the record.
std::expected<Miter, OpError> MiterBuild::record(MiterCurve made) const {
    Miter out;
    const double tol = read_.tol;
    const math::Tolerance tolerance{tol, ctx_.angular_tolerance};
    for (std::size_t i = 0; i < 2; ++i) {
        const Stripe& s = *s_[i];
        geom::Curve2 pcurve =
            NORVE_TRY(geom::pcurve_on(made.curve, made.range[0], made.range[1], s.surface, tolerance, meter_));
        // True when the low end of the range is on the side-0 contact. A forward curve starts at
        // X0, so it is true for shared side 0 and false for side 1; a reversed curve swaps the
        // two.
        out.senses[i] = (read_.sides[i] != 0) != made.forward;
        // The low end of the range is placed at band coordinate 0 on the side-0 contact or at
        // `span` on the side-1 contact.
        out.pcurves[i] = s.place(std::move(pcurve), made.range[0], out.senses[i] ? 0.0 : s.span);
    }
    const std::uint8_t sa = read_.sides[0], sb = read_.sides[1];
    out.params[0][sa] = read_.t_a0;
    out.params[0][sa ^ 1] = read_.t_a1;
    out.params[1][sb] = read_.t_b0;
    out.params[1][sb ^ 1] = read_.t_b1;
    // A point on the third edge has to cover that edge's tolerance as well as the blends'.
    const double end_tol = max_tolerance({tol, read_.third_tolerance});
    if (read_.trimmed) {
        const std::uint8_t narrower = read_.wider ^ 1;
        // Replaces the value from the third-edge crossing written above: the narrower blend's far
        // contact now ends at Y.
        out.params[narrower][read_.sides[narrower] ^ 1] = made.t_y;
        const TrimIds ids{read_.wider, s_[narrower]->faces[read_.sides[narrower] ^ 1], read_.third, vertex_};
        out.trim = NORVE_TRY(trim_arc(end_tol, ctx_, meter_, *s_[read_.wider], *s_[narrower], ids, made.y, read_.t));
    }
    // Moved only now, since the pcurves above are computed from it.
    out.curve = std::move(made.curve);
    out.start = read_.x0;
    out.end = made.y;
    out.edges = {s_[0]->edge, s_[1]->edge};
    out.sides = read_.sides;
    // The third edge is cut at T even when the miter ends at Y, because the trim arc carries the
    // boundary on to the edge.
    out.end_trim = Trim{read_.third, read_.u, read_.third_from_vertex};
    out.range = made.range;
    out.forward = made.forward;
    out.tolerance = out.start_tolerance = tol;
    // Untrimmed, the end lies on the third edge and needs the wider tolerance. Trimmed, it is Y,
    // away from that edge, and the wider tolerance has gone to T through `trim_arc`.
    out.end_tolerance = read_.trimmed ? tol : end_tol;
    return out;
}

std::expected<Miter, OpError> MiterBuild::run() {
    NORVE_TRY(read_miter());
    // Looking at stripe 0 is enough, because `read_miter` has rejected stripes of different kinds.
    MiterCurve made = is_arc(*s_[0]) ? NORVE_TRY(fillet_curve()) : NORVE_TRY(chamfer_curve());
    return record(std::move(made));
}

}  // namespace

std::expected<std::optional<LineCrossing>, OpError> cross_lines(Vec3 p1, Vec3 d1, Vec3 p2, Vec3 d2,
                                                                std::string_view what, double sine,
                                                                double distance) {
    const std::optional<std::array<double, 2>> t = lines_cross(p1, d1, p2, d2, sine);
    if (!t) return std::optional<LineCrossing>{};
    // The parameters give the closest point on each line. The reported point is midway between
    // them, so it can be off either line by half the gap: points at heights 0 and 0.002 meet at
    // 0.001.
    const Vec3 q1 = p1 + (*t)[0] * d1, q2 = p2 + (*t)[1] * d2;
    if ((q1 - q2).norm() > distance) return std::unexpected(OpError::not_found(what));
    return std::optional<LineCrossing>{LineCrossing{(q1 + q2) / 2.0, *t}};
}

// Cuts the wider blend's surface with the surface of the narrower blend's face across, keeps the
// piece from `y` to `t`, and describes it on both surfaces.
std::expected<TrimArc, OpError> trim_arc(double tolerance, const BlendCtx& ctx, math::Meter& meter,
                                         const Stripe& wider, const Stripe& narrower, const TrimIds& ids, Vec3 y,
                                         Vec3 t) {
    const auto refused = [&](BlendReason reason, topo::EntityId last) {
        return OpError::Degenerate{reason, {forward_shape(wider.edge), forward_shape(narrower.edge), forward_shape(last)}};
    };
    const std::optional<bool> convex = NORVE_TRY(ctx.view.convex(ctx.model, ids.third));
    // An edge without a definite convexity is refused like one that bends the other way from the
    // blends.
    if (!convex || *convex != wider.convex) return std::unexpected(refused(BlendReason::CornerNotCovered, ids.vertex));
    const topo::record::Face* face = NORVE_TRY(ctx.model.face(ids.face));
    const topo::Held<geom::Surface> surface = NORVE_TRY(ctx.model.surface(face->surface));
    // The arc lies on an existing face as well as on the blends, so that face's tolerance joins
    // in.
    const double tol_f = max_tolerance({wider.tolerance, narrower.tolerance, face->tolerance});
    // Captures local values by reference, so it may be used only during this call.
    const Refusal no_closed_form = [&] {
        return OpError(OpError::Unsupported{forward_shape(wider.edge), wider.surface.geom_kind(),
                                            forward_shape(ids.face), surface->geom_kind()});
    };
    const EndSection section = NORVE_TRY(
        section_between(wider, *surface, {y, t}, tol_f, ctx.angular_tolerance, meter, no_closed_form));
    const math::Tolerance within{tol_f, ctx.angular_tolerance};
    geom::Curve2 on_face =
        NORVE_TRY(geom::pcurve_on(section.curve, section.range[0], section.range[1], *surface, within, meter));
    // The arc becomes a boundary across this face, so it has to run inside the face's domain; it
    // is checked over its whole range before being recorded.
    const bool inside = NORVE_TRY(on_side_of_face(ctx.model, ids.face, on_face, check::DomainSide::Inside,
                                                  section.range[0], section.range[1], ctx.check_samples));
    if (!inside) return std::unexpected(refused(BlendReason::LeavesFace, ids.face));
    geom::Curve2 on_blend =
        NORVE_TRY(geom::pcurve_on(section.curve, section.range[0], section.range[1], wider.surface, within, meter));
    // The target is taken from the arc's own low end, which can be Y or T depending on the
    // section's direction, so a fixed band edge would not do here.
    const double target = NORVE_TRY(band_u(wider, section.curve.point(section.range[0])));
    on_blend = wider.place(std::move(on_blend), section.range[0], target);
    // The face's pcurve comes first and the blend's second; `Miter::arcs` relies on this by taking
    // index 1. T's tolerance is raised to the section's gap at its second end, so that the vertex
    // there still covers the curve.
    return TrimArc{section.curve,
                   {std::move(on_face), std::move(on_blend)},
                   ids.slot,
                   ids.vertex,
                   ids.face,
                   narrower.edge,
                   t,
                   max_tolerance({tolerance, section.gaps[1]}),
                   section.range,
                   tol_f,
                   section.forward};
}

// The returned arcs refer to pcurves inside this `Miter`, so they are valid only while it lives
// and is not changed.
std::vector<MiterArc> Miter::arcs(std::size_t slot) const {
    std::vector<MiterArc> out;
    out.reserve(2);
    const MiterArc own{senses.at(slot), pcurves.at(slot)};
    if (!trim || trim->slot != slot) {
        out.push_back(own);
        return out;
    }
    // Arcs are listed from the side-0 contact to the side-1 contact. The trim arc sits at the far
    // contact: with shared side 1 that is side 0, so it comes first and is walked from T to Y,
    // against its own sense. With shared side 0 it comes last, from Y to T, and keeps its sense.
    const bool side = sides.at(slot) != 0;
    const MiterArc cut{side != trim->sense, trim->pcurves[1]};
    if (side) out.push_back(cut);
    out.push_back(own);
    if (!side) out.push_back(cut);
    return out;
}

std::expected<Miter, OpError> miter(const BlendCtx& ctx, math::Meter& meter, const Stripe& a, const Stripe& b,
                                    topo::VertexId vertex) {
    return MiterBuild(ctx, meter, a, b, vertex).run();
}

}  // namespace norve::ops::blend
