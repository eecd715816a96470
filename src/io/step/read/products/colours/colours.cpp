// io/step/read/products/colours/colours.cpp: the styled-item chain down to a colour, and the colours given
// to a read's occurrences and faces.
#include "io/step/read/products/colours/colours.h"

#include <array>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "io/step/read/entities.h"
#include "topo/provenance/provenance.h"
#include "topo/provenance/role.h"

namespace norve::io::step::reader::colours {

using part21::Param;
using part21::Record;

namespace {

// Finds the colours that styled items give in a Part 21 instance map and hands them to a product
// tree. Colours::of follows each styled item through Chain down to an RGB value and keeps one
// colour per target item, keyed by that item's instance number. Colours::apply then matches those
// numbers against the file ids of the read solids, which colours occurrences, and against the
// provenance of each body, which colours faces. A link that is missing or of the wrong type gives
// no colour instead of an error.
struct Named {
    std::string_view name;
    Rgb rgb;
};

// The names must stay in lower case: the lookup lowers only the name it is given, so an entry with
// a capital would never match.
constexpr std::array<Named, 8> kPredefined{{
    {"black", {0, 0, 0}},
    {"white", {1, 1, 1}},
    {"red", {1, 0, 0}},
    {"green", {0, 1, 0}},
    {"blue", {0, 0, 1}},
    {"yellow", {1, 1, 0}},
    {"cyan", {0, 1, 1}},
    {"magenta", {1, 0, 1}},
}};

// Changes ASCII capitals only and does not depend on the locale; other bytes pass through as they
// are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first record named `name` of instance `id`, with at least `count` parameters; null when
// any of that is missing.
const Record* record_of(const part21::InstanceMap& instances, std::uint64_t id, std::string_view name,
                        std::size_t count) {
    const part21::Instance* instance = instances.find(id);
    const Record* record = instance != nullptr ? instance->record(name) : nullptr;
    return record != nullptr && record->params.size() >= count ? record : nullptr;
}

// The index is not checked here, so callers first make sure of the parameter count, through
// `count` of record_of or a size test of their own. The pointer leads into the record and lives no
// longer than it does.
const std::uint64_t* reference_at(const Record& record, std::size_t index) {
    const auto* r = record.params[index].get_if<Param::Reference>();
    return r != nullptr ? &r->number : nullptr;
}

// The references of list parameter `index`; empty when it is no list.
std::vector<std::uint64_t> references_at(const Record& record, std::size_t index) {
    // Keeps the list's order, on which the choice of the first colour found depends, and passes
    // over items that are not references.
    std::vector<std::uint64_t> out;
    if (const auto* list = record.params[index].get_if<Param::List>())
        for (const Param& item : list->items)
            if (const auto* r = item.get_if<Param::Reference>()) out.push_back(r->number);
    return out;
}

// A COLOUR_RGB of four parameters whose three components are numbers in [0, 1], else a
// predefined colour's name.
std::optional<Rgb> colour_at(const part21::InstanceMap& instances, std::uint64_t id) {
    const part21::Instance* instance = instances.find(id);
    if (instance == nullptr) return std::nullopt;
    if (const Record* rgb = instance->record("COLOUR_RGB")) {
        // A COLOUR_RGB that fails a test ends the search here; a predefined name in the same
        // instance is not tried after it.
        if (rgb->params.size() != 4) return std::nullopt;
        std::array<double, 3> c{};
        for (std::size_t k = 0; k < 3; ++k) {
            // Parameter 0 is not a component, so red, green and blue are parameters 1 to 3.
            const std::optional<double> v = number(rgb->params[k + 1]);
            // Asking for the range and negating it also refuses NaN, for which both comparisons
            // are false; testing for below 0 or above 1 would let it through.
            if (!v || !(*v >= 0.0 && *v <= 1.0)) return std::nullopt;
            c[k] = *v;
        }
        return Rgb{c[0], c[1], c[2]};
    }
    const Record* named = instance->record("DRAUGHTING_PRE_DEFINED_COLOUR");
    if (named == nullptr || named->params.empty()) return std::nullopt;
    const auto* text = named->params[0].get_if<Param::String>();
    return text != nullptr ? predefined(text->text) : std::nullopt;
}

// The colour (or none) each instance of the styled-item chain leads to, each instance worked out
// once however often the file refers to it, so the work stays linear in the file.
class Chain {
public:
    explicit Chain(const part21::InstanceMap& instances) : instances_(instances) {}

    // The entry to the chain: assignment, side style, fill area, colour. Each step calls only the
    // next one down, so references that form a circle in the file cannot make it recurse without
    // end.
    std::optional<Rgb> assignment_at(std::uint64_t id) {
        return memo(assignments_, id, [&] {
            const Record* assignment = record_of(instances_, id, "PRESENTATION_STYLE_ASSIGNMENT", 1);
            if (assignment == nullptr) return std::optional<Rgb>{};
            for (const std::uint64_t style : references_at(*assignment, 0)) {
                const Record* usage = record_of(instances_, style, "SURFACE_STYLE_USAGE", 2);
                const std::uint64_t* side = usage != nullptr ? reference_at(*usage, 1) : nullptr;
                // A broken branch is passed over, so a later style of the same assignment can
                // still supply the colour.
                if (side == nullptr) continue;
                if (const auto rgb = side_style_at(*side)) return rgb;
            }
            return std::optional<Rgb>{};
        });
    }

private:
    using Memo = std::unordered_map<std::uint64_t, std::optional<Rgb>>;

    template <class Work>
    static std::optional<Rgb> memo(Memo& known, std::uint64_t id, Work&& work) {
        // An id known to lead to no colour is found here as well, as an empty optional, so failed
        // branches are not walked again.
        if (const auto found = known.find(id); found != known.end()) return found->second;
        // The work fills only the maps of deeper steps, never `known` itself, and its result is
        // entered once it is complete.
        const std::optional<Rgb> result = work();
        known.emplace(id, result);
        return result;
    }

    std::optional<Rgb> side_style_at(std::uint64_t id) {
        return memo(sides_, id, [&] {
            const Record* side = record_of(instances_, id, "SURFACE_SIDE_STYLE", 2);
            if (side == nullptr) return std::optional<Rgb>{};
            for (const std::uint64_t element : references_at(*side, 1)) {
                // Elements that are not fill areas yield null here and are skipped, so the first
                // fill area that leads to a colour decides.
                const Record* fill = record_of(instances_, element, "SURFACE_STYLE_FILL_AREA", 1);
                const std::uint64_t* area = fill != nullptr ? reference_at(*fill, 0) : nullptr;
                if (area == nullptr) continue;
                if (const auto rgb = fill_area_at(*area)) return rgb;
            }
            return std::optional<Rgb>{};
        });
    }

    std::optional<Rgb> fill_area_at(std::uint64_t id) {
        return memo(areas_, id, [&] {
            const Record* area = record_of(instances_, id, "FILL_AREA_STYLE", 2);
            if (area == nullptr) return std::optional<Rgb>{};
            for (const std::uint64_t style : references_at(*area, 1)) {
                const Record* fill = record_of(instances_, style, "FILL_AREA_STYLE_COLOUR", 2);
                const std::uint64_t* colour = fill != nullptr ? reference_at(*fill, 1) : nullptr;
                if (colour == nullptr) continue;
                if (const auto rgb = colour_of(*colour)) return rgb;
            }
            return std::optional<Rgb>{};
        });
    }

    std::optional<Rgb> colour_of(std::uint64_t id) {
        return memo(colours_, id, [&] { return colour_at(instances_, id); });
    }

    const part21::InstanceMap& instances_;
    // One map for each step, because the same id asked about at two steps can have two answers: a
    // fill area has a colour as an area but none as a side style.
    Memo assignments_;
    Memo sides_;
    Memo areas_;
    Memo colours_;
};

}  // namespace

// Compares whole names without regard to ASCII case: "Red" gives {1, 0, 0}, while "reds" has
// another length and gives none.
std::optional<Rgb> predefined(std::string_view name) {
    for (const Named& n : kPredefined) {
        // Equal lengths keep the index into `n.name` below within range.
        if (n.name.size() != name.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k) same = lower(name[k]) == n.name[k];
        if (same) return n.rgb;
    }
    return std::nullopt;
}

Colours Colours::of(const part21::InstanceMap& instances) {
    Colours out;
    // One chain serves the whole pass, so styled items that share an assignment share its answer.
    Chain chain(instances);
    for (const auto& [id, instance] : instances) {
        const Record* styled = nullptr;
        for (const Record& r : instance.records()) {
            if (r.name == "STYLED_ITEM" || r.name == "OVER_RIDING_STYLED_ITEM") {
                styled = &r;
                break;
            }
        }
        // Parameters 1 and 2 are read below without a bounds check, so fewer than three ends it
        // here.
        if (styled == nullptr || styled->params.size() < 3) continue;
        const std::uint64_t* item = reference_at(*styled, 2);
        // The first styled item met that yields a colour keeps the target. One that yields none
        // enters nothing, so a later one can still colour the same target.
        if (item == nullptr || out.items_.contains(*item)) continue;
        if (styled->params[1].get_if<Param::List>() == nullptr) continue;
        for (const std::uint64_t style : references_at(*styled, 1)) {
            if (const auto rgb = chain.assignment_at(style)) {
                out.items_.emplace(*item, *rgb);
                break;
            }
        }
    }
    return out;
}

// Pointers to occurrences stay valid during the walk because no vector of the tree changes size
// while it runs.
void Colours::apply(products::ProductTree& tree, std::span<const ReadSolid> solids) const {
    // Occurrences at every depth, each visited once.
    std::vector<products::Occurrence*> pending;
    for (products::Occurrence& root : tree.roots) pending.push_back(&root);
    while (!pending.empty()) {
        products::Occurrence& node = *pending.back();
        pending.pop_back();
        // Clears a colour set earlier, so an occurrence without a coloured solid ends with none.
        node.colour.reset();
        for (const std::size_t k : node.solids) {
            if (k >= solids.size()) continue;
            // The first solid of the node whose item is coloured gives the occurrence its colour;
            // the rest are not looked at.
            if (const auto coloured = items_.find(solids[k].file_id); coloured != items_.end()) {
                node.colour = coloured->second;
                break;
            }
        }
        for (products::Occurrence& child : node.children) pending.push_back(&child);
    }

    for (std::size_t k = 0; k < solids.size(); ++k)
        if (solids[k].outcome) colour_faces(k, solids[k], tree.face_colours);
}

// The solid must have an outcome, which is dereferenced at once; the caller tests for it.
void Colours::colour_faces(std::size_t index, const ReadSolid& solid, std::vector<FaceColour>& out) const {
    // The body's File roles and the coloured items both ascend by item, so each side jumps
    // ahead to the other: the pass costs the smaller of the two, not their product, and a file
    // with many coloured items read at many placements stays linear.
    const topo::Provenance::Map& generated = solid.outcome->provenance.generated();
    auto item = items_.begin();
    while (item != items_.end()) {
        // Finds the first entry at or after this item at this placement. With items 10, 20 and 90,
        // placement 0 and roles (10, 1) and (90, 0), item 10 meets (10, 1) and steps to 20, which
        // meets (90, 0) and jumps to 90, which matches.
        const auto role = generated.lower_bound(topo::Role::file(topo::FileEntity{item->first, solid.instance}));
        const topo::Role* found = role != generated.end() ? role->first.role() : nullptr;
        const topo::FileEntity* entity = found != nullptr ? found->file_entity() : nullptr;
        // Past the last File role no later item can match either, so the pass ends. This needs the
        // File roles to stand together in the map's order.
        if (entity == nullptr) return;
        // Every branch moves `item` forward. When only the placement differs, the step has to be
        // std::next, since a lower_bound on the same id would return the same item and loop
        // forever.
        if (entity->id == item->first && entity->instance == solid.instance) {
            // One role can hold several shapes; those that are not faces take no entry.
            for (const topo::Shape& shape : role->second)
                if (const topo::FaceId* face = shape.id.get_if<topo::FaceId>())
                    out.push_back(FaceColour{index, *face, item->second});
            ++item;
        } else {
            // The item has no entry at this placement: on to the first one at or past the entry.
            item = entity->id == item->first ? std::next(item) : items_.lower_bound(entity->id);
        }
    }
}

}  // namespace norve::io::step::reader::colours
