// topo/provenance/provenance.h
#pragma once
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/node_pool.h"
#include "platform/small_list.h"
#include "topo/handle.h"
#include "topo/idmap.h"
#include "topo/provenance/role.h"

// How entities came about: roles (role.h) name the parts of what an operation makes, and a
// `Provenance` records what each output entity was made from.
namespace norve::topo {

// Appends `shape` unless the list already holds it (kind, index, generation and orientation):
// a list keeps the order in which its shapes were first added.
template <class List>
void push_once(List& list, Shape shape) {
    for (const Shape& s : list)
        if (s == shape) return;
    list.push_back(shape);
}

// What an operation made of its origins: for each origin the outputs it generated and the
// pieces it was modified into, each list in the operation's split order (first-added first,
// never a repeat), and the input entities with no image in the result. A plain value naming
// entities by id only; every query is total, and maps and the set iterate ascending.
class Provenance {
public:
    // An origin's outputs: almost always one, which the list holds in place, so an entry costs
    // the map's node alone; the nodes of one map come from its own pool, a few blocks in all.
    using Shapes = platform::SmallList<Shape, 1>;
    using Map = std::map<Origin, Shapes, std::less<Origin>, platform::PoolAllocator<std::pair<const Origin, Shapes>>>;

    Provenance() = default;
    // A record holding exactly these containers, as a reader that has checked them builds one.
    static Provenance from_parts(Map generated, Map modified, std::set<Shape> deleted) {
        Provenance p;
        p.generated_ = std::move(generated);
        p.modified_ = std::move(modified);
        p.deleted_ = std::move(deleted);
        return p;
    }

    // `origin` (a role or an input entity) generated `output`; a `Body` handle converts into
    // the shape of its body id with the handle's orientation.
    void add_generated(const Origin& origin, Shape output) { push(generated_, origin, output); }
    // The input entity `input` was modified into `piece`.
    void add_modified(Shape input, Shape piece) { push(modified_, Origin(input), piece); }
    // `input` has no image in the result; inserting it again changes nothing.
    void add_deleted(Shape input) { deleted_.insert(input); }

    const Map& generated() const { return generated_; }
    const Map& modified() const { return modified_; }
    const std::set<Shape>& deleted() const { return deleted_; }
    bool is_deleted(Shape shape) const { return deleted_.contains(shape); }

    // The origin's list, or an empty view; valid until the record is next changed.
    std::span<const Shape> generated_from(const Origin& origin) const { return list_of(generated_, origin); }
    std::span<const Shape> modified_from(const Origin& origin) const { return list_of(modified_, origin); }
    // Every (relation, origin) whose list holds `output`, by origin, Generated before Modified.
    std::vector<std::pair<Relation, Origin>> origins(Shape output) const;
    // Every shape of any list, each once, ascending; the deleted set is not included.
    std::set<Shape> outputs() const;
    // Every origin with an entry under either relation, each once, ascending.
    std::set<Origin> origins_recorded() const;

    // Lines "origin generated +f5 ...", then "origin modified ...", then "+e3 deleted", each
    // ended by a line feed; the empty record has the empty text.
    std::string text() const;

    // The chain of this record's operation followed by `next`'s, which worked on its results,
    // reported against this record's inputs. Neither record changes.
    Provenance then(const Provenance& next) const;
    // Every entity named, origins included, rewritten through `map` with its orientation kept;
    // an id the map lacks stays as it is, roles pass unchanged, and entries or shapes that land
    // on one image merge in the order of the old origins.
    Provenance mapped(const IdMap& map) const;

    // Same maps with equal lists (same shapes, same order) and the same deleted set.
    friend bool operator==(const Provenance& a, const Provenance& b) {
        return a.generated_ == b.generated_ && a.modified_ == b.modified_ && a.deleted_ == b.deleted_;
    }

private:
    // A list longer than this is also held as a set (`long_lists_`), so that adding to it takes
    // a lookup rather than a scan of the list: one origin may make thousands of outputs.
    static constexpr std::size_t kScannedShapes = 16;

    // Appends `shape` to the origin's list in `map` (one of this record's) unless it holds it.
    void push(Map& map, const Origin& origin, Shape shape);

    static std::span<const Shape> list_of(const Map& map, const Origin& origin) {
        auto it = map.find(origin);
        if (it == map.end()) return {};
        return it->second;
    }

    Map generated_;
    Map modified_;
    std::set<Shape> deleted_;
    // The shapes of each list past `kScannedShapes`, by relation (modified or not) and origin,
    // made from the list when it first grows past that length: a cache of the lists, which no
    // comparison reads.
    std::map<std::pair<bool, Origin>, std::set<Shape>> long_lists_;
};

}  // namespace norve::topo
