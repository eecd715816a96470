// ops/blend/build/corners.h
#pragma once
#include <vector>

#include "ops/blend/build/drafted.h"
#include "ops/blend/build/plan.h"
#include "ops/blend/context.h"
#include "ops/blend/joins/corner.h"
#include "topo/model.h"

namespace norve::ops::blend {

// Appends every corner's three vertices and one edge per arc, plus a spherical corner's curve-less
// pole edge, to the plan's rewrite, in list order, the curves copied into the model. Returns one
// record per corner; the corner's faces come later, with `add_corner_faces`.
std::vector<CornerMade> add_corners(topo::Model& model, Plan& plan, const std::vector<Corner>& corners);

// Appends one face per corner, bounded by its arc edges in loop order (and its pole edge after the
// loop's second arc), to the shell of the corner's first face, and records its index in `made`.
// The lists must be index-aligned: a length that differs is a broken invariant, as is a corner
// face outside the view's shells.
void add_corner_faces(topo::Model& model, const BlendCtx& ctx, Plan& plan, const std::vector<Corner>& corners,
                      std::vector<CornerMade>& made);

}  // namespace norve::ops::blend
