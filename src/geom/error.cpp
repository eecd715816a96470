/*
 * Turns the geometry layer's error values into English sentences and screens tolerances before
 * they are used. Enumerators map to short phrases, GeomKind::text() adds the noun that tells a
 * surface from a curve or pcurve, and GeomError::message() fits those phrases and the stored
 * numbers into one sentence per error variant. Nothing here keeps state, so each text depends on
 * its argument alone.
 */
#include "geom/error.h"

#include <cmath>

#include "platform/number_text.h"

namespace norve::geom {

// A moved-from error still holds the same variant alternative, but strings inside it, such as
// Degenerate's reason, are left unspecified, so assign to it before reading it again.
GeomError::GeomError(const GeomError&) = default;
GeomError::GeomError(GeomError&&) noexcept = default;
GeomError& GeomError::operator=(const GeomError&) = default;
GeomError& GeomError::operator=(GeomError&&) noexcept = default;
GeomError::~GeomError() = default;

using platform::plain;

// The returned view points at a string literal, so it stays valid for the whole run.
std::string_view text(SurfaceKind kind) {
    switch (kind) {
        case SurfaceKind::Plane: return "plane";
        case SurfaceKind::Cylinder: return "cylinder";
        case SurfaceKind::EllipticCylinder: return "elliptic cylinder";
        case SurfaceKind::Cone: return "cone";
        case SurfaceKind::Sphere: return "sphere";
        case SurfaceKind::Torus: return "torus";
        case SurfaceKind::Nurbs: return "NURBS";
    }
    // Reached only by a value outside the enumerators, which a cast can produce. The switch has no
    // default, so compilers that warn about unhandled enumerators can point here when a kind is
    // added.
    return "?";
}

std::string_view text(CurveKind kind) {
    switch (kind) {
        case CurveKind::Line: return "line";
        case CurveKind::Circle: return "circle";
        case CurveKind::Ellipse: return "ellipse";
        case CurveKind::Nurbs: return "NURBS";
    }
    return "?";
}

std::string_view text(Curve2Kind kind) {
    switch (kind) {
        case Curve2Kind::Line: return "line";
        case Curve2Kind::Circle: return "circle";
        case Curve2Kind::Ellipse: return "ellipse";
        case Curve2Kind::Nurbs: return "NURBS";
    }
    return "?";
}

// Inside this member the name text finds GeomKind::text first and hides the free functions, hence
// the geom:: qualifier. The view is copied into a std::string so that the noun can be appended.
std::string GeomKind::text() const {
    struct Text {
        std::string operator()(SurfaceKind k) const { return std::string(geom::text(k)) + " surface"; }
        std::string operator()(CurveKind k) const { return std::string(geom::text(k)) + " curve"; }
        std::string operator()(Curve2Kind k) const { return std::string(geom::text(k)) + " pcurve"; }
        std::string operator()(Point) const { return "point"; }
    };
    return std::visit(Text{}, value);
}

std::string_view text(AmbiguousLocus locus) {
    switch (locus) {
        case AmbiguousLocus::Axis: return "the axis";
        case AmbiguousLocus::Centre: return "the centre";
        case AmbiguousLocus::CentreCircle: return "the centre circle";
        case AmbiguousLocus::ApexPlane: return "the plane through the apex";
        case AmbiguousLocus::Evolute: return "the major axis inside the evolute";
        case AmbiguousLocus::MedialAxis: return "the surface's medial axis";
    }
    return "?";
}

// Each phrase is a clause without capital or full stop, because message() places it after "is
// degenerate: ".
std::string_view text(SectionFault fault) {
    switch (fault) {
        case SectionFault::TangentAlongCurve: return "the surfaces are tangent along a curve";
        case SectionFault::RulingOnOther: return "a ruling of one surface lies on the other";
        case SectionFault::ClusteredTurningPoints:
            return "three or more turning points within the tolerance of one another";
        case SectionFault::TubeCirclesOnOther:
            return "tube circles of the torus lie along the other surface with more of the section";
        case SectionFault::IndistinctTurningPoints:
            return "turning points of the section that cannot be told apart";
    }
    return "?";
}

std::string point_text(platform::Vec3 p) {
    return "{" + plain(p.x) + ", " + plain(p.y) + ", " + plain(p.z) + "}";
}

namespace {

std::string uv_text(platform::Vec2 p) { return "{" + plain(p.x) + ", " + plain(p.y) + "}"; }

// The point arrives already formatted, which lets 3D points and uv pairs share one wording: "{1,
// -2.5, 0}", a cylinder and Axis give "projection of {1, -2.5, 0} onto a cylinder surface is
// ambiguous: the point is on the axis".
std::string ambiguous_text(const std::string& point, const GeomKind& kind, AmbiguousLocus locus) {
    return "projection of " + point + " onto a " + kind.text() + " is ambiguous: the point is on " +
           std::string(text(locus));
}

}  // namespace

// std::visit needs an overload for every alternative, so a variant added to Value must get its
// sentence here before this compiles.
std::string GeomError::message() const {
    struct Text {
        std::string operator()(const Unsupported& e) const {
            return "no closed form for " + e.first.text() + " against " + e.second.text();
        }
        std::string operator()(const Degenerate& e) const {
            return "degenerate " + e.kind.text() + ": " + e.reason;
        }
        std::string operator()(const InvalidTolerance& e) const {
            return "tolerance " + e.tolerance.debug_text() + " is not finite and positive";
        }
        std::string operator()(const Ambiguous& e) const {
            return ambiguous_text(point_text(e.point), e.kind, e.locus);
        }
        std::string operator()(const AmbiguousUv& e) const {
            return ambiguous_text(uv_text(e.point), e.kind, e.locus);
        }
        std::string operator()(const NotOnSurface& e) const {
            return "the " + e.curve.text() + " at t = " + plain(e.t) + " is " + plain(e.distance) +
                   " from the " + e.surface.text() + ", outside the tolerance";
        }
        std::string operator()(const ThroughSingularity& e) const {
            return "the " + e.curve.text() + " runs through a singular point of the " + e.surface.text() +
                   " at t = " + plain(e.t) + ": split the range there";
        }
        std::string operator()(const DegenerateSection& e) const {
            return "the section of the " + e.first.text() + " and the " + e.second.text() +
                   " is degenerate: " + std::string(text(e.fault));
        }
        // A fit failure gets a prefix in front of its own message, while an interruption's message
        // passes through unchanged.
        std::string operator()(const Fit& e) const { return "fit: " + e.error.message(); }
        std::string operator()(const Interrupted& e) const { return e.record.message(); }
    };
    return std::visit(Text{}, value);
}

std::expected<void, GeomError> check_tolerance(const math::Tolerance& tolerance) {
    // The finite test is what stops positive infinity, which would pass x > 0.0; NaN fails both
    // tests.
    const auto usable = [](double x) { return std::isfinite(x) && x > 0.0; };
    if (usable(tolerance.linear) && usable(tolerance.angular)) return {};
    return std::unexpected(GeomError::InvalidTolerance{tolerance});
}

}  // namespace norve::geom
