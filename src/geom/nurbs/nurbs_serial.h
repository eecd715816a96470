// geom/nurbs/nurbs_serial.h
#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <vector>

#include "geom/nurbs/curve.h"
#include "geom/nurbs/surface.h"
#include "platform/serial/serial.h"

namespace norve::geom::nurbs {

// The defining data of a NURBS curve, unchecked; read back only through `NurbsCurve::make`, which
// detects the period again.
struct NurbsCurveRepr {
    // A fixed 64-bit width keeps the field's type the same on every platform, whatever the size of
    // std::size_t.
    std::uint64_t degree = 0;
    std::vector<double> knots;
    std::vector<platform::Vec3> control_points;
    // Parallel to control_points: weights[i] belongs to control_points[i]. Nothing in the record
    // enforces equal lengths.
    std::vector<double> weights;
};

// The plane counterpart of NurbsCurveRepr, with the same four fields but Vec2 points. It is turned
// back into a curve through NurbsCurve2::make.
struct NurbsCurve2Repr {
    std::uint64_t degree = 0;
    std::vector<double> knots;
    std::vector<platform::Vec2> control_points;
    std::vector<double> weights;
};

// The defining data of a NURBS surface, the net u-major; periods, counts and closedness are
// derived again by `NurbsSurface::make`.
struct NurbsSurfaceRepr {
    // Index 0 or 1 picks the same parameter direction here and in knots, so degree[0] belongs to
    // knots[0].
    std::array<std::uint64_t, 2> degree{};
    std::array<std::vector<double>, 2> knots;
    // One flat array without row lengths. The counts follow from the other fields: a direction of
    // degree d with k knots has k − d − 1 control points, so 8 knots of degree 3 mean 4.
    std::vector<platform::Vec3> control_points;
    std::vector<double> weights;
};

}  // namespace norve::geom::nurbs

template <>
struct norve::platform::Serial<norve::geom::nurbs::NurbsCurveRepr> {
    using R = norve::geom::nurbs::NurbsCurveRepr;
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct NurbsCurveRepr";
    // Each string is the name given to a member, separate from the C++ identifier: renaming a
    // member leaves the name as it is, while editing the string changes it.
    static constexpr auto fields = std::tuple{field("degree", &R::degree), field("knots", &R::knots),
                                              field("control_points", &R::control_points),
                                              field("weights", &R::weights)};
};

template <>
struct norve::platform::Serial<norve::geom::nurbs::NurbsCurve2Repr> {
    using R = norve::geom::nurbs::NurbsCurve2Repr;
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct NurbsCurve2Repr";
    static constexpr auto fields = std::tuple{field("degree", &R::degree), field("knots", &R::knots),
                                              field("control_points", &R::control_points),
                                              field("weights", &R::weights)};
};

template <>
struct norve::platform::Serial<norve::geom::nurbs::NurbsSurfaceRepr> {
    using R = norve::geom::nurbs::NurbsSurfaceRepr;
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct NurbsSurfaceRepr";
    static constexpr auto fields = std::tuple{field("degree", &R::degree), field("knots", &R::knots),
                                              field("control_points", &R::control_points),
                                              field("weights", &R::weights)};
};

// A refused repr is the constructor's `GeomError` text in JSON and the generic refusal in binary.
template <>
struct norve::platform::Serial<norve::geom::nurbs::NurbsCurve> {
    using Repr = norve::geom::nurbs::NurbsCurveRepr;
    static Repr to_repr(const norve::geom::nurbs::NurbsCurve& c) {
        // The braces fill the record by position, so they must follow its declaration order. Knots
        // and weights have the same type in the record, and exchanging them would still compile.
        return {c.degree(), c.knots(), c.control_points(), c.weights()};
    }
    static std::expected<norve::geom::nurbs::NurbsCurve, norve::geom::GeomError> from_repr(const Repr& r) {
        // The record goes to make as it was read, and its refusal is returned as the result
        // instead of being thrown.
        return norve::geom::nurbs::NurbsCurve::make(r.degree, r.knots, r.control_points, r.weights);
    }
};

template <>
struct norve::platform::Serial<norve::geom::nurbs::NurbsCurve2> {
    using Repr = norve::geom::nurbs::NurbsCurve2Repr;
    static Repr to_repr(const norve::geom::nurbs::NurbsCurve2& c) {
        return {c.degree(), c.knots(), c.control_points(), c.weights()};
    }
    static std::expected<norve::geom::nurbs::NurbsCurve2, norve::geom::GeomError> from_repr(const Repr& r) {
        return norve::geom::nurbs::NurbsCurve2::make(r.degree, r.knots, r.control_points, r.weights);
    }
};

template <>
struct norve::platform::Serial<norve::geom::nurbs::NurbsSurface> {
    using Repr = norve::geom::nurbs::NurbsSurfaceRepr;
    static Repr to_repr(const norve::geom::nurbs::NurbsSurface& s) {
        // Both inner pairs list direction 0 before direction 1, the order in which from_repr hands
        // them back to make.
        return {{s.degree(0), s.degree(1)}, {s.knots(0), s.knots(1)}, s.control_points(), s.weights()};
    }
    static std::expected<norve::geom::nurbs::NurbsSurface, norve::geom::GeomError> from_repr(const Repr& r) {
        return norve::geom::nurbs::NurbsSurface::make({r.degree[0], r.degree[1]}, r.knots, r.control_points,
                                                      r.weights);
    }
};
