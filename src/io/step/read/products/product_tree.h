// io/step/read/products/product_tree.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "io/step/read/assembly/placements.h"
#include "io/step/read/exchange.h"
#include "io/step/read/products/colours/colour.h"
#include "math/control.h"

// The product tree of a read: which product each node of the file's assembly is, its name, its
// placement and the read solids standing directly in it.
namespace norve::io::step::reader::products {

// One node of the product tree; it owns its children, and a copy copies the whole subtree.
struct Occurrence {
    // The product's name; empty when the file gives none.
    std::string name;
    // The PRODUCT_DEFINITION (or PRODUCT_DEFINITION_WITH_ASSOCIATED_DOCUMENTS) the node's shape
    // represents.
    std::optional<std::uint64_t> product;
    // Relative to the parent occurrence (the identity at a root), or why it is not known.
    assembly::Transform placement;
    // Absent until the read's colours are applied.
    std::optional<colours::Rgb> colour;
    // Indices into the read's solids.
    std::vector<std::size_t> solids;
    std::vector<Occurrence> children;
};

struct ProductTree {
    std::vector<Occurrence> roots;
    // Empty until the read's colours are applied.
    std::vector<colours::FaceColour> face_colours;
};

// The position in the read's solids of each (solid id, placement instance).
using SolidIndex = std::map<std::pair<std::uint64_t, std::uint32_t>, std::size_t>;

// The tree of the sites of `flat`: one occurrence per site, nodes with no product, no solids and
// no children dropped. The meter is ticked once per site; its stop is the only failure.
std::expected<ProductTree, math::Interrupted> build(const part21::InstanceMap& instances, const assembly::Flat& flat,
                                                    const SolidIndex& index, math::Meter& meter);

// The name of product definition `definition`: its formation's PRODUCT's name, else that
// PRODUCT's id, else empty; a chain broken anywhere gives the empty name.
std::string product_name(const part21::InstanceMap& instances, std::uint64_t definition);

}  // namespace norve::io::step::reader::products
