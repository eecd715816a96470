// ops/edit/rewrite.h
#pragma once
#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "ops/op_error.h"
#include "topo/build/assembly.h"
#include "topo/handle.h"
#include "topo/id.h"
#include "topo/model.h"
#include "topo/orientation.h"
#include "topo/provenance/provenance.h"

// Edits of an existing body (a blend, an offset, a shell) share this family, which stands on the
// operation error and the lower layers only, never on another operation: an edit reads the body
// through a `BodyView` (body_view.h: its faces and their outward sides, the uses of each edge,
// tangency and convexity along an edge, two faces' tolerance), describes the body it wants as a
// `Rewrite`, and `rewrite_unverified` builds that body beside the input, keeping every face the
// edit leaves alone.
namespace norve::ops::edit {

// One use of an edge in a stored loop, as stored: before the face's own orientation applies.
struct StoredUse {
    topo::EdgeKey edge;  // an edge spec of the rewrite, or a model edge the new body keeps
    topo::Curve2Id pcurve;
    topo::Orientation orientation = topo::Orientation::Forward;
    friend bool operator==(const StoredUse&, const StoredUse&) = default;
};

using StoredLoop = std::vector<StoredUse>;

// A face the edit adds to one of the input body's shells.
struct AddedFace {
    std::vector<StoredLoop> loops;
    std::size_t shell = 0;  // its shell's position in the input body's shell list
    topo::SurfaceId surface;
    double tolerance = 0.0;
    topo::Orientation orientation = topo::Orientation::Forward;  // in the shell
    friend bool operator==(const AddedFace&, const AddedFace&) = default;
};

// The edit's description of the new body.
struct Rewrite {
    std::vector<topo::VertexSpec> vertices;  // handed to the builder as they are
    // Each edge the edit makes, with the input edge it replaces (none for a wholly new edge).
    std::vector<std::pair<topo::EdgeSpec, std::optional<topo::EdgeId>>> edges;
    std::vector<AddedFace> added;
    std::map<topo::FaceId, std::vector<StoredLoop>> loops;  // input faces rebuilt with these loops
    std::map<topo::FaceId, topo::SurfaceId> surfaces;  // a new surface; counts only with an entry in `loops`
    std::map<std::size_t, topo::VertexId> vertex_parents;  // index into `vertices` -> the input vertex it replaces
};

// What `rewrite_unverified` made.
struct Rewritten {
    std::vector<topo::VertexId> vertices;  // per entry of the rewrite's `vertices`
    std::vector<topo::EdgeId> edges;       // per entry of the rewrite's `edges`
    std::vector<topo::FaceId> faces;       // per entry of the rewrite's `added`
    topo::Provenance provenance;           // modified and deleted entries only
    topo::Body body;
};

// Builds the edited body as a new solid beside `body`: faces without an entry in `loops` are kept
// as they are, the others are rebuilt with their new loops (and new surface), added faces follow
// their shell's own faces. Records the input's vertices, edges, faces, shells and body as modified
// into their counterparts or deleted; the caller records what the edit generated. Runs no checker.
// Meant to run inside the caller's transaction: an error leaves what it added for the rollback.
std::expected<Rewritten, OpError> rewrite_unverified(topo::Model& model, topo::Body body, Rewrite rewrite);

// The builder's use specs of stored loops bounding a face used with `orientation`: each loop
// through `effective_uses`, so a reversed face's loops run backwards with every use flipped.
std::vector<std::vector<topo::UseSpec>> stored_to_spec(const std::vector<StoredLoop>& loops,
                                                       topo::Orientation orientation);

}  // namespace norve::ops::edit
