// topo/build/remap.h
#pragma once
#include <map>

#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"
#include "math/isometry.h"
#include "math/reflection.h"
#include "platform/fault.h"
#include "topo/id.h"

// The two geometry remaps of a body copy (topo/build/body_copy.h): the rigid motion and the mirror.
// Both work on any model storing the geometry layer's curves, surfaces and pcurves.
namespace norve::topo {

// A rotation then a translation. Parametrisations are kept, so pcurves are shared unchanged and
// no loop or face turns.
class Move {
public:
    explicit Move(const math::Isometry& motion) : motion_(motion) {}

    geom::Curve curve(const geom::Curve& c) const { return c.transformed(motion_); }
    platform::Vec3 point(platform::Vec3 p) const { return motion_.apply(p); }
    template <class Model>
    SurfaceId surface(Model& model, SurfaceId source) {
        auto found = model.surface(source);
        if (!found) throw InternalFault("of_body's closure names a live surface");
        geom::Surface moved = (*found)->transformed(motion_);
        return model.add_surface(std::move(moved));
    }
    template <class Model>
    Curve2Id pcurve(Model&, Curve2Id pcurve, SurfaceId) const { return pcurve; }
    bool reverses_loops(SurfaceId) const { return false; }
    bool flips_face(SurfaceId) const { return false; }

    const math::Isometry& motion() const { return motion_; }

private:
    math::Isometry motion_;
};

// The mirror in a plane. `surface` records per source surface whether the mirrored surface's
// parameters run mirrored in u (cylinders, cones, spheres, tori and the elliptic cylinder): then
// the face keeps its orientation, its loops are reversed and each use gets a reflected pcurve;
// otherwise (planes, NURBS) the face flips and pcurves are shared.
class Reflect {
public:
    explicit Reflect(const math::Reflection& mirror) : mirror_(mirror) {}

    geom::Curve curve(const geom::Curve& c) const { return c.mirrored(mirror_); }
    platform::Vec3 point(platform::Vec3 p) const { return mirror_.apply(p); }
    template <class Model>
    SurfaceId surface(Model& model, SurfaceId source) {
        auto found = model.surface(source);
        if (!found) throw InternalFault("of_body's closure names a live surface");
        auto [mirrored, map] = (*found)->mirrored(mirror_);
        mirrors_u_.insert_or_assign(source, map == geom::ParamMap::MirrorU);
        return model.add_surface(std::move(mirrored));
    }
    template <class Model>
    Curve2Id pcurve(Model& model, Curve2Id pcurve, SurfaceId source) const {
        if (!flag(source)) return pcurve;
        auto found = model.curve2(pcurve);
        if (!found) throw InternalFault("of_body's closure names a live pcurve");
        geom::Curve2 reflected = (*found)->reflected();
        return model.add_curve2(std::move(reflected));
    }
    bool reverses_loops(SurfaceId source) const { return flag(source); }
    bool flips_face(SurfaceId source) const { return !flag(source); }

    const math::Reflection& mirror() const { return mirror_; }

private:
    bool flag(SurfaceId source) const {
        auto it = mirrors_u_.find(source);
        if (it == mirrors_u_.end()) throw InternalFault("no entry found for key");
        return it->second;
    }

    math::Reflection mirror_;
    std::map<SurfaceId, bool> mirrors_u_;
};

}  // namespace norve::topo
