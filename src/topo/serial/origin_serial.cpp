/*
 * Converts an origin, either a shape or a role nested up to three tags deep, to and from JSON and
 * binary. On the JSON side variant_of turns a tag into an index into a name table and hands back
 * the content, which the read functions then take apart level by level. On the binary side the
 * same indices travel as varints, and index_below bounds them before they are cast. The two forms
 * share the enumerator values: a position in a name table, an enumerator and a binary index have
 * to be the same number. Errors leave through NORVE_TRY at the first failure, so the order of the
 * reads decides which error a caller sees.
 */
#include "topo/serial/origin_serial.h"

#include <array>
#include <optional>
#include <string_view>

namespace norve::topo {

using platform::BinaryError;
using platform::BinaryReader;
using platform::BinaryWriter;
using platform::JsonError;
using platform::JsonValue;
using platform::JsonWriter;

namespace {

template <class E>
using JsonRead = std::expected<E, JsonError>;

JsonError error(std::string text) { return JsonError{std::move(text)}; }

// In these tables the position is the value: readers cast the index of the matching name to the
// enum, and most writers index the table with the enumerator. "Max" stands at 1 in kSideNames, so
// it reads as static_cast<Side>(1). Reordering a table, or inserting a name in the middle, changes
// what both the JSON and the cast mean.
constexpr std::array<std::string_view, 2> kOriginNames{"Entity", "Role"};
constexpr std::array<std::string_view, 7> kRoleNames{"Box", "Cylinder", "Extrude", "Revolve", "File", "Consumer", "Split"};
// The order here is the order of the cases in read_box and of its list of content kinds. The
// writer takes the name from the part itself, so those names have to equal these for written text
// to read back.
constexpr std::array<std::string_view, 5> kBoxNames{"Body", "Shell", "Face", "Edge", "Vertex"};
constexpr std::array<std::string_view, 10> kCylinderNames{"Body",    "Shell",  "Wall", "BottomCap",    "TopCap",
                                                          "BottomRim", "TopRim", "Seam", "BottomVertex", "TopVertex"};
// The positions matter beyond the cast to SweepPart::Kind: read_sweep decides by index that 2
// (Cavity) and 5 to 10 (Side to EndVertex) carry indices, while 0, 1, 3 and 4 do not.
constexpr std::array<std::string_view, 11> kSweepNames{"Body",     "Shell",   "Cavity", "StartCap",    "EndCap",   "Side",
                                                       "StartEdge", "EndEdge", "Rise",   "StartVertex", "EndVertex"};
constexpr std::array<std::string_view, 1> kSplitNames{"Cap"};
constexpr std::array<std::string_view, 3> kCoordNames{"X", "Y", "Z"};
constexpr std::array<std::string_view, 2> kSideNames{"Min", "Max"};
constexpr std::array<std::string_view, 2> kPlaneSideNames{"Positive", "Negative"};

// How a variant carries its content in JSON.
enum class Content { Unit, Newtype, Tuple, Struct };

// These words complete the type errors of variant_of, naming the shape the variant wanted.
std::string_view content_text(Content c) {
    switch (c) {
        case Content::Unit: return "unit";
        case Content::Newtype: return "newtype variant";
        case Content::Tuple: return "tuple variant";
        case Content::Struct: return "struct variant";
    }
    return "unit";
}

// A variant named by a string or a one-key object: its index and its content (null when the
// value was a bare string), checked against the shape its variant takes.
template <std::size_t N, class ContentOf>
JsonRead<std::pair<std::size_t, const JsonValue*>> variant_of(const JsonValue& v,
                                                              const std::array<std::string_view, N>& names,
                                                              ContentOf&& content_of) {
    // Both pointers refer into v and nothing is copied, so the returned content is valid only
    // while the document lives.
    const std::string* name = nullptr;
    const JsonValue* content = nullptr;
    if (v.is_string()) {
        name = &v.as_string();
    } else if (v.is_object()) {
        const auto& members = v.as_object();
        // An object must name exactly one variant: {} and an object with two keys are both refused
        // before any name is looked up.
        if (members.size() != 1)
            return std::unexpected(error(platform::invalid_value(platform::found::map, "map with a single key")));
        name = &members[0].key;
        content = &members[0].value;
    } else {
        return std::unexpected(error(platform::invalid_type(v.describe(), "string or map")));
    }
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == *name) index = i;
    // The name is judged before the content, so an unknown variant is reported as such whatever it
    // carries.
    if (!index) return std::unexpected(error(platform::unknown_variant(*name, std::span<const std::string_view>(names))));
    const Content kind = content_of(*index);
    if (kind == Content::Unit) {
        // A variant without content may be written as "Body" or as {"Body":null}; both give a null
        // content pointer. Anything else under the key, even an empty object, is a type error.
        if (content && !content->is_null())
            return std::unexpected(error(platform::invalid_type(content->describe(), "unit")));
        return std::pair{*index, static_cast<const JsonValue*>(nullptr)};
    }
    // From here on the variant needs content, so a bare "Face" is refused. This is what lets
    // callers dereference the content of a non-unit variant without testing it.
    if (!content) return std::unexpected(error(platform::invalid_type(platform::found::unit_variant, content_text(kind))));
    // Only the struct shape is checked here. Tuple and newtype contents pass through unchecked,
    // and the caller has to test them, as read_box does for a face.
    if (kind == Content::Struct && !content->is_object())
        return std::unexpected(error(platform::invalid_type(content->describe(), "struct variant")));
    return std::pair{*index, content};
}

template <class E, std::size_t N>
JsonRead<E> unit_enum(const JsonValue& v, const std::array<std::string_view, N>& names) {
    // Treating each name as a unit variant makes variant_of do all the checking; the index it
    // returns is below N, so the cast stays within the table. The content is null by then and is
    // dropped.
    const auto [index, content] = NORVE_TRY(variant_of(v, names, [](std::size_t) { return Content::Unit; }));
    (void)content;
    return static_cast<E>(index);
}

// The name table is fixed at two entries while N is the length of the JSON array, so this serves
// two-valued enums: N is 2 for the sides of an edge and 3 for those of a vertex.
template <class E, std::size_t N>
JsonRead<std::array<E, N>> enum_array(const JsonValue& v, const std::array<std::string_view, 2>& names) {
    const std::string expected = "an array of length " + std::to_string(N);
    if (!v.is_array()) return std::unexpected(error(platform::invalid_type(v.describe(), expected)));
    const auto& a = v.as_array();
    // Too short and too long are told apart by message. With N = 3, two elements report the
    // expected length, and four report that fewer elements were wanted.
    if (a.size() < N) return std::unexpected(error(platform::invalid_length(a.size(), expected)));
    if (a.size() > N) return std::unexpected(error(platform::invalid_length(a.size(), "fewer elements in array")));
    std::array<E, N> out{};
    // Elements are converted in order, and the first bad one ends the read with its own error.
    for (std::size_t i = 0; i < N; ++i) out[i] = NORVE_TRY(unit_enum<E>(a[i], names));
    return out;
}

// The fields of a struct variant's object, in declaration order; unknown keys are skipped.
template <std::size_t N>
JsonRead<std::array<const JsonValue*, N>> struct_fields(const JsonValue& object,
                                                       const std::array<std::string_view, N>& keys) {
    std::array<const JsonValue*, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = object.find(keys[i]);
    for (std::size_t i = 0; i < N; ++i)
        if (!out[i]) return std::unexpected(error(platform::missing_field(keys[i])));
    return out;
}

JsonRead<BoxPart> read_box(const JsonValue& v) {
    const auto [index, content] = NORVE_TRY(variant_of(v, kBoxNames, [](std::size_t i) {
        // Parallel to kBoxNames: Body and Shell have no content, Face is a tuple, Edge a struct
        // and Vertex a single value. An entry out of step would let a null or wrongly shaped
        // content reach the cases below.
        constexpr Content kinds[] = {Content::Unit, Content::Unit, Content::Tuple, Content::Struct, Content::Newtype};
        return kinds[i];
    }));
    switch (index) {
        case 0: return BoxPart(BoxPart::Body{});
        case 1: return BoxPart(BoxPart::Shell{});
        case 2: {
            if (!content->is_array())
                return std::unexpected(error(platform::invalid_type(content->describe(), "tuple variant")));
            const auto& a = content->as_array();
            // An empty array has its own message, so the length error below is met only by an
            // array of one element.
            if (a.empty())
                return std::unexpected(error(platform::invalid_type("unit value", "tuple variant BoxPart::Face")));
            if (a.size() < 2)
                return std::unexpected(
                    error(platform::invalid_length(a.size(), "tuple variant BoxPart::Face with 2 elements")));
            if (a.size() > 2)
                return std::unexpected(error(platform::invalid_length(a.size(), "fewer elements in array")));
            // The position gives the meaning: ["Z","Max"] is coordinate 2, then side 1. Swapped,
            // "Max" fails the lookup among X, Y and Z.
            const Coord coord = NORVE_TRY(unit_enum<Coord>(a[0], kCoordNames));
            const Side side = NORVE_TRY(unit_enum<Side>(a[1], kSideNames));
            return BoxPart(BoxPart::Face{coord, side});
        }
        case 3: {
            // Ascending key order: "along" before "sides".
            const JsonValue* along = content->find("along");
            const JsonValue* sides = content->find("sides");
            // Optionals keep a field that is absent apart from one that was read, so present
            // values are parsed before absence is reported. {"sides":["Min","Up"]} therefore fails
            // on "Up" and not on the absent "along".
            std::optional<Coord> c;
            std::optional<std::array<Side, 2>> s;
            if (along) c = NORVE_TRY(unit_enum<Coord>(*along, kCoordNames));
            if (sides) s = NORVE_TRY((enum_array<Side, 2>(*sides, kSideNames)));
            if (!c) return std::unexpected(error(platform::missing_field("along")));
            if (!s) return std::unexpected(error(platform::missing_field("sides")));
            return BoxPart(BoxPart::Edge{*c, *s});
        }
        // Index 4, the vertex. Its content was not shape-checked by variant_of; enum_array refuses
        // a value that is no array or does not hold three sides.
        default: return BoxPart(BoxPart::Vertex{NORVE_TRY((enum_array<Side, 3>(*content, kSideNames)))});
    }
}

// The sweep part of a kind without fields; none for the kinds that carry a loop index.
std::optional<SweepPart> unit_sweep_part(SweepPart::Kind kind) {
    using K = SweepPart::Kind;
    // Both sweep readers call this before they look for indices, and an empty result tells them
    // that two indices follow. A new kind without fields needs a case here, or the readers would
    // expect indices for it.
    switch (kind) {
        case K::Body: return SweepPart::body();
        case K::Shell: return SweepPart::shell();
        case K::StartCap: return SweepPart::start_cap();
        case K::EndCap: return SweepPart::end_cap();
        default: break;
    }
    return std::nullopt;
}

// The sweep part of a kind with a loop index and a segment or vertex index.
SweepPart sweep_part(SweepPart::Kind kind, std::uint64_t loop, std::uint64_t second) {
    using K = SweepPart::Kind;
    // The default stands for EndVertex, the one kind left once the field-free kinds are gone. Call
    // this only after unit_sweep_part returned nothing: a Body passed in would come out as an end
    // vertex.
    switch (kind) {
        case K::Cavity: return SweepPart::cavity(loop, second);
        case K::Side: return SweepPart::side(loop, second);
        case K::StartEdge: return SweepPart::start_edge(loop, second);
        case K::EndEdge: return SweepPart::end_edge(loop, second);
        case K::Rise: return SweepPart::rise(loop, second);
        case K::StartVertex: return SweepPart::start_vertex(loop, second);
        default: return SweepPart::end_vertex(loop, second);
    }
}

JsonRead<SweepPart> read_sweep(const JsonValue& v) {
    // Must name exactly the kinds for which unit_sweep_part gives nothing. If it called such a
    // kind a unit, content would be null when its members are read below.
    auto has_payload = [](std::size_t i) { return i == 2 || i >= 5; };
    const auto [index, content] = NORVE_TRY(variant_of(v, kSweepNames, [&](std::size_t i) {
        return has_payload(i) ? Content::Struct : Content::Unit;
    }));
    using K = SweepPart::Kind;
    const K kind = static_cast<K>(index);
    if (auto part = unit_sweep_part(kind)) return *part;
    const bool vertices = kind == K::Rise || kind == K::StartVertex || kind == K::EndVertex;
    // The second key depends on the kind: Rise, StartVertex and EndVertex count vertices, the
    // others segments. {"Side":{"loop_index":0,"vertex":3}} is thus refused for a missing
    // "segment", since "vertex" is skipped as an unknown key.
    const std::array<std::string_view, 2> keys{"loop_index", vertices ? "vertex" : "segment"};
    // Values in ascending key order, then the missing fields in declaration order.
    std::uint64_t loop = 0, second = 0;
    // Presence needs its own flags because 0 is a valid index and cannot mark an absent field.
    bool has_loop = false, has_second = false;
    for (const auto& m : content->as_object()) {
        // A value that is no unsigned integer ends the read here, before either missing-field
        // check.
        if (m.key == keys[0]) loop = NORVE_TRY(platform::read_json<std::uint64_t>(m.value)), has_loop = true;
        else if (m.key == keys[1]) second = NORVE_TRY(platform::read_json<std::uint64_t>(m.value)), has_second = true;
    }
    if (!has_loop) return std::unexpected(error(platform::missing_field(keys[0])));
    if (!has_second) return std::unexpected(error(platform::missing_field(keys[1])));
    return sweep_part(kind, loop, second);
}

JsonRead<Role> read_role(const JsonValue& v) {
    // Every role carries content, so a bare "Box" is refused here and content can be dereferenced
    // in all the cases below.
    const auto [index, content] = NORVE_TRY(variant_of(v, kRoleNames, [](std::size_t) { return Content::Newtype; }));
    switch (static_cast<Role::Kind>(index)) {
        case Role::Kind::Box: return Role::box(NORVE_TRY(read_box(*content)));
        case Role::Kind::Cylinder: return Role::cylinder(NORVE_TRY(unit_enum<CylinderPart>(*content, kCylinderNames)));
        case Role::Kind::Extrude: return Role::extrude(NORVE_TRY(read_sweep(*content)));
        case Role::Kind::Revolve: return Role::revolve(NORVE_TRY(read_sweep(*content)));
        case Role::Kind::File: return Role::file(NORVE_TRY(platform::read_json<FileEntity>(*content)));
        case Role::Kind::Consumer: return Role::consumer(NORVE_TRY(platform::read_json<ConsumerKey>(*content)));
        case Role::Kind::Split: {
            // The content of a split is itself a one-key object, as in
            // {"Split":{"Cap":"Positive"}}, so variant_of runs a second time. The table has one
            // name, which makes the index 0 and not worth keeping; the value under the key is the
            // plane side.
            const auto [cap, side] = NORVE_TRY(variant_of(*content, kSplitNames, [](std::size_t) { return Content::Newtype; }));
            (void)cap;
            return Role::split(SplitPart{NORVE_TRY(unit_enum<PlaneSide>(*side, kPlaneSideNames))});
        }
    }
    // variant_of returns an index below 7, and each of the seven kinds has a case that returns;
    // this ends the function for a value outside them.
    return std::unexpected(error("invalid role"));
}

// ---- writing ----

template <std::size_t N>
void sides_json(JsonWriter& w, const std::array<Side, N>& sides) {
    w.begin_array();
    for (Side s : sides) w.string(kSideNames[static_cast<std::size_t>(s)]);
    w.end_array();
}

// Writes the shapes variant_of accepts: a bare string for Body and Shell, a one-key object for the
// rest. The content is an array of two names for Face, an object for Edge and an array of three
// sides for Vertex.
void write_box(JsonWriter& w, const BoxPart& part) {
    std::visit(
        [&](const auto& p) {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, BoxPart::Body> || std::is_same_v<P, BoxPart::Shell>) {
                w.string(part.name());
            } else {
                w.begin_object();
                w.key(part.name());
                if constexpr (std::is_same_v<P, BoxPart::Face>) {
                    w.begin_array();
                    w.string(kCoordNames[static_cast<std::size_t>(p.coord)]);
                    w.string(kSideNames[static_cast<std::size_t>(p.side)]);
                    w.end_array();
                } else if constexpr (std::is_same_v<P, BoxPart::Edge>) {
                    w.begin_object();
                    // The keys are written in ascending order, the order in which read_box
                    // evaluates them.
                    w.key("along");
                    w.string(kCoordNames[static_cast<std::size_t>(p.along)]);
                    w.key("sides");
                    sides_json(w, p.sides);
                    w.end_object();
                } else {
                    sides_json(w, p.sides);
                }
                w.end_object();
            }
        },
        part.variant());
}

void write_sweep(JsonWriter& w, const SweepPart& part) {
    // A part without indices is just its name, such as "StartCap". One with indices is an object
    // within an object: {"Side":{"loop_index":0,"segment":3}}.
    if (!part.has_payload()) return w.string(part.name());
    w.begin_object();
    w.key(part.name());
    w.begin_object();
    w.key("loop_index");
    w.integer(part.loop_index());
    // The key must follow the same split as in read_sweep, or the reader would report a missing
    // field. The value comes from segment() under either key, as one accessor serves both counts.
    w.key(part.counts_vertices() ? "vertex" : "segment");
    w.integer(part.segment());
    w.end_object();
    w.end_object();
}

void write_role(JsonWriter& w, const Role& role) {
    w.begin_object();
    w.key(kRoleNames[static_cast<std::size_t>(role.kind())]);
    // Each accessor is dereferenced only under the kind it belongs to; adding a kind means adding
    // a case here, in the binary writer and in both readers.
    switch (role.kind()) {
        case Role::Kind::Box: write_box(w, *role.box_part()); break;
        case Role::Kind::Cylinder: w.string(kCylinderNames[static_cast<std::size_t>(*role.cylinder_part())]); break;
        case Role::Kind::Extrude:
        case Role::Kind::Revolve: write_sweep(w, *role.sweep_part()); break;
        case Role::Kind::File: platform::write_json(w, *role.file_entity()); break;
        case Role::Kind::Consumer: platform::write_json(w, *role.consumer_key()); break;
        case Role::Kind::Split:
            w.begin_object();
            w.key("Cap");
            w.string(kPlaneSideNames[static_cast<std::size_t>(role.split_part()->cap)]);
            w.end_object();
            break;
    }
    w.end_object();
}

// Writes no names, lengths or end marks, so the reader has to take the same varints in the same
// order. The box face Z, Max is 0 for Box, 2 for Face, 2 for Z and 1 for Max.
void write_role(BinaryWriter& w, const Role& role) {
    w.varint(static_cast<std::uint64_t>(role.kind()));
    switch (role.kind()) {
        case Role::Kind::Box: {
            const BoxPart& part = *role.box_part();
            w.varint(part.index());
            std::visit(
                [&](const auto& p) {
                    using P = std::decay_t<decltype(p)>;
                    // Body and Shell match no branch and end after their index.
                    if constexpr (std::is_same_v<P, BoxPart::Face>) {
                        w.varint(static_cast<std::uint64_t>(p.coord));
                        w.varint(static_cast<std::uint64_t>(p.side));
                    } else if constexpr (std::is_same_v<P, BoxPart::Edge>) {
                        w.varint(static_cast<std::uint64_t>(p.along));
                        for (Side s : p.sides) w.varint(static_cast<std::uint64_t>(s));
                    } else if constexpr (std::is_same_v<P, BoxPart::Vertex>) {
                        for (Side s : p.sides) w.varint(static_cast<std::uint64_t>(s));
                    }
                },
                part.variant());
            break;
        }
        case Role::Kind::Cylinder: w.varint(static_cast<std::uint64_t>(*role.cylinder_part())); break;
        case Role::Kind::Extrude:
        case Role::Kind::Revolve: {
            const SweepPart& part = *role.sweep_part();
            w.varint(static_cast<std::uint64_t>(part.kind()));
            // The reader decides by unit_sweep_part whether two indices follow, so has_payload
            // must agree with it for each kind; otherwise all later reads would be shifted.
            if (part.has_payload()) {
                w.varint(part.loop_index());
                w.varint(part.segment());
            }
            break;
        }
        case Role::Kind::File: platform::write_binary(w, *role.file_entity()); break;
        case Role::Kind::Consumer: platform::write_binary(w, *role.consumer_key()); break;
        case Role::Kind::Split:
            // The index of Cap, the single split variant. It carries no information yet takes its
            // place in the stream, where read_role consumes it.
            w.varint(0);
            w.varint(static_cast<std::uint64_t>(role.split_part()->cap));
            break;
    }
}

// ---- binary reading ----

std::expected<std::uint32_t, BinaryError> index_below(BinaryReader& r, std::uint32_t n) {
    // Guards the casts in the binary readers: n is the number of enumerators, so with n = 2 the
    // values 0 and 1 pass and 2 is Invalid. A count must grow together with its enum and name
    // table.
    const std::uint32_t i = NORVE_TRY(r.varint32());
    if (i >= n) return std::unexpected(BinaryError::Invalid);
    return i;
}

std::expected<SweepPart, BinaryError> read_sweep(BinaryReader& r) {
    using K = SweepPart::Kind;
    // The bound is the size of kSweepNames.
    const auto kind = static_cast<K>(NORVE_TRY(index_below(r, 11)));
    if (auto part = unit_sweep_part(kind)) return *part;
    const std::uint64_t loop = NORVE_TRY(r.varint64());
    const std::uint64_t second = NORVE_TRY(r.varint64());
    return sweep_part(kind, loop, second);
}

std::expected<Role, BinaryError> read_role(BinaryReader& r) {
    // The order of the reads below mirrors the binary write_role step by step. A failure midway
    // leaves the cursor after the bytes already consumed.
    switch (static_cast<Role::Kind>(NORVE_TRY(index_below(r, 7)))) {
        case Role::Kind::Box:
            switch (NORVE_TRY(index_below(r, 5))) {
                case 0: return Role::box(BoxPart::Body{});
                case 1: return Role::box(BoxPart::Shell{});
                case 2: {
                    const auto coord = static_cast<Coord>(NORVE_TRY(index_below(r, 3)));
                    return Role::box(BoxPart::Face{coord, static_cast<Side>(NORVE_TRY(index_below(r, 2)))});
                }
                case 3: {
                    const auto along = static_cast<Coord>(NORVE_TRY(index_below(r, 3)));
                    const auto a = static_cast<Side>(NORVE_TRY(index_below(r, 2)));
                    return Role::box(BoxPart::Edge{along, {a, static_cast<Side>(NORVE_TRY(index_below(r, 2)))}});
                }
                default: {
                    std::array<Side, 3> sides{};
                    // The number of sides is not in the stream; the array's length fixes it at
                    // three, as in the writer's loop.
                    for (Side& s : sides) s = static_cast<Side>(NORVE_TRY(index_below(r, 2)));
                    return Role::box(BoxPart::Vertex{sides});
                }
            }
        case Role::Kind::Cylinder: return Role::cylinder(static_cast<CylinderPart>(NORVE_TRY(index_below(r, 10))));
        case Role::Kind::Extrude: return Role::extrude(NORVE_TRY(read_sweep(r)));
        case Role::Kind::Revolve: return Role::revolve(NORVE_TRY(read_sweep(r)));
        case Role::Kind::File: return Role::file(NORVE_TRY(platform::read_binary<FileEntity>(r)));
        case Role::Kind::Consumer: return Role::consumer(NORVE_TRY(platform::read_binary<ConsumerKey>(r)));
        // The split variant index is read although 0 is its only valid value: skipping it would
        // take that 0 for the plane side.
        case Role::Kind::Split:
            (void)NORVE_TRY(index_below(r, 1));
            return Role::split(SplitPart{static_cast<PlaneSide>(NORVE_TRY(index_below(r, 2)))});
    }
    return std::unexpected(BinaryError::Invalid);
}

}  // namespace

namespace serial {

void write_json(JsonWriter& w, const Origin& origin) {
    w.begin_object();
    // The key comes from the variant index and the content from whether entity() is null. The two
    // agree because index 0 is the shape, as read_origin also assumes.
    w.key(kOriginNames[origin.variant().index()]);
    if (const Shape* s = origin.entity()) platform::write_json(w, *s);
    else write_role(w, *origin.role());
    w.end_object();
}

void write_binary(BinaryWriter& w, const Origin& origin) {
    // The index goes first, since it alone tells read_origin whether a shape or a role follows.
    w.varint(origin.variant().index());
    if (const Shape* s = origin.entity()) platform::write_binary(w, *s);
    else write_role(w, *origin.role());
}

std::expected<Origin, JsonError> read_origin(const JsonValue& v) {
    const auto [index, content] = NORVE_TRY(variant_of(v, kOriginNames, [](std::size_t) { return Content::Newtype; }));
    // Index 0 is "Entity"; variant_of admits just two names, so whatever is left is a role.
    if (index == 0) return Origin(NORVE_TRY(platform::read_json<Shape>(*content)));
    return Origin(NORVE_TRY(read_role(*content)));
}

std::expected<Origin, BinaryError> read_origin(BinaryReader& r) {
    // The bound of 2 admits a shape at 0 and a role at 1; any higher index is Invalid before
    // content is read.
    if (NORVE_TRY(index_below(r, 2)) == 0) return Origin(NORVE_TRY(platform::read_binary<Shape>(r)));
    return Origin(NORVE_TRY(read_role(r)));
}

}  // namespace serial
}  // namespace norve::topo
