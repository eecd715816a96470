// topo/geometry_store.h
#pragma once
#include "geom/curve.h"
#include "geom/curve2.h"
#include "geom/surface.h"
#include "topo/slot_blocks.h"

// The one place where the model meets the geometry values it stores. A model is
// `BasicModel<G>` (topo/model.h) for a geometry set G naming the three stored value types; the
// kernel's `Model` is the instance over the geometry layer's `Curve`, `Surface` and `Curve2`.
// The model only stores, copies and drops these values and hands out read-only references.
namespace norve::topo {

template <class CurveT, class SurfaceT, class Curve2T>
struct GeometryTypes {
    using Curve = CurveT;
    using Surface = SurfaceT;
    using Curve2 = Curve2T;
};

using StoredGeometry = GeometryTypes<geom::Curve, geom::Surface, geom::Curve2>;

// A pcurve's arena keeps its kind byte apart from its 32-byte payload, so a slot costs 33
// bytes, not a 40-byte variant: a model holds one pcurve per coedge.
template <>
inline constexpr bool kPackedSlots<geom::Curve2> = true;
// A curve's arena likewise keeps its kind byte apart from its 48-byte payload (a line; the
// other kinds are boxed or share their spline): 49 bytes a slot, not 56, one curve per edge.
template <>
inline constexpr bool kPackedSlots<geom::Curve> = true;

// A surface's arena likewise: a plane's 96-byte frame and the kind byte, 97 bytes a slot rather
// than a 104-byte variant (the other kinds are boxed or share their net, so fit the same payload).
template <>
inline constexpr bool kPackedSlots<geom::Surface> = true;

}  // namespace norve::topo
