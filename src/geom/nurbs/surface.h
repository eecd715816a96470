// geom/nurbs/surface.h
#pragma once
#include <array>
#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "geom/error.h"
#include "geom/nurbs/curve.h"
#include "geom/nurbs/spline.h"
#include "geom/projection.h"
#include "geom/param.h"
#include "math/isometry.h"
#include "math/reflection.h"
#include "platform/boxed.h"
#include "platform/vec.h"

namespace norve::geom::nurbs {

// A surface point with its first and second partial derivatives, in the order every surface
// evaluation of the kernel uses.
struct SurfaceEval {
    platform::Vec3 point, du, dv, duu, duv, dvv;
};

// A surface point with its first partial derivatives.
struct SurfaceTangents {
    platform::Vec3 point, du, dv;
};

// A boundary row or column of the control net that collapses to one point: `param` is the
// parameter constant along it (0 for u, 1 for v), `value` that constant.
struct CollapsedRow {
    std::size_t param = 0;
    double value = 0.0;
    platform::Vec3 point;
};

// One rational Bezier patch of a surface: its homogeneous net, u-major (index a·(q + 1) + b),
// its parameter box, the box of the knot span it was cut from, its degrees and how often it was
// halved.
struct Patch {
    std::vector<Homogeneous> net;
    ParamRange u_range, v_range;
    ParamRange span_u, span_v;
    std::array<std::size_t, 2> degree{};
    std::size_t depth = 0;

    // Not above the distance from x to any point of the patch (the net's convex hull bounds it).
    double lower_bound(platform::Vec3 x) const;
    // The same bound from the net's points in space (`points`, one per net point, in its order),
    // when they are at hand.
    double lower_bound(std::span<const platform::Vec3> points, platform::Vec3 x) const;
    // The net's points in space, in its order.
    std::vector<platform::Vec3> points() const;
    // The direction to halve: false for u, true for v (the longer control polylines).
    bool longer() const;
    // The two halves at the box's midpoint in `direction`, the lower half first.
    std::array<Patch, 2> halves(bool direction) const;
};

// Which parameters a Newton step may move.
struct FreeDirections {
    bool u = true, v = true;
};

// One Newton step (Δu, Δv) for the squared distance at a surface point with d = S − X and
// g = (d·S_u, d·S_v); damped Gauss-Newton where the Hessian is not positive definite.
platform::Vec2 newton_step(const SurfaceEval& e, platform::Vec3 d, platform::Vec2 g, FreeDirections free);

// The tensor-product rational B-spline surface. Per direction (0 = u, 1 = v) a degree and a knot
// vector; a net of count[0] × count[1] points stored row by row (row i, column j at i·n_v + j)
// with one weight each. Built only through `make`, so it is always valid; periods and closedness
// are detected once, there. The net is immutable and held through a shared pointer, so a copy
// costs one reference and a stored surface slot stays as small as the analytic kinds; equality
// compares the nets' values.
class NurbsSurface {
public:
    static std::expected<NurbsSurface, GeomError> make(std::array<std::size_t, 2> degree,
                                                       std::array<std::vector<double>, 2> knots,
                                                       std::vector<platform::Vec3> control_points,
                                                       std::vector<double> weights);

    // S, S_u, S_v, S_uu, S_uv, S_vv at (u, v); parameters of periodic or closed directions are
    // wrapped first. Allocates nothing.
    SurfaceEval eval(double u, double v) const;
    // `eval(u, v).point`, bit for bit, without the derivatives; `eval`'s point, du and dv without
    // the second derivatives.
    platform::Vec3 point(double u, double v) const;
    SurfaceTangents tangents(double u, double v) const;
    // t brought into the domain of `direction`: always where the surface is periodic there, and
    // where it is closed only when t lies outside the domain.
    double wrap(std::size_t direction, double t) const;
    // [knots[p], knots[n]] per direction; [0, 1] where those ends are reversed or not comparable.
    ParamBox domain() const;
    // Per direction the period, or the domain's length where the net closes on clamped knots.
    std::array<std::optional<double>, 2> closure() const;
    // One patch per pair of non-empty knot spans, u spans outer, v spans inner.
    std::vector<Patch> patches() const;

    // The profile turned about the axis through `origin` along the unit `axis` over
    // [start, end]: u along the arcs, v along the profile.
    static std::expected<NurbsSurface, GeomError> revolution(const NurbsCurve& profile, platform::Vec3 origin,
                                                             platform::Vec3 axis, double start, double end);
    // S(u, v) = C(u) + v·direction over v in [start, end].
    static std::expected<NurbsSurface, GeomError> extrusion(const NurbsCurve& curve, platform::Vec3 direction,
                                                            double start, double end);

    // The nearest point over the whole domain by a best-first search over the Bezier patches;
    // `GeomError::Ambiguous` when it is not unique.
    std::expected<SurfaceProjection, GeomError> project(platform::Vec3 x) const;
    // Newton descent from `start`; never fails. Periodic or closed parameters are not wrapped.
    SurfaceProjection project_from(platform::Vec3 x, platform::Vec2 start) const;

    NurbsSurface transformed(const math::Isometry& motion) const;
    // Control points mirrored, parameters kept: the normal becomes the negated mirror image.
    NurbsSurface mirrored(const math::Reflection& mirror) const;
    // u rows first (start, then end), then v rows.
    std::vector<CollapsedRow> collapsed_rows() const;

    std::size_t degree(std::size_t direction) const { return net_->degree[direction]; }
    const std::vector<double>& knots(std::size_t direction) const { return net_->knots[direction]; }
    std::size_t count(std::size_t direction) const { return net_->count[direction]; }
    const std::vector<platform::Vec3>& control_points() const { return net_->control_points; }
    const std::vector<double>& weights() const { return net_->weights; }
    std::optional<double> period(std::size_t direction) const { return net_->period[direction]; }
    bool closed(std::size_t direction) const { return net_->closed[direction]; }

    friend bool operator==(const NurbsSurface& a, const NurbsSurface& b) {
        return *a.net_ == *b.net_;
    }

private:
    // The patches of the whole net with the point at the middle of each one's box, where every
    // search over the whole domain starts: made on the first search (once, whichever thread asks
    // first) and kept for every later one. A copy or move of the net starts without them, as its
    // points may be about to change; equality ignores them.
    class Roots {
    public:
        Roots() = default;
        Roots(const Roots&) {}
        Roots(Roots&&) noexcept {}
        Roots& operator=(const Roots&) = delete;
        friend bool operator==(const Roots&, const Roots&) { return true; }

        const std::vector<Patch>& patches(const NurbsSurface& surface) const { return made(surface).patches; }
        const std::vector<platform::Vec3>& middles(const NurbsSurface& surface) const { return made(surface).middles; }
        const std::vector<std::vector<platform::Vec3>>& points(const NurbsSurface& surface) const {
            return made(surface).points;
        }

    private:
        struct Made {
            std::vector<Patch> patches;
            std::vector<platform::Vec3> middles;
            std::vector<std::vector<platform::Vec3>> points;
        };
        const Made& made(const NurbsSurface& surface) const;
        mutable std::once_flag once_;
        mutable Made made_;
    };

    struct Net {
        std::array<std::size_t, 2> degree{};
        std::array<std::vector<double>, 2> knots;
        std::vector<platform::Vec3> control_points;
        std::vector<double> weights;
        std::array<std::size_t, 2> count{};
        std::array<std::optional<double>, 2> period;
        std::array<bool, 2> closed{};
        Roots roots;

        friend bool operator==(const Net&, const Net&) = default;
    };

    // The net is boxed: a move shares it as a copy does, so a moved-from surface stays whole.
    explicit NurbsSurface(Net net) : net_(std::move(net)) {}
    // The surface with its control points mapped by f, everything else kept bit for bit.
    template <class F>
    NurbsSurface with_points_mapped(F&& f) const {
        Net net = *net_;
        for (platform::Vec3& p : net.control_points) p = f(p);
        return NurbsSurface(std::move(net));
    }

    platform::Boxed<Net> net_;
};

}  // namespace norve::geom::nurbs
