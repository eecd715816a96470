// geom/trace/pencil.h
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "geom/surface.h"
#include "geom/trace/trig2.h"
#include "math/frame.h"
#include "platform/vec.h"

namespace norve::geom::trace {

// The equation axx·x² + ayy·y² + azz·z² + 2(lx·x + ly·y + lz·z) + k = 0 of a quadric in its
// own frame: `diagonal` is (axx, ayy, azz), `linear` is (lx, ly, lz).
struct CanonicalQuadric {
    platform::Vec3 diagonal;
    platform::Vec3 linear;
    double k = 0.0;

    // The quadric of a cylinder, elliptic cylinder, cone or sphere; none for any other kind.
    static std::optional<CanonicalQuadric> of(const Surface& surface);
    // Every number replaced by its absolute value.
    CanonicalQuadric absolute() const;
    // The quadric's value and the magnitude of its terms at a local point.
    double value(platform::Vec3 p) const;
    double magnitude(platform::Vec3 p) const;

    friend bool operator==(const CanonicalQuadric&, const CanonicalQuadric&) = default;
};

// A one-parameter family of lines o(θ) + t·d(θ): o = o0 + o1·cos θ + o2·sin θ and
// d = d0 + d1·cos θ + d2·sin θ.
struct Rulings {
    platform::Vec3 o0, o1, o2, d0, d1, d2;

    // The rulings of a cylinder, elliptic cylinder or cone (a cone's run from its apex with unit
    // directions); none for any other kind.
    static std::optional<Rulings> of(const Surface& surface);
    // The same lines in a frame's local coordinates.
    Rulings in(const math::Frame& frame) const;
    Rulings absolute() const;
    platform::Vec3 origin(double theta) const;
    platform::Vec3 direction(double theta) const;
    // True when every line has the same direction (d1 = d2 = 0).
    bool parallel() const;

    friend bool operator==(const Rulings&, const Rulings&) = default;
};

// The other quadric along the ruling at θ: q(θ, t) = A(θ)·t² + F(θ)·t + C(θ). One of o and d is
// constant for every base, so F has degree 1 and A·C degree 2.
struct Quadric {
    Trig2 a;
    std::array<double, 3> f{};  // constant, cos θ, sin θ
    Trig2 c;

    // The products of the quadric along the rulings, expanded into trigonometric coefficients.
    static Quadric against(const CanonicalQuadric& quadric, const Rulings& rulings);

    Trig2 f_trig() const { return Trig2{{f[0], f[1], f[2], 0.0, 0.0}}; }
    // F² − 4·A·C.
    Trig2 discriminant() const;
    // A·t² + F·t + C for a fixed t: its zeros are the angles at which a root passes t.
    Trig2 at_parameter(double t) const;
};

// The sum of the absolute values of a polynomial's coefficients.
double coefficient_sum(const Trig2& t);

// Which root of the ruling's quadratic: `Minus` is (−F − √Δ)/(2A), `Plus` is (−F + √Δ)/(2A).
enum class Label : std::uint8_t { Plus = 0, Minus = 1 };

// An angle near a turning angle: θ = angle + 2·half, with the half offset known exactly.
struct Turning {
    double angle = 0.0;
    double half = 0.0;
    friend bool operator==(const Turning&, const Turning&) = default;
};

// The ruling at θ with its quadratic's coefficients, in the pencil's frame.
struct RulingQuadratic {
    platform::Vec3 origin, direction;
    double a = 0.0, f = 0.0, c = 0.0;
};

// A root t of the ruling's quadratic; the section point is origin + t·direction (pencil frame).
struct RulingRoot {
    double t = 0.0;
    platform::Vec3 origin, direction;
};

// The rulings of a base surface against another quadric, in that quadric's frame, with the
// discriminant of their quadratic and the bumps that patch it at singular angles. Immutable once
// built and shared by every branch of one trace.
class Pencil {
public:
    // Lowers the discriminant by `amplitude` at `centre`, smoothly to nothing at `width` away.
    struct Bump {
        double centre = 0.0, amplitude = 0.0, width = 0.0;
        friend bool operator==(const Bump&, const Bump&) = default;
    };

    Pencil(std::vector<Bump> bumps, const math::Frame& frame, const Rulings& rulings,
           const CanonicalQuadric& quadric, const Trig2& discriminant)
        : bumps_(std::move(bumps)), frame_(frame), rulings_(rulings), quadric_(quadric),
          discriminant_(discriminant) {}

    const std::vector<Bump>& bumps() const { return bumps_; }
    const math::Frame& frame() const { return frame_; }
    const Rulings& rulings() const { return rulings_; }
    const CanonicalQuadric& quadric() const { return quadric_; }
    const Trig2& discriminant() const { return discriminant_; }

    // Σ amplitude·(1 − (3 − 2L)·L²) over the bumps with L = (angular distance)/width < 1.
    double bumped(double theta) const;
    // The ruling and its quadratic at θ.
    RulingQuadratic at(double theta) const;
    // Their derivatives in θ: o′, d′, A′, F′, C′.
    RulingQuadratic rate(double theta) const;
    // The labelled root at θ; with `turning`, the discriminant in a factored form that stays
    // accurate next to the turning angle.
    RulingRoot root(double theta, Label label, std::optional<Turning> turning) const;
    // The section point of a root, in world coordinates.
    platform::Vec3 point(const RulingRoot& root) const {
        return frame_.to_world(root.origin + root.t * root.direction);
    }

private:
    std::vector<Bump> bumps_;
    math::Frame frame_;
    Rulings rulings_;
    CanonicalQuadric quadric_;
    Trig2 discriminant_;
};

}  // namespace norve::geom::trace
