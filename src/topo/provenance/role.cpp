/*
 * Turns roles and origins into text, built from the inside out: `Origin` hands over to its shape
 * or its `Role`, and `Role` writes a kind word, a colon and the text of its payload. Several names
 * come from tables indexed by an enum value or a variant index, so the order of each table must
 * match the order of its declaration.
 */
#include "topo/provenance/role.h"

#include <type_traits>

namespace norve::topo {

std::string_view text(Coord c) {
    switch (c) {
        case Coord::X: return "X";
        case Coord::Y: return "Y";
        case Coord::Z: return "Z";
    }
    // Reached only by a value that is none of the three enumerators.
    return "?";
}

std::string_view text(Side s) { return s == Side::Min ? "Min" : "Max"; }

std::string_view text(PlaneSide s) { return s == PlaneSide::Positive ? "Positive" : "Negative"; }

std::string_view text(Relation r) { return r == Relation::Generated ? "generated" : "modified"; }

namespace {

// Min and Max, for example, give "[Min, Max]".
template <std::size_t N>
std::string sides_text(const std::array<Side, N>& sides) {
    std::string out = "[";
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) out += ", ";
        out += text(sides[i]);
    }
    return out + "]";
}

}  // namespace

std::string_view BoxPart::name() const {
    // Ordered as the alternatives of `value_`; a new alternative needs its name at the same
    // position.
    static constexpr std::string_view names[] = {"Body", "Shell", "Face", "Edge", "Vertex"};
    return names[value_.index()];
}

// A face on X and Min reads "Face(X, Min)". Body and Shell match no branch and stay bare names.
std::string BoxPart::text() const {
    std::string out(name());
    std::visit(
        [&](const auto& p) {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, Face>) {
                out += "(";
                // Qualified because the member `text` hides the free functions of that name.
                out += topo::text(p.coord);
                out += ", ";
                out += topo::text(p.side);
                out += ")";
            } else if constexpr (std::is_same_v<P, Edge>) {
                out += " { along: ";
                out += topo::text(p.along);
                out += ", sides: " + sides_text(p.sides) + " }";
            } else if constexpr (std::is_same_v<P, Vertex>) {
                out += "(" + sides_text(p.sides) + ")";
            }
        },
        value_);
    return out;
}

std::string_view text(CylinderPart p) {
    static constexpr std::string_view names[] = {
        "Body", "Shell", "Wall", "BottomCap", "TopCap", "BottomRim", "TopRim", "Seam", "BottomVertex", "TopVertex",
    };
    return names[static_cast<std::size_t>(p)];
}

// Kinds without loop numbers are listed and the rest default to true, so a newly added kind prints
// a payload unless it is named here.
bool SweepPart::has_payload() const {
    switch (kind_) {
        case Kind::Body:
        case Kind::Shell:
        case Kind::StartCap:
        case Kind::EndCap: return false;
        default: return true;
    }
}

// Decides whether `second_` is labelled a vertex or a segment in the text.
bool SweepPart::counts_vertices() const {
    return kind_ == Kind::Rise || kind_ == Kind::StartVertex || kind_ == Kind::EndVertex;
}

std::string_view SweepPart::name() const {
    static constexpr std::string_view names[] = {
        "Body", "Shell", "Cavity", "StartCap", "EndCap", "Side", "StartEdge", "EndEdge", "Rise", "StartVertex", "EndVertex",
    };
    return names[static_cast<std::size_t>(kind_)];
}

std::string SweepPart::text() const {
    std::string out(name());
    // Otherwise the two numbers follow, as in "Side { loop_index: 0, segment: 2 }".
    if (!has_payload()) return out;
    out += " { loop_index: " + std::to_string(loop_index_);
    out += counts_vertices() ? ", vertex: " : ", segment: ";
    out += std::to_string(second_) + " }";
    return out;
}

std::string SplitPart::text() const { return "Cap(" + std::string(topo::text(cap)) + ")"; }

std::string_view Role::kind_word(Kind kind) {
    static constexpr std::string_view words[] = {"box", "cylinder", "extrude", "revolve", "file", "consumer", "split"};
    return words[static_cast<std::size_t>(kind)];
}

// `kind_` and the alternative held in `payload_` must agree, or `std::get` throws. A file entity
// with id 12 and instance 0 gives "file:#12/0".
std::string Role::text() const {
    std::string out(kind_word(kind_));
    out += ':';
    switch (kind_) {
        case Kind::Box: out += std::get<BoxPart>(payload_).text(); break;
        case Kind::Cylinder: out += topo::text(std::get<CylinderPart>(payload_)); break;
        case Kind::Extrude:
        case Kind::Revolve: out += std::get<SweepPart>(payload_).text(); break;
        case Kind::File: {
            const FileEntity& f = std::get<FileEntity>(payload_);
            out += "#" + std::to_string(f.id) + "/" + std::to_string(f.instance);
            break;
        }
        case Kind::Consumer: {
            const ConsumerKey& c = std::get<ConsumerKey>(payload_);
            out += std::to_string(c.namespace_) + "/" + std::to_string(c.key);
            break;
        }
        case Kind::Split: out += std::get<SplitPart>(payload_).text(); break;
    }
    return out;
}

std::string Origin::text() const {
    // A null entity means the origin holds a role, so the `std::get` below cannot fail for an
    // origin with a value.
    if (const Shape* s = entity()) return s->text();
    return std::get<Role>(value_).text();
}

}  // namespace norve::topo
