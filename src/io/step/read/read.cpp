// io/step/read/read.cpp: the read driver: the parse, then every solid of the file at each of
// its placements, the product tree and the colours, in one model transaction.
#include "io/step/read/read.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "check/check.h"
#include "io/step/read/assembly/placements.h"
#include "io/step/read/entities.h"
#include "io/step/read/geometry/geometry.h"
#include "io/step/read/parser.h"
#include "io/step/read/products/colours/colours.h"
#include "platform/overload.h"
#include "platform/try.h"

namespace norve::io::step::reader {

namespace {

using part21::Instance;
using part21::Record;

// The instance numbers of the file's solids, and of those among them the reader has no form for.
struct Roots {
    std::set<std::uint64_t> all;
    std::set<std::uint64_t> unsupported;
};

bool is_solid(std::string_view name) { return name == "MANIFOLD_SOLID_BREP" || name == "BREP_WITH_VOIDS"; }

bool is_unsupported_solid(std::string_view name) {
    return name == "FACETED_BREP" || name == "TESSELLATED_SOLID" || name == "TESSELLATED_SHELL" ||
           name == "FACE_BASED_SURFACE_MODEL" || name == "SHELL_BASED_SURFACE_MODEL";
}

// Instances are visited in increasing number, so every insertion goes at the end.
Roots solid_roots(const part21::InstanceMap& instances) {
    Roots out;
    for (const auto& [number, instance] : instances) {
        bool solid = false;
        bool unsupported = false;
        for (const Record& r : instance.records()) {
            solid = solid || is_solid(r.name);
            unsupported = unsupported || is_unsupported_solid(r.name);
        }
        if (solid) {
            out.all.insert(out.all.end(), number);
        } else if (unsupported) {
            out.all.insert(out.all.end(), number);
            out.unsupported.insert(out.unsupported.end(), number);
        }
    }
    return out;
}

// Which unsupported roots some representation lists among its items: the constructive geometry
// representations apart from every other. Only the unsupported roots are ever asked about, so
// only they are kept.
struct Items {
    std::set<std::uint64_t> representation;
    std::set<std::uint64_t> construction;
};

Items representation_items(const part21::InstanceMap& instances, const std::set<std::uint64_t>& wanted) {
    Items out;
    if (wanted.empty()) return out;
    static constexpr std::string_view kSuffix = "REPRESENTATION";
    for (const auto& entry : instances) {
        for (const Record& r : entry.second.records()) {
            if (!r.name.ends_with(kSuffix) || r.params.size() < 2) continue;
            const auto* list = r.params[1].get_if<part21::Param::List>();
            if (list == nullptr) continue;
            std::set<std::uint64_t>& into =
                r.name == "CONSTRUCTIVE_GEOMETRY_REPRESENTATION" ? out.construction : out.representation;
            for (const part21::Param& item : list->items)
                if (const auto* ref = item.get_if<part21::Param::Reference>(); ref && wanted.contains(ref->number))
                    into.insert(ref->number);
        }
    }
    return out;
}

// The units of each representation context, read on first use and kept for the read.
class UnitsCache {
public:
    UnitsCache(const Entities& entities, LengthUnit unit) : entities_(entities), unit_(unit) {}

    const std::expected<Units, Refusal>& of(std::uint64_t context) {
        auto it = cache_.find(context);
        if (it == cache_.end()) it = cache_.emplace(context, Units::of_context(entities_, context, unit_)).first;
        return it->second;
    }

private:
    const Entities& entities_;
    LengthUnit unit_;
    std::map<std::uint64_t, std::expected<Units, Refusal>> cache_;
};

// The outcome of one placement record by the first rule that applies; an interruption of the
// solid's build ends the read.
std::expected<std::expected<topology::Solid, Refusal>, math::Interrupted> outcome(
    topo::Model& model, const Entities& entities, const Roots& roots, const Items& items,
    const assembly::Placed& placed, const std::expected<Units, Refusal>* units, math::Meter& meter) {
    using Outcome = std::expected<topology::Solid, Refusal>;
    if (roots.unsupported.contains(placed.solid)) {
        std::string what = describe(entities.instances().at(placed.solid));
        if (items.construction.contains(placed.solid) && !items.representation.contains(placed.solid))
            what += " in a CONSTRUCTIVE_GEOMETRY_REPRESENTATION";
        return Outcome(std::unexpected(Refusal::Unsupported{placed.solid, std::move(what)}));
    }
    if (units == nullptr)
        return Outcome(
            std::unexpected(malformed(placed.solid, "no representation holds the solid, so it has no units")));
    if (!*units) return Outcome(std::unexpected(units->error()));
    std::optional<math::Isometry> placement;
    if (placed.placement) {
        if (!*placed.placement) return Outcome(std::unexpected(placed.placement->error()));
        placement = **placed.placement;
    }
    const geometry::Geometry context(entities, **units, placement);
    // A body the read hands out must pass the full check; the build runs it, its rows ticking the
    // read's meter, and a body it refuses leaves nothing behind.
    auto solid = context.solid(model, placed.solid, placed.instance, meter, check::Level::Full);
    if (solid) return Outcome(std::move(*solid));
    if (const math::Interrupted* stop = solid.error().interrupted()) return std::unexpected(*stop);
    return Outcome(std::unexpected(std::move(*solid.error().refused())));
}

}  // namespace

std::string ReadError::message() const {
    return std::visit(platform::Overload{
                          [](const Part21& e) { return e.error.message(); },
                          [](const Interrupted& e) { return e.record.message(); },
                      },
                      value_);
}

std::expected<Read, ReadError> read(topo::Model& model, std::string_view text, LengthUnit unit, math::Meter& meter) {
    // The parse asks the caller's poll as it goes, so that a cancel stops a long text, but counts
    // no step: a budget counts the same steps whatever the length of the text.
    auto exchange = part21::parse(text, meter);
    if (!exchange) {
        if (const auto* stop = std::get_if<math::Interrupted>(&exchange.error())) return std::unexpected(*stop);
        return std::unexpected(ReadError::Part21{std::get<part21::Part21Error>(std::move(exchange.error()))});
    }
    return model.transaction([&] { return read_solids(model, *exchange, unit, meter); });
}

std::expected<Read, ReadError> read_solids(topo::Model& model, const part21::Exchange& exchange, LengthUnit unit,
                                           math::Meter& meter) {
    // Each pass over the whole file asks the caller's poll first, counting no step, so that a
    // cancel is seen between passes over a file of millions of instances.
    const auto poll = [&meter]() -> std::expected<void, ReadError> {
        if (auto polled = meter.poll(); !polled) return std::unexpected(polled.error());
        return {};
    };
    const Entities entities(exchange.instances);
    NORVE_TRY(poll());
    const Roots roots = solid_roots(exchange.instances);
    NORVE_TRY(poll());
    const Items items = representation_items(exchange.instances, roots.unsupported);

    UnitsCache units(entities, unit);
    const assembly::UnitsOf units_of = [&](std::uint64_t context) { return units.of(context); };
    auto flat = assembly::placements(entities, roots.all, units_of, meter);
    if (!flat) return std::unexpected(flat.error());

    Read out;
    out.solids.reserve(flat->placed.size());
    products::SolidIndex index;
    for (std::size_t i = 0; i < flat->placed.size(); ++i)
        index.emplace(std::pair{flat->placed[i].solid, flat->placed[i].instance}, i);

    for (const assembly::Placed& placed : flat->placed) {
        if (auto ticked = meter.tick(); !ticked) return std::unexpected(ticked.error());
        const std::expected<Units, Refusal>* context_units = placed.context ? &units.of(*placed.context) : nullptr;
        auto result = outcome(model, entities, roots, items, placed, context_units, meter);
        if (!result) return std::unexpected(result.error());
        std::optional<double> uncertainty;
        if (context_units != nullptr && *context_units) uncertainty = (*context_units)->uncertainty;
        out.solids.push_back(ReadSolid{placed.solid, placed.instance, std::move(*result), uncertainty});
    }

    auto tree = products::build(exchange.instances, *flat, index, meter);
    if (!tree) return std::unexpected(tree.error());
    out.products = std::move(*tree);
    NORVE_TRY(poll());
    colours::Colours::of(exchange.instances).apply(out.products, out.solids);
    return out;
}

}  // namespace norve::io::step::reader
