// geom/error.h
#pragma once
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "geom/fit_error.h"
#include "math/control.h"
#include "math/tolerance.h"
#include "platform/variant_wrapper.h"
#include "platform/vec.h"

namespace norve::geom {

// Kind tags, one per variant of `Surface`, `Curve` and `Curve2`, in their order (a value's kind
// is its variant index).
enum class SurfaceKind : std::uint8_t { Plane, Cylinder, EllipticCylinder, Cone, Sphere, Torus, Nurbs };
enum class CurveKind : std::uint8_t { Line, Circle, Ellipse, Nurbs };
enum class Curve2Kind : std::uint8_t { Line, Circle, Ellipse, Nurbs };

// The display names: "plane" … "NURBS"; "line", "circle", "ellipse", "NURBS".
std::string_view text(SurfaceKind kind);
std::string_view text(CurveKind kind);
std::string_view text(Curve2Kind kind);

// What a geometry error names: a surface, curve or pcurve kind, or a point. The variant index is
// the tag.
struct GeomKind {
    struct Point {
        friend bool operator==(Point, Point) = default;
    };
    using Value = std::variant<SurfaceKind, CurveKind, Curve2Kind, Point>;
    Value value;

    static GeomKind surface(SurfaceKind kind) { return {kind}; }
    static GeomKind curve(CurveKind kind) { return {kind}; }
    static GeomKind pcurve(Curve2Kind kind) { return {kind}; }
    static GeomKind point() { return {Point{}}; }

    // "sphere surface", "NURBS curve", "line pcurve", "point".
    std::string text() const;

    friend bool operator==(const GeomKind&, const GeomKind&) = default;
};

// The set of points whose nearest point on a curve or surface is not unique.
enum class AmbiguousLocus : std::uint8_t { Axis, Centre, CentreCircle, ApexPlane, Evolute, MedialAxis };

// "the axis" … "the surface's medial axis".
std::string_view text(AmbiguousLocus locus);

// Why the section of two surfaces cannot be traced (raised by the section tracers).
enum class SectionFault : std::uint8_t {
    TangentAlongCurve,
    RulingOnOther,
    ClusteredTurningPoints,
    TubeCirclesOnOther,
    IndistinctTurningPoints,
};

std::string_view text(SectionFault fault);

// A point in the display form of messages: "{1, -2.5, 0}".
std::string point_text(platform::Vec3 p);

// The geometry layer's one error type. The variant order is the serial and exception order.
struct GeomError : platform::VariantWrapper<GeomError> {
    struct Unsupported {
        GeomKind first, second;
        friend bool operator==(const Unsupported&, const Unsupported&) = default;
    };
    struct Degenerate {
        GeomKind kind;
        std::string reason;
        friend bool operator==(const Degenerate&, const Degenerate&) = default;
    };
    struct InvalidTolerance {
        math::Tolerance tolerance;
        friend bool operator==(const InvalidTolerance&, const InvalidTolerance&) = default;
    };
    struct Ambiguous {
        platform::Vec3 point;
        GeomKind kind;
        AmbiguousLocus locus;
        friend bool operator==(const Ambiguous&, const Ambiguous&) = default;
    };
    struct AmbiguousUv {
        platform::Vec2 point;
        GeomKind kind;
        AmbiguousLocus locus;
        friend bool operator==(const AmbiguousUv&, const AmbiguousUv&) = default;
    };
    struct NotOnSurface {
        GeomKind curve;
        double t = 0.0;
        double distance = 0.0;
        GeomKind surface;
        friend bool operator==(const NotOnSurface&, const NotOnSurface&) = default;
    };
    struct ThroughSingularity {
        GeomKind curve;
        GeomKind surface;
        double t = 0.0;
        friend bool operator==(const ThroughSingularity&, const ThroughSingularity&) = default;
    };
    struct DegenerateSection {
        GeomKind first, second;
        SectionFault fault;
        friend bool operator==(const DegenerateSection&, const DegenerateSection&) = default;
    };
    struct Fit {
        nurbs::FitError error;
        friend bool operator==(const Fit&, const Fit&) = default;
    };
    struct Interrupted {
        math::Interrupted record;
        friend bool operator==(const Interrupted&, const Interrupted&) = default;
    };

    using Value = std::variant<Unsupported, Degenerate, InvalidTolerance, Ambiguous, AmbiguousUv,
                               NotOnSurface, ThroughSingularity, DegenerateSection, Fit, Interrupted>;
    Value value;

    // Each variant converts, so a function returning std::expected<T, GeomError> can return
    // std::unexpected(GeomError::Degenerate{...}) directly.
    GeomError(Unsupported v) : value(std::move(v)) {}          // NOLINT
    GeomError(Degenerate v) : value(std::move(v)) {}           // NOLINT
    GeomError(InvalidTolerance v) : value(std::move(v)) {}     // NOLINT
    GeomError(Ambiguous v) : value(std::move(v)) {}            // NOLINT
    GeomError(AmbiguousUv v) : value(std::move(v)) {}          // NOLINT
    GeomError(NotOnSurface v) : value(std::move(v)) {}         // NOLINT
    GeomError(ThroughSingularity v) : value(std::move(v)) {}   // NOLINT
    GeomError(DegenerateSection v) : value(std::move(v)) {}    // NOLINT
    GeomError(Fit v) : value(std::move(v)) {}                  // NOLINT
    GeomError(Interrupted v) : value(std::move(v)) {}          // NOLINT
    // The lower layers' errors rise through these: a meter stop, a failed fit.
    GeomError(math::Interrupted record) : value(Interrupted{record}) {}    // NOLINT
    GeomError(nurbs::FitError error) : value(Fit{std::move(error)}) {}     // NOLINT

    // Out of line, so the variant's copy, move and destruction are compiled once, not in every
    // source that passes the error on.
    GeomError(const GeomError&);
    GeomError(GeomError&&) noexcept;
    GeomError& operator=(const GeomError&);
    GeomError& operator=(GeomError&&) noexcept;
    ~GeomError();

    const Value& variant() const { return value; }

    // The fixed English sentence with the values it names.
    std::string message() const;

    friend bool operator==(const GeomError&, const GeomError&) = default;
};

// Refuses a tolerance whose linear or angular part is not finite and greater than zero with
// `InvalidTolerance` carrying it as given (positive subnormals pass): the first check of every
// distance query.
std::expected<void, GeomError> check_tolerance(const math::Tolerance& tolerance);

}  // namespace norve::geom
