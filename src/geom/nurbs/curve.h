// geom/nurbs/curve.h
#pragma once
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "geom/error.h"
#include "geom/nurbs/spline.h"
#include "math/frame.h"
#include "math/isometry.h"
#include "math/reflection.h"
#include "platform/boxed.h"
#include "platform/vec.h"

namespace norve::geom::nurbs {

// The rational B-spline curve in space: one `Spline<3>` under its own name. Its refusals are
// `GeomError::Degenerate` naming the NURBS curve kind with the spline's sentence. The spline is
// immutable and held through a shared pointer, so a copy costs one reference and a stored curve
// slot stays as small as a line's; equality compares the splines' values.
class NurbsCurve {
public:
    static std::expected<NurbsCurve, GeomError> make(std::size_t degree, std::vector<double> knots,
                                                     std::vector<platform::Vec3> control_points,
                                                     std::vector<double> weights);
    // A valid spline is a valid curve.
    // The spline is boxed: a move shares it as a copy does, so a moved-from curve stays whole.
    explicit NurbsCurve(Spline<3> spline) : spline_(std::move(spline)) {}

    // The exact conics as degree-2 curves (circle and ellipse by angle, parabola and hyperbola by
    // their own parameter); the frame's origin and x and y axes place them.
    static std::expected<NurbsCurve, GeomError> circle(const math::Frame& frame, double radius, double start,
                                                       double end);
    static std::expected<NurbsCurve, GeomError> ellipse(const math::Frame& frame, double major_radius,
                                                        double minor_radius, double start, double end);
    static std::expected<NurbsCurve, GeomError> parabola(const math::Frame& frame, double focal_distance,
                                                         double start, double end);
    static std::expected<NurbsCurve, GeomError> hyperbola(const math::Frame& frame, double semi_axis,
                                                          double semi_imaginary_axis, double start, double end);

    const Spline<3>& spline() const { return *spline_; }
    std::size_t degree() const { return spline_->degree(); }
    const std::vector<double>& knots() const { return spline_->knots(); }
    const std::vector<platform::Vec3>& control_points() const { return spline_->control_points(); }
    const std::vector<double>& weights() const { return spline_->weights(); }
    std::optional<double> period() const { return spline_->period(); }
    double domain_start() const { return spline_->domain_start(); }
    double domain_end() const { return spline_->domain_end(); }
    // The first p + 1 knots are equal, and so are the last p + 1.
    bool clamped() const;

    SplineEval<3> eval(double t) const { return spline_->eval(t); }
    // The sub-curve over exactly [a, b].
    std::expected<NurbsCurve, GeomError> segment(double a, double b) const;
    std::vector<double> breaks_within(double lo, double hi) const { return spline_->breaks_within(lo, hi); }
    std::vector<BezierSpan> bezier_spans() const { return spline_->bezier_spans(); }
    double project(platform::Vec3 point) const { return spline_->project(point); }

    // Moves map the control points only: knots, weights, degree and period are kept bit for bit.
    NurbsCurve transformed(const math::Isometry& motion) const;
    NurbsCurve mirrored(const math::Reflection& mirror) const;

    friend bool operator==(const NurbsCurve& a, const NurbsCurve& b) { return *a.spline_ == *b.spline_; }

private:
    platform::Boxed<Spline<3>> spline_;
};

// The rational B-spline curve in a surface's parameter plane: one `Spline<2>`. Its refusals
// name the NURBS pcurve kind. The spline is immutable and held through a shared pointer, so a
// copy costs one reference and a stored pcurve slot stays as small as the conics; equality
// compares the splines' values.
class NurbsCurve2 {
public:
    static std::expected<NurbsCurve2, GeomError> make(std::size_t degree, std::vector<double> knots,
                                                      std::vector<platform::Vec2> control_points,
                                                      std::vector<double> weights);
    // The spline is boxed: a move shares it as a copy does, so a moved-from curve stays whole.
    explicit NurbsCurve2(Spline<2> spline) : spline_(std::move(spline)) {}

    const Spline<2>& spline() const { return *spline_; }
    std::size_t degree() const { return spline_->degree(); }
    const std::vector<double>& knots() const { return spline_->knots(); }
    const std::vector<platform::Vec2>& control_points() const { return spline_->control_points(); }
    const std::vector<double>& weights() const { return spline_->weights(); }
    std::optional<double> period() const { return spline_->period(); }
    double domain_start() const { return spline_->domain_start(); }
    double domain_end() const { return spline_->domain_end(); }
    bool clamped() const;

    SplineEval<2> eval(double t) const { return spline_->eval(t); }
    std::vector<double> breaks_within(double lo, double hi) const { return spline_->breaks_within(lo, hi); }
    double project(platform::Vec2 point) const { return spline_->project(point); }

    // Control points moved by `offset`.
    NurbsCurve2 translated(platform::Vec2 offset) const;
    // Control points (u, v) mapped to (2π − u, v), 2π the double 6.283185307179586 for every curve.
    NurbsCurve2 reflected() const;

    friend bool operator==(const NurbsCurve2& a, const NurbsCurve2& b) {
        return *a.spline_ == *b.spline_;
    }

private:
    platform::Boxed<Spline<2>> spline_;
};

}  // namespace norve::geom::nurbs
