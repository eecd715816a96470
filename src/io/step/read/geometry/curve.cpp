// io/step/read/geometry/curve.cpp
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

#include "io/step/read/geometry/geometry.h"
#include "io/step/read/geometry/spline.h"
#include "platform/number_text.h"
#include "platform/try.h"

namespace norve::io::step::reader::geometry {

using part21::Instance;
using part21::Record;
using platform::Vec3;

namespace {

// Reads curve entities into ReadCurve values. The walk goes down through trimmed and surface
// curves to the curve beneath, builds that as a spline or a simple curve, then comes back over the
// trims it met, turning the sense and noting a point inside the trimmed part. Input that is
// missing, nested too deep or degenerate comes back as a Refusal that names an entity of the file.
bool is_spline_curve(const Instance& instance) {
    for (const std::string_view name :
         {"B_SPLINE_CURVE", "B_SPLINE_CURVE_WITH_KNOTS", "UNIFORM_CURVE", "QUASI_UNIFORM_CURVE", "BEZIER_CURVE"})
        if (instance.record(name) != nullptr) return true;
    return false;
}

// Curves that stand for their 3D curve, parameter 2.
bool is_surface_curve(std::string_view name) {
    return name == "SURFACE_CURVE" || name == "SEAM_CURVE" || name == "INTERSECTION_CURVE" ||
           name == "BOUNDED_SURFACE_CURVE";
}

// Starts a curve with no inside point and not reversed; curve_at changes both when a trim calls
// for it.
ReadCurve of_curve(geom::Curve curve, std::uint64_t id) { return ReadCurve{std::nullopt, std::move(curve), id, false}; }

// A trimmed curve met on the way down, applied to its basis on the way back.
struct Trim {
    Args args;
    // The curve that the trim's own parameters are measured on, which need not be the one where
    // the walk ends.
    std::uint64_t basis;
};

}  // namespace

// The depth is tested before the lookup, so references that run in a circle end in a refusal once
// the limit is reached. A missing instance is charged to its referrer, as it has no record of its
// own to point at.
std::expected<const Instance*, Refusal> Geometry::instance_at(std::uint64_t referrer, std::uint64_t id,
                                                              std::uint8_t depth) const {
    if (depth >= kNestingLimit) return std::unexpected(malformed(id, "geometry nested too deep to follow"));
    const Instance* instance = entities_->instances().find(id);
    if (instance == nullptr) return std::unexpected(malformed(referrer, undefined(id)));
    return instance;
}

std::expected<ReadCurve, Refusal> Geometry::curve_at(std::uint64_t referrer, std::uint64_t id, std::uint8_t depth) const {
    // Trimmed and surface curves are followed in a loop, never by recursion; the trims wait here,
    // outermost first.
    std::vector<Trim> trims;
    const Instance* instance = nullptr;
    // Each pass goes one reference down, with referrer following id so that a refusal names the
    // right parent. For a trimmed curve #30 over a surface curve #20 over a circle #10, trims
    // holds #30 with basis #20, and the loop ends with id 10.
    for (;; ++depth) {
        instance = NORVE_TRY(instance_at(referrer, id, depth));
        // A spline may be a complex instance of several partial records, so it has to leave the
        // loop before the check that lets only simple instances through.
        if (is_spline_curve(*instance)) break;
        const auto* simple = instance->get_if<Instance::Simple>();
        if (simple == nullptr) return std::unexpected(refused(id, *instance));
        const Record& record = simple->record;
        if (record.name != "TRIMMED_CURVE" && !is_surface_curve(record.name)) break;
        const Args args(record, id);
        const std::uint64_t next = NORVE_TRY(args.reference(1));
        if (record.name == "TRIMMED_CURVE") trims.push_back({args, next});
        referrer = id;
        id = next;
    }
    // Whatever is not a spline here is a simple instance, since the loop refused the complex ones,
    // so the front record is the whole of it.
    ReadCurve curve = NORVE_TRY(is_spline_curve(*instance) ? spline_curve(*instance, id)
                                                           : simple_curve(instance->records().front(), id));
    // The innermost trim is applied first. Sense flips add up, so two trims against their bases
    // cancel out, while the inside point is replaced by each outer trim that gives both
    // parameters.
    for (auto trim = trims.rbegin(); trim != trims.rend(); ++trim) {
        const std::string_view sense = NORVE_TRY(trim->args.enumeration(4));
        if (sense != "T") curve.reversed = !curve.reversed;
        const std::span<const part21::Param> trim_1 = NORVE_TRY(trim->args.list(2));
        const std::span<const part21::Param> trim_2 = NORVE_TRY(trim->args.list(3));
        const std::optional<double> t1 = trim_parameter(trim_1), t2 = trim_parameter(trim_2);
        // The result may be no point at all, and that too replaces the one from an inner trim: the
        // parameters of an outer trim over another trimmed curve are not followed further.
        if (t1 && t2) curve.inside = NORVE_TRY(inside(trim->args.entity(), trim->basis, sense == "T", *t1, *t2));
    }
    return curve;
}

// Picks the reader by entity name and takes the geometry from parameter 1 on. The id must be the
// record's own number, because refusals name it and the last line looks it up again.
std::expected<ReadCurve, Refusal> Geometry::simple_curve(const Record& record, std::uint64_t id) const {
    const Args args(record, id);
    const std::string_view name = record.name;
    const double length = units_.length;
    if (name == "LINE") {
        const Vec3 origin = NORVE_TRY(point(id, NORVE_TRY(args.reference(1))));
        const Vec3 direction = NORVE_TRY(vector(id, NORVE_TRY(args.reference(2))));
        return of_curve(geom::Line{origin, direction}, id);
    }
    if (name == "CIRCLE") {
        const math::Frame frame = NORVE_TRY(placement(id, NORVE_TRY(args.reference(1))));
        const double radius = NORVE_TRY(positive(args, 2, "a radius", length));
        return of_curve(geom::Circle{frame, radius}, id);
    }
    if (name == "ELLIPSE") {
        const math::Frame frame = NORVE_TRY(placement(id, NORVE_TRY(args.reference(1))));
        const double a = NORVE_TRY(positive(args, 2, "a semi-axis", length));
        const double b = NORVE_TRY(positive(args, 3, "a semi-axis", length));
        return of_curve(ellipse(frame, a, b), id);
    }
    if (name == "PARABOLA") {
        const math::Frame frame = NORVE_TRY(placement(id, NORVE_TRY(args.reference(1))));
        const double f = NORVE_TRY(args.real(2)) * length;
        // Checked after scaling, so 0, infinity and NaN are refused here while a negative length
        // goes on to be turned.
        if (!(std::isfinite(f) && f != 0.0))
            return std::unexpected(degenerate(id, "a focal distance of " + platform::plain(f)));
        // A negative focal distance opens the other way: the same curve, turned, with |f|.
        if (f < 0.0) return ReadCurve{std::nullopt, Parabola{turned(frame), -f}, id, false};
        return ReadCurve{std::nullopt, Parabola{frame, f}, id, false};
    }
    if (name == "HYPERBOLA") {
        const math::Frame frame = NORVE_TRY(placement(id, NORVE_TRY(args.reference(1))));
        const double a = NORVE_TRY(positive(args, 2, "a semi-axis", length));
        const double b = NORVE_TRY(positive(args, 3, "a semi-imaginary axis", length));
        return ReadCurve{std::nullopt, Hyperbola{frame, a, b}, id, false};
    }
    if (name == "POLYLINE") return polyline(args);
    // The lookup finds its instance, because curve_at reached this record through the same number.
    return std::unexpected(refused(id, *entities_->instances().find(id)));
}

// Builds a spline of degree 1 through the points, with parameter i at point i of those kept.
std::expected<ReadCurve, Refusal> Geometry::polyline(const Args& args) const {
    const std::uint64_t id = args.entity();
    const std::vector<std::uint64_t> refs = NORVE_TRY(args.references(1));
    std::vector<Vec3> points;
    points.reserve(refs.size());
    for (const std::uint64_t ref : refs) {
        const Vec3 p = NORVE_TRY(point(id, ref));
        // Equal neighbours would make a segment of no length. Only neighbours are compared, so a
        // closed polyline keeps its last point although it equals the first.
        if (points.empty() || !(p == points.back())) points.push_back(p);
    }
    // Counted after the repeats are dropped, because knots and weights must match the points kept,
    // and before points is moved away.
    const std::size_t m = points.size();
    if (m < 2) return std::unexpected(degenerate(id, "a polyline of fewer than two points"));
    std::vector<double> knots;
    knots.reserve(m + 2);
    // Degree 1 needs m + 2 knots, with the first and the last doubled: four points give 0, 0, 1,
    // 2, 3, 3.
    knots.push_back(0.0);
    for (std::size_t i = 0; i < m; ++i) knots.push_back(static_cast<double>(i));
    knots.push_back(static_cast<double>(m - 1));
    auto nurbs = geom::nurbs::NurbsCurve::make(1, std::move(knots), std::move(points), std::vector<double>(m, 1.0));
    if (!nurbs) return std::unexpected(degenerate(id, nurbs.error().message()));
    return of_curve(std::move(*nurbs), id);
}

std::expected<ReadCurve, Refusal> Geometry::spline_curve(const Instance& instance, std::uint64_t id) const {
    const Spline spline = NORVE_TRY(Spline::of(id, instance, 1));
    const std::vector<std::uint64_t> refs = NORVE_TRY(spline.record.references(spline.first + 1));
    std::vector<Vec3> points;
    points.reserve(refs.size());
    for (const std::uint64_t ref : refs) points.push_back(NORVE_TRY(point(id, ref)));
    const std::size_t p = spline.degrees[0];
    std::vector<double> knots = NORVE_TRY(spline.knots(0, p, points.size()));
    std::optional<std::vector<double>> weights = NORVE_TRY(Spline::weights(spline.rational, id));
    // A spline without weights is the rational one with every weight 1, so both kinds go through
    // the same constructor.
    if (!weights) weights.emplace(points.size(), 1.0);
    auto nurbs = geom::nurbs::NurbsCurve::make(p, std::move(knots), std::move(points), std::move(*weights));
    if (!nurbs) return std::unexpected(degenerate(id, nurbs.error().message()));
    return of_curve(std::move(*nurbs), id);
}

// Finds the middle of the trimmed part, following the parameters of the file's basis curve. Only a
// simple LINE, CIRCLE or ELLIPSE yields a point; another basis yields none, which is not a
// refusal.
std::expected<std::optional<Vec3>, Refusal> Geometry::inside(std::uint64_t referrer, std::uint64_t basis, bool sense,
                                                             double t1, double t2) const {
    const Instance* instance = entities_->instances().find(basis);
    if (instance == nullptr) return std::unexpected(malformed(referrer, undefined(basis)));
    const auto* simple = instance->get_if<Instance::Simple>();
    if (simple == nullptr) return std::nullopt;
    const Args args(simple->record, basis);
    const std::string_view name = simple->record.name;
    const double length = units_.length;
    Vec3 out;
    if (name == "LINE") {
        const Vec3 origin = NORVE_TRY(point(basis, NORVE_TRY(args.reference(1))));
        // The VECTOR is read again here because a line's parameter counts multiples of it,
        // magnitude included, and vector() drops the magnitude. With t1 = 2, t2 = 6, magnitude 3
        // and a length unit of 1, the middle lies 4 · 3 = 12 along u.
        const Args vec = NORVE_TRY(entities_->record(basis, NORVE_TRY(args.reference(2)), "VECTOR"));
        const Vec3 orientation = NORVE_TRY(direction(vec.entity(), NORVE_TRY(vec.reference(1))));
        const double magnitude = NORVE_TRY(vec.real(2));
        const Vec3 u = NORVE_TRY(unit(vec.entity(), orientation, "a vector"));
        out = origin + ((t1 + t2) / 2.0) * (magnitude * length) * u;
    } else if (name == "CIRCLE" || name == "ELLIPSE") {
        const math::Frame frame = NORVE_TRY(placement(basis, NORVE_TRY(args.reference(1))));
        const double r1 = NORVE_TRY(args.real(2)) * length;
        const double r2 = name == "ELLIPSE" ? NORVE_TRY(args.real(3)) * length : r1;
        const double a1 = t1 * units_.angle, a2 = t2 * units_.angle;
        // Against the sense, the part runs back from t1 to t2, which is the same arc as the one
        // running forward from t2 to t1.
        const double s = sense ? a1 : a2, e = sense ? a2 : a1;
        constexpr double kTurn = 2.0 * std::numbers::pi;
        // The remainder keeps the sign of e − s, so a negative one needs a turn added. In degrees,
        // from 350 to 10 gives −340 + 360 = 20 and a middle at 360; a plain average would give
        // 180, on the other side.
        double span = std::fmod(e - s, kTurn);
        if (span < 0.0) span += kTurn;
        const double w = s + span / 2.0;
        out = frame.origin() + r1 * std::cos(w) * frame.x() + r2 * std::sin(w) * frame.y();
    } else {
        return std::nullopt;
    }
    // Parameters and radii come unchecked from the file; their middle must still be a point.
    if (!out.is_finite())
        return std::unexpected(malformed(referrer, "a trimmed part whose middle lies at " + geom::point_text(out) +
                                                       ", past the range of doubles"));
    return out;
}

// The magnitude is left out, since it changes a line's parameters but not the points it passes
// through.
std::expected<Vec3, Refusal> Geometry::vector(std::uint64_t referrer, std::uint64_t id) const {
    const Args args = NORVE_TRY(entities_->record(referrer, id, "VECTOR"));
    const Vec3 orientation = NORVE_TRY(direction(id, NORVE_TRY(args.reference(1))));
    return unit(id, orientation, "a vector");
}

std::expected<double, Refusal> Geometry::positive(const Args& args, std::size_t parameter, std::string_view what,
                                                  double factor) const {
    // The product is tested rather than the file's number, since scaling can overflow to infinity
    // or sink to 0. NaN fails the first comparison and is refused as well.
    const double value = factor * NORVE_TRY(args.real(parameter));
    if (value > 0.0 && std::isfinite(value)) return value;
    return std::unexpected(degenerate(args.entity(), std::string(what) + " of " + platform::plain(value)));
}

}  // namespace norve::io::step::reader::geometry
