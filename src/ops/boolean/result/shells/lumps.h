// ops/boolean/result/shells/lumps.h
#pragma once
#include <cstddef>
#include <expected>
#include <span>
#include <vector>

#include "check/classify/nesting.h"
#include "ops/boolean/assemble/assembly.h"
#include "ops/boolean/result/prepare.h"
#include "ops/boolean/result/realise/realise.h"
#include "ops/boolean/result/select/select.h"
#include "ops/boolean/result/shells/shells.h"
#include "ops/op_error.h"
#include "topo/build/assembly.h"
#include "topo/build/builder.h"
#include "topo/id.h"
#include "topo/model.h"

// The last steps before a boolean's result body exists: building a described body, and putting
// the shells of a result in lump order (each outer shell followed by the voids it encloses).
namespace norve::ops::boolean::result {

// A body the builder made from an assembly, with the staged ref of every described entity.
struct BuiltBody {
    topo::Built built;
    topo::AssemblySlots slots;
};

// Assembles the solid described and writes it into `model` (entities it makes carry
// `tolerance`); a refusal of either step is the kernel bug "the builder refused: {}". A `meter`'s
// poll is asked (uncharged) between the two steps, and a stop there writes nothing.
std::expected<BuiltBody, OpError> build_body(topo::Model& model, topo::Assembly assembly, double tolerance,
                                             math::Meter* meter = nullptr);

// The positions of the built shells (`shells[i]` was built from position i) taken lump by lump:
// each lump's outer shell, then its voids in the lump's order; shells no position holds and
// positions already taken are passed over. A position no lump visits is the kernel bug "the
// result's shells are not lumps: shell {} lies in no lump", so no shell is ever dropped.
std::expected<std::vector<std::size_t>, OpError> lump_positions(std::span<const check::Lump> lumps,
                                                                std::span<const topo::ShellId> shells);

// Builds the assembly on a copy-on-write copy of `model` and returns the positions of its shells
// in lump order; the model itself is never written. A lump finder's refusal is the kernel bug
// "the result's shells are not lumps: {}" with its reason.
std::expected<std::vector<std::size_t>, OpError> trial_lump_order(const topo::Model& model, topo::Assembly assembly,
                                                                  double tolerance);

// The builder's description of the kept pieces grouped into `shells`, in that order, with the
// references each described vertex and edge realises: `assemble::assembly` over the operand lists,
// the result's references and the kept pieces, every operand after the first of a cut being a
// tool whose entities are all made new. A `meter`'s poll is asked as the assembly files vertices.
std::expected<assemble::PieceAssembly, OpError> assembly(const SelectionSetup& setup, const Realised& realised,
                                                        const Selected& selected, std::span<const ShellPieces> shells,
                                                        math::Meter* meter = nullptr);

// The shells (two or more) in lump order, found by building them once on a copy of the model;
// the assembly, the copy, the build and the lumps (their faces' volumes and domains, and the
// nesting, which takes every two shells) ask `meter`'s poll (uncharged) as they go.
std::expected<std::vector<ShellPieces>, OpError> lump_order(const SelectionSetup& setup, const Realised& realised,
                                                            const Selected& selected, std::vector<ShellPieces> shells,
                                                            math::Meter& meter);

}  // namespace norve::ops::boolean::result
