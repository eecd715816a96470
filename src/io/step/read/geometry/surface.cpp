// io/step/read/geometry/surface.cpp
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

#include "geom/nurbs/surface.h"
#include "io/step/read/geometry/geometry.h"
#include "io/step/read/geometry/spline.h"
#include "platform/number_text.h"
#include "platform/try.h"

namespace norve::io::step::reader::geometry {

using part21::Instance;
using part21::Param;
using part21::Record;
using platform::Vec3;

namespace {

// Reads a STEP surface instance into a ReadSurface: a kernel surface, or a swept curve still to be
// built, with a flag for a normal facing the other way. surface_at peels off rectangular trims,
// then sends the basis to spline_surface or simple_surface, which hands the swept kinds to
// revolution and extrusion. The first failure ends the read as a Refusal. closed_within stands
// apart: it takes a surface already built and joins the edges of a NURBS surface that almost meet.
bool is_spline_surface(const Instance& instance) {
    for (const std::string_view name : {"B_SPLINE_SURFACE", "B_SPLINE_SURFACE_WITH_KNOTS", "UNIFORM_SURFACE",
                                        "QUASI_UNIFORM_SURFACE", "BEZIER_SURFACE"})
        if (instance.record(name) != nullptr) return true;
    return false;
}

ReadSurface finished(geom::Surface surface, std::uint64_t id) {
    return ReadSurface{ReadSurface::Finished{std::move(surface)}, id, false};
}

}  // namespace

std::expected<ReadSurface, Refusal> Geometry::surface_at(std::uint64_t referrer, std::uint64_t id,
                                                         std::uint8_t depth) const {
    // Trimmed surfaces are followed in a loop, never by recursion; they wait here, outermost
    // first, for their senses to be read once the basis is.
    std::vector<Args> trims;
    const Instance* instance = nullptr;
    // Each pass steps from a trim to its basis, so after the loop `id` and `instance` are the
    // basis's, and the result and later refusals carry that id, not the outermost trim's.
    for (;; ++depth) {
        instance = NORVE_TRY(instance_at(referrer, id, depth));
        if (is_spline_surface(*instance)) break;
        const auto* simple = instance->get_if<Instance::Simple>();
        if (simple == nullptr) return std::unexpected(refused(id, *instance));
        if (simple->record.name != "RECTANGULAR_TRIMMED_SURFACE") break;
        const Args args(simple->record, id);
        const std::uint64_t basis = NORVE_TRY(args.reference(1));
        trims.push_back(args);
        referrer = id;
        id = basis;
    }
    ReadSurface surface = NORVE_TRY(is_spline_surface(*instance) ? spline_surface(*instance, id)
                                                                 : simple_surface(instance->records().front(), id, depth));
    // A trim turns the normal only when its two senses differ, since reversing both u and v leaves
    // their cross product as it was: T and F flips, F and F does not. Two nested trims that each
    // flip cancel out.
    for (auto trim = trims.rbegin(); trim != trims.rend(); ++trim) {
        const bool u = NORVE_TRY(trim->enumeration(6)) == "T";
        const bool v = NORVE_TRY(trim->enumeration(7)) == "T";
        if (u != v) surface.flipped = !surface.flipped;
    }
    return surface;
}

std::expected<ReadSurface, Refusal> Geometry::simple_surface(const Record& record, std::uint64_t id,
                                                             std::uint8_t depth) const {
    const Args args(record, id);
    const std::string_view name = record.name;
    const double length = units_.length;
    const auto frame = [&]() -> std::expected<math::Frame, Refusal> {
        return placement(id, NORVE_TRY(args.reference(1)));
    };
    if (name == "PLANE") return finished(geom::Plane{NORVE_TRY(frame())}, id);
    if (name == "CYLINDRICAL_SURFACE") {
        const math::Frame f = NORVE_TRY(frame());
        return finished(geom::Cylinder{f, NORVE_TRY(positive(args, 2, "a radius", length))}, id);
    }
    if (name == "SPHERICAL_SURFACE") {
        const math::Frame f = NORVE_TRY(frame());
        return finished(geom::Sphere{f, NORVE_TRY(positive(args, 2, "a radius", length))}, id);
    }
    if (name == "CONICAL_SURFACE") {
        const math::Frame f = NORVE_TRY(frame());
        // Read with plain real instead of positive, as a cone may have radius zero. Both checks
        // below negate the accepted range, so that NaN is refused too.
        const double radius = NORVE_TRY(args.real(2)) * length;
        const double half_angle = NORVE_TRY(args.real(3)) * units_.angle;
        // A radius of zero puts the apex at the placement's origin.
        if (!(radius == 0.0 || (radius > 0.0 && std::isfinite(radius))))
            return std::unexpected(degenerate(id, "a radius of " + platform::plain(radius)));
        // Both ends are excluded: at 0 the cone would be a cylinder and at π/2 a plane. The test
        // comes after the unit factor, so 45 in a file of degrees arrives as about 0.785.
        if (!(half_angle > 0.0 && half_angle < std::numbers::pi / 2))
            return std::unexpected(degenerate(id, "a semi-angle of " + platform::plain(half_angle) + " rad"));
        return finished(geom::Cone{f, radius, half_angle}, id);
    }
    if (name == "TOROIDAL_SURFACE") {
        const math::Frame f = NORVE_TRY(frame());
        const double major = NORVE_TRY(positive(args, 2, "a major radius", length));
        const double minor = NORVE_TRY(positive(args, 3, "a minor radius", length));
        // Equality is refused as well: with both radii 5 the tube touches the axis.
        if (minor >= major) return std::unexpected(Refusal::SelfIntersectingTorus{id, major, minor});
        return finished(geom::Torus{f, major, minor}, id);
    }
    if (name == "SURFACE_OF_REVOLUTION") {
        const ReadCurve curve = NORVE_TRY(curve_at(id, NORVE_TRY(args.reference(1)), depth + 1));
        const Args axis = NORVE_TRY(entities_->record(id, NORVE_TRY(args.reference(2)), "AXIS1_PLACEMENT"));
        const Vec3 origin = NORVE_TRY(point(axis.entity(), NORVE_TRY(axis.reference(1))));
        const std::optional<std::uint64_t> along = NORVE_TRY(axis.optional_reference(2));
        // An axis left out defaults to z. That default is not read from the file, so it is turned
        // here by the units' placement, where there is one; a given direction goes through
        // direction() instead.
        Vec3 a{0, 0, 1};
        if (along) a = NORVE_TRY(direction(axis.entity(), *along));
        else if (units_.placement) a = units_.placement->apply_vec(a);
        return revolution(id, curve, origin, NORVE_TRY(unit(axis.entity(), a, "an axis")));
    }
    if (name == "SURFACE_OF_LINEAR_EXTRUSION") {
        const ReadCurve curve = NORVE_TRY(curve_at(id, NORVE_TRY(args.reference(1)), depth + 1));
        return extrusion(id, curve, NORVE_TRY(vector(id, NORVE_TRY(args.reference(2)))));
    }
    return std::unexpected(refused(id, *entities_->instances().find(id)));
}

std::expected<ReadSurface, Refusal> Geometry::spline_surface(const Instance& instance, std::uint64_t id) const {
    const Spline spline = NORVE_TRY(Spline::of(id, instance, 2));
    // The net follows the two degrees, so it is at position 3 of a simple instance, where `first`
    // is 1, and at position 2 of a complex one's base part, where it is 0.
    const std::span<const Param> net = NORVE_TRY(spline.record.list(spline.first + 2));
    // Rows run along u, their elements along v; points are stored row after row. The shape is
    // checked first, so the reservation counts only what the file holds.
    const std::size_t rows = net.size();
    std::size_t columns = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        const auto* row = net[i].get_if<Param::List>();
        if (row == nullptr) return std::unexpected(malformed(id, "a control net that is not a list of rows"));
        if (i == 0) columns = row->items.size();
        else if (row->items.size() != columns)
            return std::unexpected(malformed(id, "a control net whose rows differ in length"));
    }
    std::vector<Vec3> points;
    points.reserve(rows * columns);
    for (const Param& row : net) {
        // The list pointer needs no test: the loop above has returned for a row that is not a
        // list.
        for (const Param& element : row.get_if<Param::List>()->items) {
            const auto* ref = element.get_if<Param::Reference>();
            if (ref == nullptr) return std::unexpected(malformed(id, "a control net of something but points"));
            points.push_back(NORVE_TRY(point(id, ref->number)));
        }
    }
    // Rows count the control points along u, columns those along v: four rows of degree 3 in u
    // need 4 + 3 + 1 = 8 knots.
    std::vector<double> u_knots = NORVE_TRY(spline.knots(0, spline.degrees[0], rows));
    std::vector<double> v_knots = NORVE_TRY(spline.knots(1, spline.degrees[1], columns));
    std::optional<std::vector<double>> weights = NORVE_TRY(Spline::weights(spline.rational, id));
    // Without a rational record each point gets weight 1. The sizes have to be compared before
    // `points` is moved into make.
    if (!weights) weights.emplace(points.size(), 1.0);
    else if (weights->size() != points.size()) return std::unexpected(malformed(id, "weights that do not match the net"));
    auto nurbs = geom::nurbs::NurbsSurface::make({spline.degrees[0], spline.degrees[1]},
                                                 {std::move(u_knots), std::move(v_knots)}, std::move(points),
                                                 std::move(*weights));
    if (!nurbs) return std::unexpected(degenerate(id, nurbs.error().message()));
    return finished(std::move(*nurbs), id);
}

// Closes a NURBS surface in each direction where its first and last rows of control points lie
// within `tolerance`, by copying the first over the last. The surface comes back as given when it
// is of another kind, when no direction qualifies or when the rebuilt one fails.
geom::Surface closed_within(geom::Surface surface, double tolerance) {
    const auto* nurbs = std::get_if<geom::nurbs::NurbsSurface>(&surface);
    if (nurbs == nullptr) return surface;
    const std::array<std::size_t, 2> count{nurbs->count(0), nurbs->count(1)};
    std::vector<Vec3> points = nurbs->control_points();
    const std::vector<double>& weights = nurbs->weights();
    // The index of the point at place `row` along direction d and `c` along the other. With counts
    // 3 and 4, at(0, 2, 1) is 2·4 + 1 = 9 and at(1, 3, 2) is 2·4 + 3 = 11.
    const auto at = [&](std::size_t d, std::size_t row, std::size_t c) {
        return d == 0 ? row * count[1] + c : c * count[1] + row;
    };
    bool moved = false;
    for (std::size_t d = 0; d < 2; ++d) {
        const std::size_t p = nurbs->degree(d), n = count[d];
        const std::vector<double>& k = nurbs->knots(d);
        if (nurbs->closure()[d] || n < 2) continue;
        // Only with p + 1 equal knots at each end does the surface's edge follow the outermost
        // control points, so that moving them closes it. For p = 2 and n = 4 there are 7 knots,
        // and k[0..2] and k[4..6] must each be equal.
        const bool clamped = std::all_of(k.begin(), k.begin() + static_cast<std::ptrdiff_t>(p) + 1,
                                         [&](double x) { return x == k[p]; }) &&
                             std::all_of(k.begin() + static_cast<std::ptrdiff_t>(n), k.end(),
                                         [&](double x) { return x == k[n]; });
        if (!clamped) continue;
        // Weights must match exactly because only the points are moved. A NaN distance fails the
        // comparison and leaves the direction open.
        bool meets = true;
        for (std::size_t c = 0; meets && c < count[1 - d]; ++c)
            meets = (points[at(d, 0, c)] - points[at(d, n - 1, c)]).norm() <= tolerance &&
                    weights[at(d, 0, c)] == weights[at(d, n - 1, c)];
        if (!meets) continue;
        // The second direction starts from the points as the first left them, so all four corners
        // end up equal when both are closed.
        for (std::size_t c = 0; c < count[1 - d]; ++c) points[at(d, n - 1, c)] = points[at(d, 0, c)];
        moved = true;
    }
    if (!moved) return surface;
    auto closed = geom::nurbs::NurbsSurface::make({nurbs->degree(0), nurbs->degree(1)},
                                                  {nurbs->knots(0), nurbs->knots(1)}, std::move(points), weights);
    if (!closed) return surface;
    return geom::Surface(std::move(*closed));
}

}  // namespace norve::io::step::reader::geometry
