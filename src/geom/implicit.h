// geom/implicit.h
#pragma once
#include <array>
#include <optional>
#include <vector>

#include "geom/algebra/bernstein.h"
#include "geom/algebra/bernstein2.h"
#include "geom/error.h"
#include "geom/surface.h"
#include "math/frame.h"
#include "platform/vec.h"

namespace norve::geom {

// A signed distance estimate with its unit gradient in local coordinates.
struct Level {
    double value = 0.0;
    platform::Vec3 gradient;
    friend bool operator==(const Level&, const Level&) = default;
};

// The equation F(x, y, z) = 0 of an analytic surface in its own frame (local coordinates):
//   plane z; cylinder x² + y² − r²; elliptic cylinder x²/a² + y²/b² − 1;
//   cone (x² + y²)·cos²h − ζ²·sin²h with ζ = z + r·cos h/sin h (both nappes);
//   sphere x² + y² + z² − r²; torus (x² + y² + z² + R² − r²)² − 4R²(x² + y²).
// F is not normalised; each query states its scaling. The frame is held by value, so a form
// outlives the surface it was made from. Nothing here fails or allocates, except `along`, which
// allocates its polynomials.
class Implicit {
public:
    // The form of an analytic surface; none for a NURBS surface.
    static std::optional<Implicit> of(const Surface& surface);

    // The surface's kind (never `Nurbs`).
    SurfaceKind kind() const { return kind_; }
    // Plane: none; cylinder, sphere: r; elliptic cylinder: a, b; cone: r, sin h, cos h;
    // torus: R, r. Unused entries are 0.
    const std::array<double, 3>& parameters() const { return parameters_; }
    const math::Frame& frame() const { return frame_; }

    // The signed distance from the world point p, positive away from the axis or centre.
    double distance(platform::Vec3 p) const;
    // The unit gradient of that distance in local coordinates; zero where it is undefined.
    platform::Vec3 gradient(platform::Vec3 p) const;
    // distance and gradient together; for the elliptic cylinder the first-order estimate
    // F/|∇F| instead of the true distance.
    Level level(platform::Vec3 p) const;
    // F and ∇F (not normalised) at a local point.
    double value(platform::Vec3 q) const;
    platform::Vec3 slope(platform::Vec3 q) const;

    // W^d·F(X/W, Y/W, Z/W) for a rational polynomial curve or patch in homogeneous local
    // coordinates, d the degree of F. The inputs share one degree, and the table must hold d times
    // it.
    std::vector<double> along(const std::vector<double>& x, const std::vector<double>& y,
                              const std::vector<double>& z, const std::vector<double>& w,
                              const Binomials& algebra) const;
    Poly2 along(const Poly2& x, const Poly2& y, const Poly2& z, const Poly2& w,
                const Binomials& algebra) const;

    // (K1, K2, K3, K4, K0) with F(centre + u·cos θ + v·sin θ) = K0 + K1·cos θ + K2·sin θ +
    // K3·cos 2θ + K4·sin 2θ (world centre and vectors); none for a torus.
    std::optional<std::array<double, 5>> along_conic(platform::Vec3 centre, platform::Vec3 u,
                                                     platform::Vec3 v) const;

    // A lower bound of |∇F| over the points that can lie on the section of this surface with
    // `other` (0 when none is known).
    double firmness(const Surface& other) const;

    friend bool operator==(const Implicit&, const Implicit&) = default;

private:
    Implicit(SurfaceKind kind, std::array<double, 3> parameters, const math::Frame& frame)
        : kind_(kind), parameters_(parameters), frame_(frame) {}

    // The foot angle on the elliptic cylinder's section for local (x, y) of the world point p.
    double ellipse_angle(platform::Vec3 p, double x, double y) const;

    SurfaceKind kind_;
    std::array<double, 3> parameters_;
    math::Frame frame_;
};

}  // namespace norve::geom
