// A whole STEP read of any text: the parse, every solid at each of its placements built into a
// model, the product tree and the colours, under a small budget. A read that fails leaves the
// model as it was; one that succeeds names an entity in every refusal, holds a live body for
// every solid read and indexes only its own solids from the products and colours.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "io/step/read/read.h"
#include "platform/fault.h"

namespace {

namespace reader = norve::io::step::reader;

void expect(bool holds, const char* what) {
    if (!holds) throw norve::InternalFault(what);
}

// Every occurrence of the tree, without recursion.
void check_products(const reader::Read& read) {
    std::vector<const reader::products::Occurrence*> pending;
    for (const auto& root : read.products.roots) pending.push_back(&root);
    while (!pending.empty()) {
        const reader::products::Occurrence* o = pending.back();
        pending.pop_back();
        for (const std::size_t i : o->solids)
            expect(i < read.solids.size(), "an occurrence names no solid of the read");
        if (!o->placement)
            expect(o->placement.error().message().starts_with("#"), "a placement refusal names no entity");
        for (const auto& child : o->children) pending.push_back(&child);
    }
    for (const auto& f : read.products.face_colours)
        expect(f.solid < read.solids.size() && read.solids[f.solid].outcome, "a face colour of no read solid");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    norve::topo::Model model;
    const norve::topo::Lengths before = model.lengths();
    norve::math::Meter meter(3000);
    const auto read = reader::read(model, text, reader::LengthUnit::Millimetre, meter);
    if (!read) {
        expect(model.lengths() == before, "a failed read changed the model");
        expect(!read.error().message().empty(), "a read error without a text");
        return 0;
    }
    for (const reader::ReadSolid& s : read->solids) {
        if (s.outcome)
            expect(model.body(s.outcome->body.id).has_value(), "a solid read whose body is not in the model");
        else
            expect(s.outcome.error().message().starts_with("#"), "a refusal names no entity");
    }
    check_products(*read);
    return 0;
}
