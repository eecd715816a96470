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

// A suffix test, so SHAPE_REPRESENTATION passes while REPRESENTATION_MAP and
// REPRESENTATION_RELATIONSHIP do not.
bool is_representation_name(std::string_view name) { return name.ends_with("REPRESENTATION"); }

// One matching record is enough to rule out a complex instance as a whole, even if another of its
// records is an ordinary representation.
bool is_presentation(const part21::Instance& instance) {
    return std::ranges::any_of(instance.records(), [](const Record& r) {
        return r.name == "DRAUGHTING_MODEL" || r.name.ends_with("PRESENTATION_REPRESENTATION");
    });
}

// Null when the parameter is absent or is not a reference. Otherwise the pointer leads into the
// record itself and lives only as long as that does.
const std::uint64_t* reference_at(const Record& record, std::size_t index) {
    if (index >= record.params.size()) return nullptr;
    const auto* r = record.params[index].get_if<Param::Reference>();
    return r != nullptr ? &r->number : nullptr;
}

// Null both for an undefined id and for an instance without such a record; callers treat the two
// alike.
const Record* record_of(const part21::InstanceMap& instances, std::uint64_t id, std::string_view name) {
    const part21::Instance* instance = instances.find(id);
    return instance != nullptr ? instance->record(name) : nullptr;
}

// The transform of a relationship instance `id` with a transformation, whose RRWT record is
// `with`, placing `child` in `parent`. The transformation's first item lies in the relationship's
// first representation; `reversed` says that one is the parent.
Transform relationship_transform(const Entities& entities, std::uint64_t id, const Record& with,
                                 const Representation& child, const Representation& parent, bool reversed,
                                 const UnitsOf& units) {
    // `with` is the partial record of a complex instance, so its own parameters start at 0 and the
    // operator is the first.
    const std::uint64_t* op = reference_at(with, 0);
    if (op == nullptr) return std::unexpected(malformed(id, "a relationship with a transformation that names none"));
    const part21::Instance* instance = entities.instances().find(*op);
    if (instance == nullptr) return std::unexpected(malformed(id, undefined(*op)));
    const Record* item = instance->record("ITEM_DEFINED_TRANSFORMATION");
    // Other kinds of operator are refused under the operator's id, not the relationship's, so the
    // message points at the entity that is not supported.
    if (item == nullptr)
        return std::unexpected(Refusal::Unsupported{*op, describe(*instance) + " as an assembly's placement"});
    const Args args(*item, *op);
    // Parameters 0 and 1 are the name and description.
    const std::uint64_t item_1 = NORVE_TRY(args.reference(2));
    const std::uint64_t item_2 = NORVE_TRY(args.reference(3));
    // Item 1 stays paired with the first representation's context and item 2 with the second's.
    // When the first is the parent, the items trade places along with the contexts, so the motion
    // still runs from child to parent.
    if (reversed) return displacement(entities, *op, item_2, child.context, item_1, parent.context, units);
    return displacement(entities, *op, item_1, child.context, item_2, parent.context, units);
}

// The assembly and the component of the product occurrence a relationship places.
struct Usage {
    // Both are product definition ids, the same kind that definitions() gives for a
    // representation, so edges() can compare them directly.
    std::uint64_t assembly = 0;
    std::uint64_t component = 0;
};

// Relationship id to its occurrence, through CONTEXT_DEPENDENT_SHAPE_REPRESENTATION,
// PRODUCT_DEFINITION_SHAPE and NEXT_ASSEMBLY_USAGE_OCCURRENCE (relating: the assembly, related:
// the component).
std::map<std::uint64_t, Usage> usages(const part21::InstanceMap& instances) {
    std::map<std::uint64_t, Usage> out;
    for (const auto& [id, instance] : instances) {
        const Record* dependent = instance.record("CONTEXT_DEPENDENT_SHAPE_REPRESENTATION");
        if (dependent == nullptr) continue;
        const std::uint64_t* relationship = reference_at(*dependent, 0);
        const std::uint64_t* shape = reference_at(*dependent, 1);
        // A link that is missing or of another kind skips the entry without a refusal. The
        // relationship then has no known occurrence, and edges() keeps the order the file gives.
        if (relationship == nullptr || shape == nullptr) continue;
        const Record* definition = record_of(instances, *shape, "PRODUCT_DEFINITION_SHAPE");
        const std::uint64_t* occurrence = definition != nullptr ? reference_at(*definition, 2) : nullptr;
        const Record* usage =
            occurrence != nullptr ? record_of(instances, *occurrence, "NEXT_ASSEMBLY_USAGE_OCCURRENCE") : nullptr;
        const std::uint64_t* relating = usage != nullptr ? reference_at(*usage, 3) : nullptr;
        const std::uint64_t* related = usage != nullptr ? reference_at(*usage, 4) : nullptr;
        // The first occurrence met for a relationship is kept; a later one is ignored by emplace.
        if (relating != nullptr && related != nullptr) out.emplace(*relationship, Usage{*relating, *related});
    }
    return out;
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
    // A MAPPED_ITEM holds its name, its source map and its target; the map holds its origin and
    // then the representation it maps.
    const std::uint64_t source = NORVE_TRY(item.reference(1));
    const Args map = NORVE_TRY(entities.record(m, source, "REPRESENTATION_MAP"));
    const std::uint64_t origin = NORVE_TRY(map.reference(0));
    const std::uint64_t mapped = NORVE_TRY(map.reference(1));
    const std::uint64_t target = NORVE_TRY(item.reference(2));
    const auto child = representations.find(mapped);
    // Also reached when the id exists but representations() left it out, as it does for
    // presentations.
    if (child == representations.end())
        return std::unexpected(malformed(source, "maps #" + std::to_string(mapped) + ", which is no representation"));
    // The displacement goes in unopened: if it fails, the mapping still succeeds and the edge
    // keeps its real child beside the refusal. The origin is read in the child's context and the
    // target in the parent's.
    return Mapping{mapped, displacement(entities, m, origin, child->second.context, target, parent.context, units)};
}

}  // namespace

// Collects what can take part in an assembly, by id. Instances that do not have the expected shape
// are passed over, so later lookups must allow for an id that is not here.
std::map<std::uint64_t, Representation> representations(const part21::InstanceMap& instances) {
    std::map<std::uint64_t, Representation> out;
    for (const auto& [id, instance] : instances) {
        if (is_presentation(instance)) continue;
        for (const Record& record : instance.records()) {
            // The count matters as much as the name: SHAPE_DEFINITION_REPRESENTATION and
            // CONTEXT_DEPENDENT_SHAPE_REPRESENTATION share the suffix but have two parameters, and
            // are kept out by it.
            if (!is_representation_name(record.name) || record.params.size() < 3) continue;
            const auto* items = record.params[1].get_if<Param::List>();
            const std::uint64_t* context = reference_at(record, 2);
            if (items == nullptr || context == nullptr) continue;
            Representation r;
            r.context = *context;
            for (const Param& item : items->items)
                if (const auto* ref = item.get_if<Param::Reference>()) r.items.push_back(ref->number);
            // If several records of a complex instance qualify, the last one replaces those before
            // it.
            out.insert_or_assign(id, std::move(r));
        }
    }
    return out;
}

// A union-find over positions in `ids_`, not over the ids. The map iterates in ascending order,
// which leaves `ids_` sorted as position() needs. At first each id is a group of its own.
Groups::Groups(const std::map<std::uint64_t, Representation>& representations) {
    ids_.reserve(representations.size());
    for (const auto& entry : representations) ids_.push_back(entry.first);
    up_.resize(ids_.size());
    smallest_.resize(ids_.size());
    for (std::size_t i = 0; i < ids_.size(); ++i) up_[i] = smallest_[i] = i;
    size_.assign(ids_.size(), 1);
}

std::optional<std::size_t> Groups::position(std::uint64_t id) const {
    const auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
    if (at == ids_.end() || *at != id) return std::nullopt;
    return static_cast<std::size_t>(at - ids_.begin());
}

// Climbs without shortening the path, which keeps it const. Depth stays logarithmic because
// unite() hangs the smaller tree under the larger.
std::size_t Groups::top(std::size_t i) const {
    while (up_[i] != i) i = up_[i];
    return i;
}

// The group's name is its smallest id, whichever node tops the tree; an id that is no
// representation stands for itself. After settle() this reads the table, before it climbs the
// tree, and both give the same answer.
std::uint64_t Groups::root(std::uint64_t id) const {
    const std::optional<std::size_t> at = position(id);
    if (!at) return id;
    return ids_[settled_ ? roots_[*at] : smallest_[top(*at)]];
}

void Groups::unite(std::uint64_t a, std::uint64_t b) {
    const std::optional<std::size_t> pa = position(a), pb = position(b);
    // An id outside the representations is ignored, so uniting with it changes nothing.
    if (!pa || !pb) return;
    std::size_t ta = top(*pa), tb = top(*pb);
    if (ta == tb) return;
    if (size_[ta] < size_[tb]) std::swap(ta, tb);
    up_[tb] = ta;
    size_[ta] += size_[tb];
    // The top of a tree need not be its smallest member. With ids 10, 20, 30, uniting 20 and 30
    // and then 10 and 20 leaves 20 on top, but `smallest_` leads to 10.
    smallest_[ta] = std::min(smallest_[ta], smallest_[tb]);
    // The table in `roots_` may now be stale, so root() climbs again until the next settle().
    settled_ = false;
}

// Computes each position's answer once, so that the many root() calls that follow need no climb.
// Call it after the last unite().
void Groups::settle() {
    roots_.resize(ids_.size());
    for (std::size_t i = 0; i < ids_.size(); ++i) roots_[i] = smallest_[top(i)];
    settled_ = true;
}

// Maps a representation to the product definition whose shape it gives, by way of
// SHAPE_DEFINITION_REPRESENTATION and PRODUCT_DEFINITION_SHAPE.
std::map<std::uint64_t, std::uint64_t> definitions(const part21::InstanceMap& instances) {
    std::map<std::uint64_t, std::uint64_t> out;
    for (const auto& [id, instance] : instances) {
        const Record* sdr = instance.record("SHAPE_DEFINITION_REPRESENTATION");
        if (sdr == nullptr) continue;
        const std::uint64_t* definition = reference_at(*sdr, 0);
        const std::uint64_t* representation = reference_at(*sdr, 1);
        if (definition == nullptr || representation == nullptr) continue;
        const Record* shape = record_of(instances, *definition, "PRODUCT_DEFINITION_SHAPE");
        const std::uint64_t* product = shape != nullptr ? reference_at(*shape, 2) : nullptr;
        if (product == nullptr) continue;
        const part21::Instance* p = instances.find(*product);
        // A PRODUCT_DEFINITION_SHAPE can also describe something other than a product definition,
        // such as an occurrence. Those are dropped here.
        if (p == nullptr ||
            (p->record("PRODUCT_DEFINITION") == nullptr &&
             p->record("PRODUCT_DEFINITION_WITH_ASSOCIATED_DOCUMENTS") == nullptr))
            continue;
        // The first product found for a representation stays; later ones do not replace it.
        out.emplace(*representation, *product);
    }
    return out;
}

// Works in two passes, since the direction of a relationship depends on the finished groups: the
// first unites representations and sets the placing relationships aside, the second turns those
// into edges. Mapped items follow. A placement that cannot be read does not stop the rest; its
// refusal travels inside the edge.
std::vector<Edge> edges(const Entities& entities, const std::map<std::uint64_t, Representation>& representations,
                        const std::map<std::uint64_t, std::uint64_t>& definitions, Groups& groups,
                        const UnitsOf& units) {
    struct Placing {
        std::uint64_t id, rep_1, rep_2;
        const Record* with;
    };
    // `with` points into the instances held by `entities`, which outlive this list.
    std::vector<Placing> placing;
    for (const auto& [id, instance] : entities.instances()) {
        const Record* relationship = instance.record("REPRESENTATION_RELATIONSHIP");
        if (relationship == nullptr) relationship = instance.record("SHAPE_REPRESENTATION_RELATIONSHIP");
        if (relationship == nullptr || relationship->params.size() < 4) continue;
        const std::uint64_t* rep_1 = reference_at(*relationship, 2);
        const std::uint64_t* rep_2 = reference_at(*relationship, 3);
        if (rep_1 == nullptr || rep_2 == nullptr) continue;
        // Also what makes the `at` calls further down certain to find their entries.
        if (!representations.contains(*rep_1) || !representations.contains(*rep_2)) continue;
        const Record* with = instance.record("REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION");
        // Without a transformation the two representations share one space, so they become one
        // group instead of parent and child.
        if (with == nullptr)
            groups.unite(*rep_1, *rep_2);
        else
            placing.push_back(Placing{id, *rep_1, *rep_2, with});
    }
    // No unite() follows, so the roots used as keys from here on stay fixed.
    groups.settle();

    // Exporters disagree on which representation of an assembly's relationship comes first, so
    // the occurrence the relationship places decides which is the component's.
    std::map<std::uint64_t, std::set<std::uint64_t>> products_of;
    // Keyed by group, because the product is often attached to one representation while the
    // relationship names another of the same group.
    for (const auto& [representation, product] : definitions) products_of[groups.root(representation)].insert(product);
    auto represents = [&](std::uint64_t representation, std::uint64_t product) {
        const auto found = products_of.find(groups.root(representation));
        return found != products_of.end() && found->second.contains(product);
    };
    const std::map<std::uint64_t, Usage> usage = usages(entities.instances());
    std::vector<Edge> out;
    for (const Placing& p : placing) {
        bool reversed = false;
        // Reverses only on clear evidence. If rep_1 stands for the assembly and rep_2 for the
        // component, the child is rep_2. If a group stands for both products, or neither matches,
        // the order stays with rep_1 as the child.
        if (const auto u = usage.find(p.id); u != usage.end())
            reversed = (represents(p.rep_1, u->second.assembly) || represents(p.rep_2, u->second.component)) &&
                       !represents(p.rep_1, u->second.component) && !represents(p.rep_2, u->second.assembly);
        const std::uint64_t child = reversed ? p.rep_2 : p.rep_1, parent = reversed ? p.rep_1 : p.rep_2;
        out.push_back(Edge{p.id, child, parent,
                           relationship_transform(entities, p.id, *p.with, representations.at(child),
                                                  representations.at(parent), reversed, units)});
    }

    // A mapped item twice in one group would give two sites of one path: the first listing counts.
    std::set<std::pair<std::uint64_t, std::uint64_t>> listed;
    for (const auto& [id, representation] : representations) {
        for (const std::uint64_t m : representation.items) {
            const part21::Instance* instance = entities.instances().find(m);
            const Record* record = instance != nullptr ? instance->record("MAPPED_ITEM") : nullptr;
            // The key holds the group's root rather than `id`, so an item listed by two united
            // representations is caught too. Items that are not mapped items are left before they
            // enter `listed`.
            if (record == nullptr || !listed.emplace(groups.root(id), m).second) continue;
            auto mapped = mapping(entities, m, *record, representations, representation, units);
            // When even the child is unknown, the item's own id fills the child's place, so the
            // edge still carries the refusal to whoever reads it.
            if (mapped)
                out.push_back(Edge{m, mapped->child, id, std::move(mapped->transform)});
            else
                out.push_back(Edge{m, m, id, std::unexpected(std::move(mapped.error()))});
        }
    }
    return out;
}

// Carries the first frame onto the second: into the first frame's own coordinates, then out
// through the second. With equal axes and origins at (1,0,0) and (10,0,0), the point (1,0,0) goes
// to (0,0,0) and then to (10,0,0), a shift of 9 along x.
Transform displacement(const Entities& entities, std::uint64_t referrer, std::uint64_t item_1,
                       std::uint64_t context_1, std::uint64_t item_2, std::uint64_t context_2, const UnitsOf& units) {
    // Units are looked up per context, so a child and a parent modelled in different units have
    // their frames read each in its own.
    const Units from = NORVE_TRY(units(context_1));
    const math::Frame first = NORVE_TRY(from.placement_frame(entities, referrer, item_1));
    const Units to = NORVE_TRY(units(context_2));
    const math::Frame second = NORVE_TRY(to.placement_frame(entities, referrer, item_2));
    return first.as_isometry().inverse().then(second.as_isometry());
}

}  // namespace norve::io::step::reader::assembly
