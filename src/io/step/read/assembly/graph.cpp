// io/step/read/assembly/graph.cpp: the representations of a file, their groups and the edges that
// place them, as the walk needs them.
#include "io/step/read/assembly/graph.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "platform/try.h"

namespace norve::io::step::reader::assembly {

using part21::Param;
using part21::Record;

namespace {

bool is_representation_name(std::string_view name) { return name.ends_with("REPRESENTATION"); }

bool is_presentation(const part21::Instance& instance) {
    return std::ranges::any_of(instance.records(), [](const Record& r) {
        return r.name == "DRAUGHTING_MODEL" || r.name.ends_with("PRESENTATION_REPRESENTATION");
    });
}

const std::uint64_t* reference_at(const Record& record, std::size_t index) {
    if (index >= record.params.size()) return nullptr;
    const auto* r = record.params[index].get_if<Param::Reference>();
    return r != nullptr ? &r->number : nullptr;
}

// The transform of a relationship instance `id` with a transformation, whose RRWT record is
// `with`, placing `child` in `parent`.
Transform relationship_transform(const Entities& entities, std::uint64_t id, const Record& with,
                                 const Representation& child, const Representation& parent, const UnitsOf& units) {
    const std::uint64_t* op = reference_at(with, 0);
    if (op == nullptr) return std::unexpected(malformed(id, "a relationship with a transformation that names none"));
    const part21::Instance* instance = entities.instances().find(*op);
    if (instance == nullptr) return std::unexpected(malformed(id, undefined(*op)));
    const Record* item = instance->record("ITEM_DEFINED_TRANSFORMATION");
    if (item == nullptr)
        return std::unexpected(Refusal::Unsupported{*op, describe(*instance) + " as an assembly's placement"});
    const Args args(*item, *op);
    const std::uint64_t item_1 = NORVE_TRY(args.reference(2));
    const std::uint64_t item_2 = NORVE_TRY(args.reference(3));
    return displacement(entities, *op, item_1, child.context, item_2, parent.context, units);
}

// The representation a MAPPED_ITEM `m` (record `record`) in `parent` places, with its motion; a
// refusal before the motion is read leaves the item without a child.
struct Mapping {
    std::uint64_t child = 0;
    Transform transform;
};

std::expected<Mapping, Refusal> mapping(const Entities& entities, std::uint64_t m, const Record& record,
                                        const std::map<std::uint64_t, Representation>& representations,
                                        const Representation& parent, const UnitsOf& units) {
    const Args item(record, m);
    const std::uint64_t source = NORVE_TRY(item.reference(1));
    const Args map = NORVE_TRY(entities.record(m, source, "REPRESENTATION_MAP"));
    const std::uint64_t origin = NORVE_TRY(map.reference(0));
    const std::uint64_t mapped = NORVE_TRY(map.reference(1));
    const std::uint64_t target = NORVE_TRY(item.reference(2));
    const auto child = representations.find(mapped);
    if (child == representations.end())
        return std::unexpected(malformed(source, "maps #" + std::to_string(mapped) + ", which is no representation"));
    return Mapping{mapped, displacement(entities, m, origin, child->second.context, target, parent.context, units)};
}

}  // namespace

std::map<std::uint64_t, Representation> representations(const part21::InstanceMap& instances) {
    std::map<std::uint64_t, Representation> out;
    for (const auto& [id, instance] : instances) {
        if (is_presentation(instance)) continue;
        for (const Record& record : instance.records()) {
            if (!is_representation_name(record.name) || record.params.size() < 3) continue;
            const auto* items = record.params[1].get_if<Param::List>();
            const std::uint64_t* context = reference_at(record, 2);
            if (items == nullptr || context == nullptr) continue;
            Representation r;
            r.context = *context;
            for (const Param& item : items->items)
                if (const auto* ref = item.get_if<Param::Reference>()) r.items.push_back(ref->number);
            out.insert_or_assign(id, std::move(r));
        }
    }
    return out;
}

Groups::Groups(const std::map<std::uint64_t, Representation>& representations)
    : links_(std::max<std::size_t>(representations.size(), 1)) {
    for (const auto& entry : representations) parent_.emplace_hint(parent_.end(), entry.first, entry.first);
}

std::uint64_t Groups::root(std::uint64_t id) const {
    if (settled_) {
        const auto found = roots_.find(id);
        return found != roots_.end() ? found->second : id;
    }
    for (std::size_t k = 0; k < links_; ++k) {
        const auto up = parent_.find(id);
        if (up == parent_.end() || up->second == id) return id;
        id = up->second;
    }
    return id;
}

void Groups::unite(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t ra = root(a), rb = root(b);
    if (ra == rb) return;
    parent_[std::max(ra, rb)] = std::min(ra, rb);
    settled_ = false;
}

void Groups::settle() {
    // A parent is always smaller than its child, so ascending order meets it first.
    roots_.clear();
    for (const auto& [id, up] : parent_) {
        const auto found = up == id ? roots_.end() : roots_.find(up);
        roots_.emplace_hint(roots_.end(), id, up == id ? id : found != roots_.end() ? found->second : up);
    }
    settled_ = true;
}

std::vector<Edge> edges(const Entities& entities, const std::map<std::uint64_t, Representation>& representations,
                        Groups& groups, const UnitsOf& units) {
    std::vector<Edge> out;
    for (const auto& [id, instance] : entities.instances()) {
        const Record* relationship = instance.record("REPRESENTATION_RELATIONSHIP");
        if (relationship == nullptr) relationship = instance.record("SHAPE_REPRESENTATION_RELATIONSHIP");
        if (relationship == nullptr || relationship->params.size() < 4) continue;
        const std::uint64_t* rep_1 = reference_at(*relationship, 2);
        const std::uint64_t* rep_2 = reference_at(*relationship, 3);
        if (rep_1 == nullptr || rep_2 == nullptr) continue;
        const auto child = representations.find(*rep_1), parent = representations.find(*rep_2);
        if (child == representations.end() || parent == representations.end()) continue;
        const Record* with = instance.record("REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION");
        if (with == nullptr) {
            groups.unite(*rep_1, *rep_2);
            continue;
        }
        out.push_back(Edge{id, *rep_1, *rep_2,
                           relationship_transform(entities, id, *with, child->second, parent->second, units)});
    }

    groups.settle();

    // A mapped item twice in one group would give two sites of one path: the first listing counts.
    std::set<std::pair<std::uint64_t, std::uint64_t>> listed;
    for (const auto& [id, representation] : representations) {
        for (const std::uint64_t m : representation.items) {
            const part21::Instance* instance = entities.instances().find(m);
            const Record* record = instance != nullptr ? instance->record("MAPPED_ITEM") : nullptr;
            if (record == nullptr || !listed.emplace(groups.root(id), m).second) continue;
            auto mapped = mapping(entities, m, *record, representations, representation, units);
            if (mapped)
                out.push_back(Edge{m, mapped->child, id, std::move(mapped->transform)});
            else
                out.push_back(Edge{m, m, id, std::unexpected(std::move(mapped.error()))});
        }
    }
    return out;
}

Transform displacement(const Entities& entities, std::uint64_t referrer, std::uint64_t item_1,
                       std::uint64_t context_1, std::uint64_t item_2, std::uint64_t context_2, const UnitsOf& units) {
    const Units from = NORVE_TRY(units(context_1));
    const math::Frame first = NORVE_TRY(from.placement_frame(entities, referrer, item_1));
    const Units to = NORVE_TRY(units(context_2));
    const math::Frame second = NORVE_TRY(to.placement_frame(entities, referrer, item_2));
    return first.as_isometry().inverse().then(second.as_isometry());
}

}  // namespace norve::io::step::reader::assembly
