// io/step/read/products/product_tree.cpp
#include "io/step/read/products/product_tree.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "platform/fault.h"

namespace norve::io::step::reader::products {

using part21::Param;
using part21::Record;

namespace {

// Turns the flat, sorted list of assembly sites into a tree of occurrences with products, names
// and solids. `build` first makes one node per site, in the same order, and then goes through them
// backwards, moving each node into its parent or among the roots and dropping those that hold
// nothing. The sites must be sorted by root and then path, since parents are found by binary
// search. Names come from product_name, which follows references from a definition through its
// formation to the product.
const std::uint64_t* reference_at(const Record& record, std::size_t index) {
    if (index >= record.params.size()) return nullptr;
    const auto* r = record.params[index].get_if<Param::Reference>();
    return r != nullptr ? &r->number : nullptr;
}

const std::string* string_at(const Record& record, std::size_t index) {
    if (index >= record.params.size()) return nullptr;
    const auto* s = record.params[index].get_if<Param::String>();
    return s != nullptr ? &s->text : nullptr;
}

// The record named `name` of instance `id`, or null when either is missing.
const Record* record_of(const part21::InstanceMap& instances, std::uint64_t id, std::string_view name) {
    const part21::Instance* instance = instances.find(id);
    return instance != nullptr ? instance->record(name) : nullptr;
}

// Sites by root, then path, as `Flat` orders them.
bool site_before(const assembly::Site& site, std::uint64_t root, std::span<const std::uint64_t> path) {
    if (site.root != root) return site.root < root;
    // A path sorts before its own extensions: {} comes before {5}, then {5, 7}, then {6}. This
    // puts each parent ahead of its children.
    return std::lexicographical_compare(site.path.begin(), site.path.end(), path.begin(), path.end());
}

}  // namespace

// Gives an empty string when a link of the chain is missing or is not a reference.
std::string product_name(const part21::InstanceMap& instances, std::uint64_t definition) {
    const part21::Instance* p = instances.find(definition);
    if (p == nullptr) return {};
    const std::uint64_t* formation = reference_at(p->records().front(), 2);
    if (formation == nullptr) return {};
    const part21::Instance* f = instances.find(*formation);
    if (f == nullptr) return {};
    const auto records = f->records();
    const auto named = std::find_if(records.begin(), records.end(), [](const Record& r) {
        // Matching by prefix also accepts the subtypes, such as
        // PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE.
        return std::string_view(r.name).starts_with("PRODUCT_DEFINITION_FORMATION");
    });
    if (named == records.end()) return {};
    const std::uint64_t* of_product = reference_at(*named, 2);
    if (of_product == nullptr) return {};
    const Record* product = record_of(instances, *of_product, "PRODUCT");
    if (product == nullptr) return {};
    // Some systems write a blank name (' ') where they have none; the id names the product then.
    if (const std::string* name = string_at(*product, 1);
        name != nullptr && name->find_first_not_of(' ') != std::string::npos)
        return *name;
    if (const std::string* id = string_at(*product, 0)) return *id;
    return {};
}

std::expected<ProductTree, math::Interrupted> build(const part21::InstanceMap& instances, const assembly::Flat& flat,
                                                    const SolidIndex& index, math::Meter& meter) {
    const std::map<std::uint64_t, std::uint64_t>& product_of = flat.definitions;
    const std::vector<assembly::Site>& sites = flat.sites;

    // Slot k belongs to site k throughout. Slots are emptied in the second pass and never erased,
    // so positions found in `sites` hold for `nodes` too.
    std::vector<std::optional<Occurrence>> nodes;
    nodes.reserve(sites.size());
    for (const assembly::Site& site : sites) {
        // One step is counted per site; a stop returns before any of the tree exists.
        if (auto ticked = meter.tick(); !ticked) return std::unexpected(ticked.error());
        Occurrence node{{}, std::nullopt, site.transform, std::nullopt, {}, {}};
        if (const auto group = flat.groups.find(site.rep); group != flat.groups.end()) {
            // The first member of the group that has a known definition gives the product, so the
            // group's order matters.
            for (const std::uint64_t member : group->second) {
                if (const auto p = product_of.find(member); p != product_of.end()) {
                    node.product = p->second;
                    break;
                }
            }
        }
        if (node.product) node.name = product_name(instances, *node.product);
        // Solids without a position in the index are left out; the others keep the site's order.
        for (const auto& pair : site.solids)
            if (const auto position = index.find(pair); position != index.end())
                node.solids.push_back(position->second);
        nodes.emplace_back(std::move(node));
    }

    // Last to first: every node is done before the node above it takes it.
    ProductTree tree;
    // Testing before the decrement lets the unsigned counter reach 0 without wrapping, and an
    // empty list does nothing.
    for (std::size_t k = sites.size(); k-- > 0;) {
        Occurrence& node = *nodes[k];
        // Children arrived last to first. For sites {}, {1} and {2}, the root receives {2} and
        // then {1}, and this restores {1}, {2}.
        std::reverse(node.children.begin(), node.children.end());
        // Children are settled before their parent, so a branch without any product or solid
        // vanishes from the leaves upward.
        if (!node.product && node.solids.empty() && node.children.empty()) {
            nodes[k].reset();
            continue;
        }
        const assembly::Site& site = sites[k];
        if (site.path.empty()) {
            tree.roots.push_back(std::move(node));
        } else {
            // The parent's path is this one without its last step; the path is not empty here, so
            // the size cannot wrap below zero.
            const std::span<const std::uint64_t> above(site.path.data(), site.path.size() - 1);
            // Only sites before k are searched, as a parent sorts ahead of its children. The
            // result is the first site not before the wanted one, so it still has to be checked
            // for equality.
            const auto parent = std::partition_point(sites.begin(), sites.begin() + static_cast<std::ptrdiff_t>(k),
                                                     [&](const assembly::Site& s) {
                                                         return site_before(s, site.root, above);
                                                     });
            const auto p = static_cast<std::size_t>(parent - sites.begin());
            if (p == k || parent->root != site.root || !std::ranges::equal(parent->path, above) || !nodes[p])
                throw InternalFault("a site's parent comes after it or is missing");
            nodes[p]->children.push_back(std::move(node));
        }
        nodes[k].reset();
    }
    // Roots were collected backwards as well, so this puts them in site order.
    std::reverse(tree.roots.begin(), tree.roots.end());
    return tree;
}

}  // namespace norve::io::step::reader::products
