// ops/boolean/result/select.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "math/control.h"
#include "ops/boolean/refs.h"
#include "ops/boolean/result/build.h"
#include "ops/op_error.h"
#include "topo/handle.h"
#include "topo/id.h"

// Piece selection: every operand face split along the edges lying on it, and each piece kept or
// dropped by where its interior point lies against the other operands.
namespace norve::ops::boolean::result {

// What selection looks up again and again, indexed once per call: the operands listing each face
// (with its handle and position there), and the face pairs of each two faces.
class Lookup {
public:
    explicit Lookup(const Build& build);

    // A face's handle as the first operand other than `operand` lists it.
    std::optional<topo::Face> handle(topo::FaceId face, std::size_t operand) const;
    // The face pairs, in list order, whose faces are `a` and `b` in either order.
    std::span<const std::size_t> pairs(topo::FaceId a, topo::FaceId b) const;

private:
    struct Listing {
        std::size_t operand = 0;
        topo::Face handle;
    };
    std::map<topo::FaceId, std::vector<Listing>> listings_;
    std::map<std::pair<topo::FaceId, topo::FaceId>, std::vector<std::size_t>> pairs_;
};

// Whether the pair's section is a list of meet curves holding a tangent one.
bool touches(const FacePair& pair);

// When `entity` is a face E that a coincident face pair joins to `face`, E's handle as the first
// operand other than `operand` lists it; else none.
std::optional<topo::Face> coincident_partner(const Build& build, const Lookup& lookup, std::size_t operand,
                                             topo::FaceId face, const topo::EntityId& entity);

// The first face F of another operand (operands in order, each one's faces in order) that uses
// `edge` twice in its loops (a seam of F) and that a face pair holding a tangent meet curve joins
// to `face`; faces that do not resolve are passed over.
std::optional<topo::Face> tangent_partner(const Build& build, const Lookup& lookup, std::size_t operand,
                                          topo::FaceId face, topo::EdgeId edge);

// The edges lying on each face: every section edge on both faces of its pair and on the face of
// each of its shared sections, then every edge image's sub-edge on the face it was laid onto,
// unless the sub-edge is merged into one that is itself laid onto that face.
std::map<topo::FaceId, std::vector<EdgeOnFace>> edges_on_faces(const Build& build);

// Per face of `faces` (of operand `owners[i]`), 1 when selection can drop each of its pieces
// without reading their points: the keep test drops a piece of that operand with no flag set,
// and no other operand's box can hold a point of the face (the face's box in the paving's domain,
// grown by 2^-20 of its largest coordinate against rounding, meets none of theirs), so every
// piece is left with no flag set. Empty without the paving's domains (`build.paved`); 0 for a
// face without a finite box there.
std::vector<std::uint8_t> unseen_faces(const Build& build, std::span<const topo::Face> faces,
                                       std::span<const std::size_t> owners);

// Splits every face of every operand (one meter step per face) and classifies each piece's
// interior point against the other operands (one step per piece): fills `kept` with the pieces
// the selection keeps, `pieces_by_face` with each face's kept pieces in split order, and sets
// the `outside` flags and `dropped_coincident`. A piece lying on another operand's boundary is
// decided by a coincident face there, by the sides of a tangent face, or by the sections of its
// own loops; one that none decides is the "no closed form" error. Reads the model, never writes
// it.
std::expected<void, OpError> select(Build& build, math::Meter& meter);

}  // namespace norve::ops::boolean::result
