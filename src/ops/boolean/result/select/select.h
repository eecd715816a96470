// ops/boolean/result/select/select.h
#pragma once
#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "math/control.h"
#include "ops/boolean/assemble/kept.h"
#include "ops/boolean/interferences.h"
#include "ops/boolean/refs.h"
#include "ops/boolean/result/prepare.h"
#include "ops/boolean/result/realise/split_faces.h"
#include "ops/op_error.h"
#include "topo/handle.h"
#include "topo/id.h"

// Piece selection: each piece of the split operand faces kept or dropped by where its interior
// point lies against the other operands.
namespace norve::ops::boolean::result {

// What selection makes: the kept pieces and what the result reads of them.
struct Selected {
    std::vector<assemble::Kept> kept;  // in the order they were kept
    // Per operand face: whether it is intact, and its kept pieces in split order.
    std::map<topo::FaceId, std::pair<bool, std::vector<std::size_t>>> pieces_by_face;
    std::vector<bool> outside;  // witness flags: a piece of the operand lies outside another
    bool dropped_coincident = false;
};

// What selection looks up again and again, indexed once per call: the operands listing each face
// (with its handle and position there), and the face pairs of each two faces.
class Lookup {
public:
    explicit Lookup(const SelectionSetup& setup);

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

// When `entity` is a face E that a coincident face pair of the paving joins to `face`, E's handle
// as the first operand other than `operand` lists it; else none.
std::optional<topo::Face> coincident_partner(const Interferences& paving, const Lookup& lookup, std::size_t operand,
                                             topo::FaceId face, const topo::EntityId& entity);

// The first face F of another operand (operands in order, each one's faces in order) that uses
// `edge` twice in its loops (a seam of F) and that a face pair holding a tangent meet curve joins
// to `face`; faces that do not resolve are passed over.
std::optional<topo::Face> tangent_partner(const SelectionSetup& setup, const Lookup& lookup, std::size_t operand,
                                          topo::FaceId face, topo::EdgeId edge);

// Classifies each piece's interior point of the split faces against the other operands (one
// meter step per piece), taking the pieces over: the pieces the selection keeps, each face's
// kept pieces in split order, the `outside` flags and whether a coincident piece was dropped. A
// piece lying on another operand's boundary is decided by a coincident face there, by the sides
// of a tangent face, or by the sections of its own loops; one that none decides is the "no
// closed form" error. The operands' closures are read before any piece is decided. Reads the
// model, never writes it.
std::expected<Selected, OpError> select(const SelectionSetup& setup, Split split, math::Meter& meter);

}  // namespace norve::ops::boolean::result
