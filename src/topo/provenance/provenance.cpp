/*
 * Keeps, for each origin, ordered lists of the shapes it generated or was modified into, and
 * answers queries by walking those lists. Additions go through `push`, which drops repeats and
 * moves to a set lookup once a list is long. `then` and `mapped` build a fresh record through the
 * same `push`, so their results keep the no-repeat rule, and they leave their operands unchanged.
 * `then` relies on `outputs` to tell intermediate shapes from inputs.
 */
#include "topo/provenance/provenance.h"

#include <algorithm>

namespace norve::topo {

namespace {

// Null means the origin has no entry, which is distinct from an entry with an empty list. The
// pointer refers into `map`.
const Provenance::Shapes* list_in(const Provenance::Map& map, const Origin& origin) {
    auto it = map.find(origin);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

// `map` must be this object's own `generated_` or `modified_`, since its address picks the cache
// key. Up to 16 shapes the list is scanned; the 17th distinct shape finds 16 in the list, seeds
// the set with them and is then added to both.
void Provenance::push(Map& map, const Origin& origin, Shape shape) {
    Shapes& list = map[origin];
    if (list.size() < kScannedShapes) {
        push_once(list, shape);
        return;
    }
    std::set<Shape>& seen = long_lists_[{&map == &modified_, origin}];
    // The list holds at least 16 shapes here, so an empty set can only be one just created.
    if (seen.empty()) seen.insert(list.begin(), list.end());
    if (seen.insert(shape).second) list.push_back(shape);
}

std::vector<std::pair<Relation, Origin>> Provenance::origins(Shape output) const {
    std::vector<std::pair<Relation, Origin>> out;
    auto holds = [&](const Shapes& list) {
        return std::find(list.begin(), list.end(), output) != list.end();
    };
    for (const auto& [origin, list] : generated_)
        if (holds(list)) out.emplace_back(Relation::Generated, origin);
    for (const auto& [origin, list] : modified_)
        if (holds(list)) out.emplace_back(Relation::Modified, origin);
    // The passes yield all generated entries and then all modified ones; sorting by origin brings
    // both relations of one origin together.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second < b.second;
        return a.first < b.first;
    });
    return out;
}

std::set<Shape> Provenance::outputs() const {
    std::set<Shape> out;
    for (const Map* map : {&generated_, &modified_})
        for (const auto& [origin, list] : *map) out.insert(list.begin(), list.end());
    return out;
}

std::set<Origin> Provenance::origins_recorded() const {
    std::set<Origin> out;
    for (const Map* map : {&generated_, &modified_})
        for (const auto& entry : *map) out.insert(entry.first);
    return out;
}

std::string Provenance::text() const {
    std::string out;
    auto lines = [&](const Map& map, std::string_view word) {
        // An origin with an empty list still gets its line, ending after the word.
        for (const auto& [origin, list] : map) {
            out += origin.text();
            out += ' ';
            out += word;
            for (const Shape& s : list) {
                out += ' ';
                out += s.text();
            }
            out += '\n';
        }
    };
    lines(generated_, "generated");
    lines(modified_, "modified");
    for (const Shape& s : deleted_) out += s.text() + " deleted\n";
    return out;
}

// Works in three steps: follow this record's outputs through `next`, add the entries of `next`
// that do not start from such an output, then mark inputs that lost all their pieces as deleted.
Provenance Provenance::then(const Provenance& next) const {
    const std::set<Shape> produced = outputs();
    std::set<Shape> reworked;  // the entity origins of `next`
    for (const Origin& o : next.origins_recorded())
        if (const Shape* s = o.entity()) reworked.insert(*s);

    Provenance result;
    result.deleted_ = deleted_;
    // A shape this record produced is an intermediate, not an input, so its deletion is not
    // reported.
    for (const Shape& s : next.deleted_)
        if (!produced.contains(s)) result.deleted_.insert(s);

    for (Relation r1 : {Relation::Generated, Relation::Modified}) {
        const Map& first_map = r1 == Relation::Generated ? generated_ : modified_;
        Map& own = r1 == Relation::Generated ? result.generated_ : result.modified_;
        for (const auto& [origin, list] : first_map) {
            for (const Shape& o : list) {
                const Shapes* pieces = list_in(next.modified_, Origin(o));
                if (reworked.contains(o)) {
                    // Images stay modified pieces only when both steps modified.
                    if (const Shapes* made = list_in(next.generated_, Origin(o)))
                        for (const Shape& p : *made) result.push(result.generated_, origin, p);
                    if (pieces) {
                        Map& into = r1 == Relation::Modified ? result.modified_ : result.generated_;
                        for (const Shape& p : *pieces) result.push(into, origin, p);
                    }
                }
                const bool replaced = pieces && !pieces->empty();
                // An intermediate survives as itself unless deleted or replaced by pieces. If a
                // was modified into b and `next` modified b into c and d, a ends with c and d; if
                // `next` only generated c from b, a keeps b as modified and gains c as generated.
                if (!next.deleted_.contains(o) && !replaced) result.push(own, origin, o);
            }
        }
    }

    for (Relation r2 : {Relation::Generated, Relation::Modified}) {
        const Map& next_map = r2 == Relation::Generated ? next.generated_ : next.modified_;
        Map& into = r2 == Relation::Generated ? result.generated_ : result.modified_;
        for (const auto& [origin, list] : next_map) {
            // Entries starting from a produced shape were already chained above; roles and
            // untouched inputs pass through.
            if (const Shape* s = origin.entity(); s && produced.contains(*s)) continue;
            for (const Shape& p : list) result.push(into, origin, p);
        }
    }

    // If a was modified into b alone and `next` deleted b, a has no modified piece left and counts
    // as deleted.
    for (const auto& [origin, list] : modified_) {
        const Shape* s = origin.entity();
        if (!s) continue;
        const Shapes* kept = list_in(result.modified_, origin);
        if (!kept || kept->empty()) result.deleted_.insert(*s);
    }
    return result;
}

Provenance Provenance::mapped(const IdMap& map) const {
    auto image = [&](Shape s) { return map.map(s).value_or(s); };
    Provenance result;
    for (Relation r : {Relation::Generated, Relation::Modified}) {
        const Map& from = r == Relation::Generated ? generated_ : modified_;
        Map& into = r == Relation::Generated ? result.generated_ : result.modified_;
        for (const auto& [origin, list] : from) {
            const Origin target = origin.entity() ? Origin(image(*origin.entity())) : origin;
            // Going through `push` merges lists whose origins meet: if f1 with e1 and f2 with e1,
            // e2 both map to f7, f7 holds e1, e2.
            for (const Shape& s : list) result.push(into, target, image(s));
        }
    }
    for (const Shape& s : deleted_) result.deleted_.insert(image(s));
    return result;
}

}  // namespace norve::topo
