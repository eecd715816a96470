// io/step/read/assembly/placements.cpp: the walk of the assembly graph from its top-level groups,
// its sites and every placement of every solid.
#include "io/step/read/assembly/placements.h"

#include <algorithm>
#include <string>

#include "io/step/read/assembly/graph.h"
#include "platform/try.h"

namespace norve::io::step::reader::assembly {

namespace {

using Path = std::vector<std::uint64_t>;

// Paths deeper than this many edges are recorded but not followed further.
constexpr std::size_t kDepthLimit = 64;

// One node still to walk: its placement in top-level coordinates (none at a top root), its path,
// the chain of groups from its top root, its group and the edge that reached it.
struct Entry {
    std::optional<Transform> placement;
    Path path;
    Path chain;
    std::uint64_t rep = 0;
    const Edge* edge = nullptr;
};

// One node walked.
struct Walked {
    std::uint64_t root = 0;
    Path path;
    std::uint64_t rep = 0;
    const Edge* edge = nullptr;
};

// One stored placement of a solid: the context it is read with, its placement, and its number
// among the solid's placements once the walk is over.
struct Stored {
    std::uint64_t context = 0;
    std::optional<Transform> placement;
    std::uint32_t instance = 0;
    // Reached from a top-level group that is a product's shape.
    bool product = false;
};

// The placement of a node reached by `edge` from a node placed at `above`. The edge's own
// refusal wins over one from above.
std::optional<Transform> below(const Edge& edge, const std::optional<Transform>& above) {
    if (!edge.transform) return edge.transform;
    if (above && !*above) return *above;
    if (!above) return edge.transform;
    return Transform(edge.transform->then(**above));
}

// The state of one call of `placements`.
class Walk {
public:
    Walk(const std::set<std::uint64_t>& solids, std::map<std::uint64_t, Representation> representations,
         std::map<std::uint64_t, std::uint64_t> definitions, Groups groups, std::vector<Edge> edges)
        : solids_(solids),
          representations_(std::move(representations)),
          definitions_(std::move(definitions)),
          groups_(std::move(groups)),
          edges_(std::move(edges)) {
        group_solids();
        for (const auto& entry : definitions_) product_groups_.insert(groups_.root(entry.first));
        for (std::size_t i = 0; i < edges_.size(); ++i) {
            by_parent_[groups_.root(edges_[i].parent)].push_back(i);
            has_parent_.insert(groups_.root(edges_[i].child));
        }
    }

    std::expected<void, math::Interrupted> walk(math::Meter& meter);
    Flat flat() &&;

private:
    void group_solids();
    void push_below(const Entry& entry, std::vector<Entry>& stack) const;
    // Every solid of a group that the walk left unreached below `stack` gets the refusal naming
    // the representation whose site would have passed the limit.
    void cut(const std::vector<Entry>& stack);
    std::vector<Site> sites();
    std::vector<Placed> placed();

    const std::set<std::uint64_t>& solids_;
    std::map<std::uint64_t, Representation> representations_;
    std::map<std::uint64_t, std::uint64_t> definitions_;
    Groups groups_;
    std::vector<Edge> edges_;
    // Per group root, its solids (ascending) with the context of the first representation of the
    // group listing each.
    std::map<std::uint64_t, std::map<std::uint64_t, std::uint64_t>> group_solids_;
    // Per solid, the context of the first representation listing it.
    std::map<std::uint64_t, std::uint64_t> first_context_;
    // Per group root, the edges placing something in it, in the order made.
    std::map<std::uint64_t, std::vector<std::size_t>> by_parent_;
    std::set<std::uint64_t> has_parent_;
    // The groups that are a product's shape.
    std::set<std::uint64_t> product_groups_;

    std::vector<Walked> walked_;
    std::map<std::uint64_t, std::map<Path, Stored>> stored_;
    std::optional<Refusal> cut_refusal_;
    std::set<std::uint64_t> cut_solids_;
};

void Walk::group_solids() {
    for (const auto& [id, representation] : representations_) {
        for (const std::uint64_t item : representation.items) {
            if (!solids_.contains(item)) continue;
            group_solids_[groups_.root(id)].emplace(item, representation.context);
            first_context_.emplace(item, representation.context);
        }
    }
}

std::expected<void, math::Interrupted> Walk::walk(math::Meter& meter) {
    std::vector<Entry> stack;
    for (auto it = representations_.rbegin(); it != representations_.rend(); ++it) {
        const std::uint64_t id = it->first;
        if (groups_.root(id) == id && !has_parent_.contains(id)) stack.push_back(Entry{std::nullopt, {}, {id}, id});
    }
    // Placements stored so far, a site that stores none counting as one: the memory the walk
    // holds and the solids the read will build both grow with it.
    std::size_t stored = 0;
    while (!stack.empty()) {
        const auto listed = group_solids_.find(stack.back().rep);
        const std::size_t cost = listed != group_solids_.end() ? std::max<std::size_t>(listed->second.size(), 1) : 1;
        if (cost > kPlacementLimit - stored) {
            cut(stack);
            return {};
        }
        for (std::size_t k = 0; k < cost; ++k)
            if (auto ticked = meter.tick(); !ticked) return std::unexpected(ticked.error());
        stored += cost;
        Entry entry = std::move(stack.back());
        stack.pop_back();
        const bool product = product_groups_.contains(entry.chain.front());
        if (listed != group_solids_.end())
            for (const auto& [solid, context] : listed->second) {
                const auto [at, added] = stored_[solid].try_emplace(entry.path, Stored{context, entry.placement});
                at->second.product = at->second.product || product;
            }
        push_below(entry, stack);
        walked_.push_back(Walked{entry.chain.front(), std::move(entry.path), entry.rep, entry.edge});
    }
    return {};
}

void Walk::push_below(const Entry& entry, std::vector<Entry>& stack) const {
    if (entry.path.size() >= kDepthLimit) return;
    const auto list = by_parent_.find(entry.rep);
    if (list == by_parent_.end()) return;
    // Last to first, so that the stack hands them out in list order.
    for (auto k = list->second.rbegin(); k != list->second.rend(); ++k) {
        const Edge& edge = edges_[*k];
        const std::uint64_t child = groups_.root(edge.child);
        if (std::find(entry.chain.begin(), entry.chain.end(), child) != entry.chain.end()) continue;
        Entry next{below(edge, entry.placement), entry.path, entry.chain, child, &edge};
        next.path.push_back(edge.source);
        next.chain.push_back(child);
        stack.push_back(std::move(next));
    }
}

void Walk::cut(const std::vector<Entry>& stack) {
    // A node reached through an unreadable mapped item is named by the representation listing it.
    const Entry& next = stack.back();
    const std::uint64_t named = representations_.contains(next.rep) ? next.rep : next.edge->parent;
    cut_refusal_ = Refusal::Unsupported{
        named, "an assembly placing shapes at more than " + std::to_string(kPlacementLimit) + " sites"};
    // Every group reachable from a node not walked, each visited once.
    std::set<std::uint64_t> reached;
    std::vector<std::uint64_t> pending;
    for (const Entry& entry : stack)
        if (reached.insert(entry.rep).second) pending.push_back(entry.rep);
    while (!pending.empty()) {
        const std::uint64_t rep = pending.back();
        pending.pop_back();
        if (const auto listed = group_solids_.find(rep); listed != group_solids_.end())
            for (const auto& entry : listed->second) cut_solids_.insert(entry.first);
        if (const auto list = by_parent_.find(rep); list != by_parent_.end())
            for (const std::size_t k : list->second)
                if (const std::uint64_t child = groups_.root(edges_[k].child); reached.insert(child).second)
                    pending.push_back(child);
    }
}

std::vector<Site> Walk::sites() {
    std::sort(walked_.begin(), walked_.end(), [](const Walked& a, const Walked& b) {
        return a.root != b.root ? a.root < b.root : a.path < b.path;
    });
    std::vector<Site> out;
    out.reserve(walked_.size());
    for (Walked& w : walked_) {
        Site site{w.root, std::move(w.path), w.rep,
                  w.edge != nullptr ? w.edge->transform : Transform(math::Isometry::identity()), {}};
        if (const auto listed = group_solids_.find(w.rep); listed != group_solids_.end()) {
            site.solids.reserve(listed->second.size());
            // A site outside the products does not list a solid that products place.
            const bool product = product_groups_.contains(w.root);
            for (const auto& entry : listed->second) {
                const std::map<Path, Stored>& paths = stored_.at(entry.first);
                if (const auto at = paths.find(site.path); at != paths.end() && (product || !at->second.product))
                    site.solids.emplace_back(entry.first, at->second.instance);
            }
        }
        out.push_back(std::move(site));
    }
    return out;
}

std::vector<Placed> Walk::placed() {
    std::vector<Placed> out;
    for (const std::uint64_t solid : solids_) {
        std::optional<std::uint64_t> context;
        if (const auto first = first_context_.find(solid); first != first_context_.end()) context = first->second;
        std::uint32_t instance = 0;
        if (const auto paths = stored_.find(solid); paths != stored_.end())
            for (const auto& entry : paths->second)
                out.push_back(Placed{entry.second.context, entry.second.placement, solid, instance++});
        if (cut_solids_.contains(solid))
            out.push_back(Placed{context, Transform(std::unexpected(*cut_refusal_)), solid, instance++});
        else if (instance == 0)
            out.push_back(Placed{context, std::nullopt, solid, 0});
    }
    return out;
}

Flat Walk::flat() && {
    for (auto& [solid, paths] : stored_)
        if (std::ranges::any_of(paths, [](const auto& entry) { return entry.second.product; }))
            std::erase_if(paths, [](const auto& entry) { return !entry.second.product; });
    // Each solid's placements are numbered in path order.
    for (auto& [solid, paths] : stored_) {
        std::uint32_t instance = 0;
        for (auto& entry : paths) entry.second.instance = instance++;
    }
    Flat out;
    out.sites = sites();
    out.placed = placed();
    for (const auto& entry : representations_) out.groups[groups_.root(entry.first)].push_back(entry.first);
    out.definitions = std::move(definitions_);
    return out;
}

}  // namespace

std::expected<Flat, math::Interrupted> placements(const Entities& entities, const std::set<std::uint64_t>& solids,
                                                  const UnitsOf& units, math::Meter& meter) {
    // The passes over the whole file ask the poll between them, counting no step.
    NORVE_TRY(meter.poll());
    auto found = representations(entities.instances());
    NORVE_TRY(meter.poll());
    auto shapes = definitions(entities.instances());
    Groups groups(found);
    NORVE_TRY(meter.poll());
    auto placing = edges(entities, found, shapes, groups, units);
    NORVE_TRY(meter.poll());
    Walk walk(solids, std::move(found), std::move(shapes), std::move(groups), std::move(placing));
    if (auto walked = walk.walk(meter); !walked) return std::unexpected(walked.error());
    return std::move(walk).flat();
}

}  // namespace norve::io::step::reader::assembly
