// check/violation.cpp
#include "check/violation.h"

#include <string>

#include "platform/number_text.h"
#include "platform/overload.h"

namespace norve::check {

// Turns a broken row into the two strings a reader sees: a sentence for people and a struct-like
// dump for debugging. Violation::text() joins the row's code, the entity it names and a fragment
// from row_text, which hands nested faults to their own text(). Violation::debug() goes through
// row_debug, which builds the dump with Fields and nests each fault's debug() inside it. Both
// paths dispatch on the variant held in value_, and kRowInfo, indexed by the variant index,
// supplies the code and the name. The table, the variant and the visitors must therefore be
// changed together.
Violation::Violation(const Violation&) = default;
Violation::Violation(Violation&&) noexcept = default;
Violation& Violation::operator=(const Violation&) = default;
Violation& Violation::operator=(Violation&&) noexcept = default;
Violation::~Violation() = default;
namespace {

using platform::exponent;
using platform::plain;

// Shared spelling for indices and counts, so text and debug show the same digits. Indices are
// printed as stored, counting from zero.
std::string count(std::size_t n) { return std::to_string(n); }

// "Name { a: x, b: y }", or the bare name without fields.
class Fields {
public:
    // Copies the name into the buffer, so a string_view from kRowInfo or a literal need not
    // outlive the call.
    explicit Fields(std::string_view name) : out_(name) {}
    // Appends one field and returns the same object, which lets calls chain on a temporary until
    // the full expression ends. The value must already be formatted text; nothing is quoted or
    // escaped.
    Fields& add(std::string_view field, const std::string& value) {
        // The first field opens the brace and later ones only add a comma. Adding a = 1 and b = 2
        // to "N" gives "N { a: 1", then "N { a: 1, b: 2".
        out_ += first_ ? " { " : ", ";
        first_ = false;
        out_ += field;
        out_ += ": ";
        out_ += value;
        return *this;
    }
    // Ends the chain and must be its last call, since it moves the buffer out and leaves the
    // object without usable text.
    std::string done() {
        // Closes the brace only if add() opened one, so a name with no fields comes out bare.
        if (!first_) out_ += " }";
        // The explicit move is needed because out_ is a member, not a local: a plain return would
        // copy it.
        return std::move(out_);
    }

private:
    // The text built so far; its brace stays open from the first add() until done().
    std::string out_;
    // True until a field has been added. It chooses the separator in add() and the closing brace
    // in done(), so both must agree on it.
    bool first_ = true;
};

// One spelling for floats in the debug dumps. The sentences choose instead between exponent, used
// for tolerances, gaps, extents and distances, and plain, used for curve parameters, periods and
// volumes.
std::string dbg(double v) { return platform::debug(v); }

}  // namespace

// The switch has no default, so a compiler can warn when an enumerator is added without a case.
// The return after it is still needed, because an enum variable can hold a value that matches no
// enumerator; such a value reads as "tolerance". The words are lower case for use inside a
// sentence, while row_debug keeps its own capitalised names.
std::string_view text(Quantity q) {
    switch (q) {
        case Quantity::Coordinate: return "coordinate";
        case Quantity::Parameter: return "parameter";
        case Quantity::Tolerance: return "tolerance";
    }
    return "tolerance";
}

// Used by both text and debug of MultipleOuter, so the two print the list alike.
std::string list_text(const std::vector<std::size_t>& counts) {
    std::string out = "[";
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Index 0 is the only one without a leading comma, so a single entry gives "[3]" and an
        // empty list never enters the loop.
        if (i) out += ", ";
        out += count(counts[i]);
    }
    return out + "]";
}

// Returns a fragment, not a sentence: tolerance_text puts "tolerance ... is " before it, so each
// alternative has to read on from "is".
std::string ToleranceBound::text() const {
    // std::visit needs the same return type from each handler. A bare literal would deduce const
    // char* while the joined strings give std::string, hence the explicit return types on the
    // literal handlers here and in the visitors below. An alternative without a handler does not
    // compile.
    return std::visit(platform::Overload{
                          [](BelowMinimum) -> std::string { return "below Precision::min_tolerance"; },
                          [](AboveMaximum) -> std::string { return "above Precision::max_tolerance"; },
                          [](const Neighbour& n) {
                              // The neighbour's own tolerance is printed next to its id, so the
                              // reader can compare the two values that are out of order.
                              return "out of order with " + n.entity.text() + " at " + exponent(n.tolerance);
                          },
                      },
                      value);
}

std::string ToleranceBound::debug() const {
    return std::visit(platform::Overload{
                          [](BelowMinimum) -> std::string { return "BelowMinimum"; },
                          [](AboveMaximum) -> std::string { return "AboveMaximum"; },
                          [](const Neighbour& n) {
                              // The dump nests: the entity's debug text becomes a field value
                              // here, and the whole result becomes the "bound" field of a
                              // tolerance row.
                              return Fields("Neighbour").add("entity", n.entity.debug()).add("tolerance", dbg(n.tolerance)).done();
                          },
                      },
                      value);
}

// Complete on its own: row_text passes it through unchanged for EdgeEnds, and the edge itself
// comes from the prefix.
std::string EndMismatch::text() const {
    return std::visit(platform::Overload{
                          [](const OpenWithOneVertex& o) {
                              // The gap is the distance between the curve's two ends, which shows
                              // how far from closed the curve is when a single vertex is given for
                              // both.
                              return "open curve (ends " + exponent(o.gap) + " apart) but one vertex, " + o.vertex.text();
                          },
                          [](const ClosedWithTwoVertices& c) {
                              return "closed curve but two vertices, " + c.start.text() + " and " + c.end.text();
                          },
                      },
                      value);
}

// Keeps the stored field names and order, so the gap comes after the vertex here although the
// sentence mentions it first.
std::string EndMismatch::debug() const {
    return std::visit(platform::Overload{
                          [](const OpenWithOneVertex& o) {
                              return Fields("OpenWithOneVertex").add("vertex", o.vertex.debug()).add("gap", dbg(o.gap)).done();
                          },
                          [](const ClosedWithTwoVertices& c) {
                              return Fields("ClosedWithTwoVertices").add("start", c.start.debug()).add("end", c.end.debug()).done();
                          },
                      },
                      value);
}

// Passed through unchanged by row_text for DegenerateEdge. The face has to be named here, since
// that row holds only the edge.
std::string DegenerateFault::text() const {
    return std::visit(platform::Overload{
                          [](TwoVertices) -> std::string { return "degenerate edge with two vertices"; },
                          [](const NotSingular& n) {
                              // The extent is given so that a near miss can be told from a surface
                              // that is plainly regular along the pcurve.
                              return n.face.text() + "'s surface is not singular along the pcurve (extent " +
                                     exponent(n.extent) + ")";
                          },
                      },
                      value);
}

std::string DegenerateFault::debug() const {
    return std::visit(platform::Overload{
                          [](TwoVertices) -> std::string { return "TwoVertices"; },
                          [](const NotSingular& n) {
                              return Fields("NotSingular").add("face", n.face.debug()).add("extent", dbg(n.extent)).done();
                          },
                      },
                      value);
}

// The seam texts name the face, which the row holds, so they are written by the row itself.
std::string SeamFault::text() const {
    // Only the PeriodMismatch wording reaches a row's sentence, after "seam on <face>: ". For
    // SameOrientation, row_text writes a full sentence itself.
    return std::visit(platform::Overload{
                          [](SameOrientation) -> std::string { return "same orientation"; },
                          [](const PeriodMismatch& p) {
                              // Offset and period are printed side by side because the fault is
                              // their disagreement: an offset of 3 with a period of 6 shows at
                              // once that half a period is missing.
                              return "pcurves differ by " + plain(p.offset) + " where the period is " + plain(p.period);
                          },
                      },
                      value);
}

std::string SeamFault::debug() const {
    return std::visit(platform::Overload{
                          [](SameOrientation) -> std::string { return "SameOrientation"; },
                          [](const PeriodMismatch& p) {
                              return Fields("PeriodMismatch").add("offset", dbg(p.offset)).add("period", dbg(p.period)).done();
                          },
                      },
                      value);
}

// The loop-break texts need the loop index, which the row holds.
std::string LoopBreak::text() const {
    // Between yields a verb phrase that follows "loop N " in row_text, so loop 1 with coedge 2
    // reads "loop 1 breaks after coedge 2". Empty is worded by row_text instead.
    return std::visit(platform::Overload{
                          [](Empty) -> std::string { return "empty"; },
                          [](Between b) { return "breaks after coedge " + count(b.coedge); },
                      },
                      value);
}

std::string LoopBreak::debug() const {
    // Between is a single index, so it is passed by value, and Fields already returns std::string,
    // so that handler needs no written return type.
    return std::visit(platform::Overload{
                          [](Empty) -> std::string { return "Empty"; },
                          [](Between b) { return Fields("Between").add("coedge", count(b.coedge)).done(); },
                      },
                      value);
}

// Each alternative carries its own loop indices, so unlike LoopBreak these phrases are complete
// and LoopNesting adds nothing but the prefix with the face.
std::string NestingFault::text() const {
    // MultipleOuter is taken by reference because it owns a vector, which a by-value handler would
    // copy just to print it.
    return std::visit(platform::Overload{
                          [](ZeroArea z) { return "loop " + count(z.loop_index) + " has zero signed area"; },
                          [](NoOuter) -> std::string { return "no outer loop"; },
                          [](const MultipleOuter& m) { return "several outer loops: " + list_text(m.loops); },
                          [](HoleOutside h) {
                              return "hole loop " + count(h.loop_index) + " lies outside every outer loop";
                          },
                      },
                      value);
}

std::string NestingFault::debug() const {
    return std::visit(platform::Overload{
                          [](ZeroArea z) { return Fields("ZeroArea").add("loop_index", count(z.loop_index)).done(); },
                          [](NoOuter) -> std::string { return "NoOuter"; },
                          [](const MultipleOuter& m) { return Fields("MultipleOuter").add("loops", list_text(m.loops)).done(); },
                          [](HoleOutside h) { return Fields("HoleOutside").add("loop_index", count(h.loop_index)).done(); },
                      },
                      value);
}

// Complete phrases again. PcurveOutsideDomain needs both numbers, as a coedge index means
// something only within its loop.
std::string FaceFault::text() const {
    return std::visit(platform::Overload{
                          [](NoLoops) -> std::string { return "no loops"; },
                          [](PcurveOutsideDomain p) {
                              return "loop " + count(p.loop_index) + " coedge " + count(p.coedge) +
                                     ": pcurve leaves the surface's domain";
                          },
                      },
                      value);
}

std::string FaceFault::debug() const {
    return std::visit(platform::Overload{
                          [](NoLoops) -> std::string { return "NoLoops"; },
                          [](PcurveOutsideDomain p) {
                              // Both values are plain indices, so the field names are what tells
                              // the loop from the coedge in the dump.
                              return Fields("PcurveOutsideDomain").add("loop_index", count(p.loop_index)).add("coedge", count(p.coedge)).done();
                          },
                      },
                      value);
}

// The edge-use texts name the edge, which the row holds.
std::string EdgeUseFault::text() const {
    // The two phrases attach differently to the edge's name: Count starts with a verb and needs a
    // space before it, while Orientation starts with "'s" and must follow directly. row_text
    // depends on this, so a reworded phrase may need a change there too.
    return std::visit(platform::Overload{
                          [](Count c) { return "is used by " + count(c.coedges) + " coedge(s)"; },
                          [](Orientation) -> std::string { return "'s uses do not pair with opposite orientation"; },
                      },
                      value);
}

std::string EdgeUseFault::debug() const {
    return std::visit(platform::Overload{
                          [](Count c) { return Fields("Count").add("coedges", count(c.coedges)).done(); },
                          [](Orientation) -> std::string { return "Orientation"; },
                      },
                      value);
}

// The shells are named here because the ShellNesting row holds only the body. Where there are two,
// the first is the one at fault and the container is the shell around it; Overlap has no such
// roles.
std::string ShellNestingFault::text() const {
    return std::visit(platform::Overload{
                          [](NoShells) -> std::string { return "solid with no shell"; },
                          [](NoOuter) -> std::string { return "no outer shell"; },
                          [](VoidOutside v) { return "void " + v.shell.text() + " is inside no shell"; },
                          [](VoidInVoid v) { return "void " + v.shell.text() + " is inside void " + v.container.text(); },
                          [](OuterInOuter o) {
                              return "outer shell " + o.shell.text() + " is inside outer shell " + o.container.text() +
                                     " with no void between";
                          },
                          [](const Overlap& o) {
                              return "shells " + o.shells.first.text() + " and " + o.shells.second.text() + " meet";
                          },
                          [](InsideOut i) {
                              return i.shell.text() + " encloses no volume, so it is neither outer nor void";
                          },
                      },
                      value);
}

std::string ShellNestingFault::debug() const {
    // The field names repeat the struct members, so renaming a member means changing the literal
    // too; the compiler checks only the member access.
    return std::visit(platform::Overload{
                          [](NoShells) -> std::string { return "NoShells"; },
                          [](NoOuter) -> std::string { return "NoOuter"; },
                          [](VoidOutside v) { return Fields("VoidOutside").add("shell", v.shell.debug()).done(); },
                          [](VoidInVoid v) {
                              return Fields("VoidInVoid").add("shell", v.shell.debug()).add("container", v.container.debug()).done();
                          },
                          [](OuterInOuter o) {
                              return Fields("OuterInOuter").add("shell", o.shell.debug()).add("container", o.container.debug()).done();
                          },
                          [](const Overlap& o) {
                              // A pair has no debug() of its own, so it is written by hand as
                              // "(first, second)" and given to Fields as one value.
                              return Fields("Overlap")
                                  .add("shells", "(" + o.shells.first.debug() + ", " + o.shells.second.debug() + ")")
                                  .done();
                          },
                          [](InsideOut i) { return Fields("InsideOut").add("shell", i.shell.debug()).done(); },
                      },
                      value);
}

// Complete phrases; the wire body comes from the row's prefix, so only the offending shell or
// vertex is named.
std::string WireFault::text() const {
    return std::visit(platform::Overload{
                          [](HasShell h) { return "wire body lists shell " + h.shell.text(); },
                          [](VertexOverused v) {
                              return v.vertex.text() + " is used by " + count(v.edges) + " free edges";
                          },
                      },
                      value);
}

std::string WireFault::debug() const {
    return std::visit(platform::Overload{
                          [](HasShell h) { return Fields("HasShell").add("shell", h.shell.debug()).done(); },
                          [](VertexOverused v) {
                              // The edge total is a count, not an index, but goes through the same
                              // helper as the indices.
                              return Fields("VertexOverused").add("vertex", v.vertex.debug()).add("edges", count(v.edges)).done();
                          },
                      },
                      value);
}

namespace {

using V = Violation;

// The two fixed strings of a row: the short code that opens text() and the type name that opens
// debug().
struct RowInfo {
    std::string_view code;
    std::string_view name;
};

// Indexed by the variant index, so entry i must describe alternative i of Violation::Variant;
// index 20, for example, is FaceTolerance and gives "F2". The array size is fixed by kRows: a
// surplus entry fails to compile, but a missing one leaves empty strings at the end, and a swapped
// pair mislabels two rows without any error.
constexpr RowInfo kRowInfo[Violation::kRows] = {
    {"M1", "Unresolved"},       {"M2", "NotIndexed"},        {"M3", "NonFinite"},
    {"V1", "VertexTolerance"},  {"V2", "VertexOffEdge"},     {"V3", "VertexOffFace"},
    {"E1", "EdgeRange"},        {"E2", "EdgeEnds"},          {"E3", "EdgeUnused"},
    {"E4", "PcurveOffCurve"},   {"E5", "EdgeTolerance"},     {"E6", "DegenerateEdge"},
    {"E7", "Seam"},             {"E8", "EdgeSelfIntersects"}, {"L1", "LoopOpen"},
    {"L2", "PcurveGap"},        {"L3", "EdgeReusedInFace"},  {"L4", "LoopNesting"},
    {"L5", "LoopsIntersect"},   {"F1", "FaceMalformed"},     {"F2", "FaceTolerance"},
    {"S1", "FaceUsedTwice"},    {"S2", "EdgeUses"},          {"S3", "ShellDisconnected"},
    {"S4", "ShellOpen"},        {"S5", "FacesIntersect"},    {"B1", "ShellNesting"},
    {"B2", "NonPositiveVolume"}, {"B3", "WireMalformed"},
};

// Shared by the vertex, edge and face tolerance rows, so the same fault reads alike for all three.
// The entity is left out because the prefix names it.
std::string tolerance_text(double tolerance, const ToleranceBound& bound) {
    return "tolerance " + exponent(tolerance) + " is " + bound.text();
}

// The row's own text, after the "{code} {entity}: " prefix.
std::string row_text(const V::Variant& value) {
    // Handlers speak of the other entities and numbers in the row, never of the one entity()
    // returns, since that is already in the prefix. Most fault rows just forward to the fault's
    // text(); Seam, LoopOpen and EdgeUses add data which only the row has.
    return std::visit(
        platform::Overload{
            [](const V::Unresolved& r) { return "references " + r.to.text() + ", which does not resolve"; },
            [](const V::NotIndexed& r) {
                // The missing entity is in the prefix, so the sentence supplies the other end: who
                // refers to it.
                return "referenced by " + r.referenced_by.text() + " but absent from the adjacency index";
            },
            [](const V::NonFinite& r) { return "non-finite " + std::string(text(r.quantity)); },
            [](const V::VertexTolerance& r) { return tolerance_text(r.tolerance, r.bound); },
            [](const V::VertexOffEdge& r) { return r.edge.text() + "'s curve ends " + exponent(r.distance) + " away"; },
            [](const V::VertexOffFace& r) {
                // The distance is measured to the surface point at the pcurve's end, which tells
                // this row apart from VertexOffEdge, where it is measured to the curve's end.
                return r.face.text() + "'s surface at the pcurve end is " + exponent(r.distance) + " away";
            },
            [](const V::EdgeRange&) -> std::string { return "no curve or an invalid range"; },
            [](const V::EdgeEnds& r) { return r.fault.text(); },
            [](const V::EdgeUnused&) -> std::string { return "used by no coedge and not a free edge"; },
            [](const V::PcurveOffCurve& r) {
                // The parameter t says where on the edge the distance was found, so a reader can
                // evaluate the same spot.
                return "pcurve on " + r.face.text() + " is " + exponent(r.distance) + " off the curve at t = " +
                       plain(r.parameter);
            },
            [](const V::EdgeTolerance& r) { return tolerance_text(r.tolerance, r.bound); },
            [](const V::DegenerateEdge& r) { return r.fault.text(); },
            [](const V::Seam& r) {
                // The face belongs in the middle of this sentence, so the phrase from
                // SeamFault::text() cannot simply be appended. The other alternative can follow a
                // colon.
                if (std::holds_alternative<SeamFault::SameOrientation>(r.fault.value))
                    return "used twice by a loop of " + r.face.text() + " in the same orientation";
                return "seam on " + r.face.text() + ": " + r.fault.text();
            },
            [](const V::EdgeSelfIntersects& r) {
                // Two parameters of one curve, since a self-intersection is one point reached at
                // two values of t.
                return "self-intersects at t = " + plain(r.t0) + " and t = " + plain(r.t1);
            },
            [](const V::LoopOpen& r) {
                // An empty loop has no coedge to point at, so it gets its own sentence with "is";
                // a break supplies its own verb.
                if (std::holds_alternative<LoopBreak::Empty>(r.fault.value))
                    return "loop " + count(r.loop_index) + " is empty";
                return "loop " + count(r.loop_index) + " " + r.fault.text();
            },
            [](const V::PcurveGap& r) {
                // The jump is measured in the surface's (u, v) parameters and not in space, which
                // the sentence says so that it is not compared with a spatial tolerance.
                return "loop " + count(r.loop_index) + ": pcurves jump " + exponent(r.gap) + " in (u, v) after coedge " +
                       count(r.coedge);
            },
            [](const V::EdgeReusedInFace& r) { return "uses " + r.edge.text() + " more than once without a seam"; },
            [](const V::LoopNesting& r) { return r.fault.text(); },
            [](const V::LoopsIntersect& r) {
                // Equal indices mean that one loop crosses itself: 2 and 2 give "loop 2 intersects
                // itself", while 0 and 2 give "loops 0 and 2 intersect".
                if (r.loop_a == r.loop_b) return "loop " + count(r.loop_a) + " intersects itself";
                return "loops " + count(r.loop_a) + " and " + count(r.loop_b) + " intersect";
            },
            [](const V::FaceMalformed& r) { return r.fault.text(); },
            [](const V::FaceTolerance& r) { return tolerance_text(r.tolerance, r.bound); },
            [](const V::FaceUsedTwice& r) { return "uses " + r.face.text() + " twice"; },
            [](const V::EdgeUses& r) {
                // Count needs a space after the edge and Orientation must not have one. For an
                // edge written e7 the results are "e7 is used by 3 coedge(s)" and "e7's uses do
                // not pair with opposite orientation".
                if (std::holds_alternative<EdgeUseFault::Count>(r.fault.value))
                    return r.edge.text() + " " + r.fault.text();
                return r.edge.text() + r.fault.text();
            },
            [](const V::ShellDisconnected& r) { return count(r.components) + " edge-connected components"; },
            [](const V::ShellOpen& r) { return "open at " + r.edge.text() + ", which has one coedge"; },
            [](const V::FacesIntersect& r) {
                // Shared edges are excluded in the wording because neighbouring faces meet there
                // by construction.
                return r.face_a.text() + " and " + r.face_b.text() + " intersect away from their shared edges";
            },
            [](const V::ShellNesting& r) { return r.fault.text(); },
            [](const V::NonPositiveVolume& r) { return "encloses volume " + plain(r.volume); },
            [](const V::WireMalformed& r) { return r.fault.text(); },
        },
        value);
}

// Unlike row_text, this writes all fields, including the entity that text() moves to its prefix,
// in declaration order.
std::string row_debug(const V::Variant& value) {
    // Looked up once from the index and captured by reference in the handlers, so the outer name
    // comes from kRowInfo. Names of nested faults are literals in their own debug().
    const std::string_view name = kRowInfo[value.index()].name;
    return std::visit(
        platform::Overload{
            [&](const V::Unresolved& r) { return Fields(name).add("from", r.from.debug()).add("to", r.to.debug()).done(); },
            [&](const V::NotIndexed& r) {
                return Fields(name).add("entity", r.entity.debug()).add("referenced_by", r.referenced_by.debug()).done();
            },
            [&](const V::NonFinite& r) {
                // Indexed by the enumerator's value, so the order must follow Quantity: Parameter
                // has value 1 and picks "Parameter". A new enumerator needs an entry here, or the
                // lookup would run past the array.
                static constexpr std::string_view names[] = {"Coordinate", "Parameter", "Tolerance"};
                return Fields(name).add("entity", r.entity.debug()).add("quantity", std::string(names[static_cast<int>(r.quantity)])).done();
            },
            [&](const V::VertexTolerance& r) {
                return Fields(name).add("vertex", r.vertex.debug()).add("tolerance", dbg(r.tolerance)).add("bound", r.bound.debug()).done();
            },
            [&](const V::VertexOffEdge& r) {
                return Fields(name).add("vertex", r.vertex.debug()).add("edge", r.edge.debug()).add("distance", dbg(r.distance)).done();
            },
            [&](const V::VertexOffFace& r) {
                return Fields(name).add("vertex", r.vertex.debug()).add("face", r.face.debug()).add("distance", dbg(r.distance)).done();
            },
            [&](const V::EdgeRange& r) { return Fields(name).add("edge", r.edge.debug()).done(); },
            [&](const V::EdgeEnds& r) { return Fields(name).add("edge", r.edge.debug()).add("fault", r.fault.debug()).done(); },
            [&](const V::EdgeUnused& r) { return Fields(name).add("edge", r.edge.debug()).done(); },
            [&](const V::PcurveOffCurve& r) {
                return Fields(name).add("edge", r.edge.debug()).add("face", r.face.debug()).add("parameter", dbg(r.parameter)).add("distance", dbg(r.distance)).done();
            },
            [&](const V::EdgeTolerance& r) {
                return Fields(name).add("edge", r.edge.debug()).add("tolerance", dbg(r.tolerance)).add("bound", r.bound.debug()).done();
            },
            [&](const V::DegenerateEdge& r) { return Fields(name).add("edge", r.edge.debug()).add("fault", r.fault.debug()).done(); },
            [&](const V::Seam& r) {
                return Fields(name).add("edge", r.edge.debug()).add("face", r.face.debug()).add("fault", r.fault.debug()).done();
            },
            [&](const V::EdgeSelfIntersects& r) {
                return Fields(name).add("edge", r.edge.debug()).add("t0", dbg(r.t0)).add("t1", dbg(r.t1)).done();
            },
            [&](const V::LoopOpen& r) {
                return Fields(name).add("face", r.face.debug()).add("loop_index", count(r.loop_index)).add("fault", r.fault.debug()).done();
            },
            [&](const V::PcurveGap& r) {
                // A loop index and a coedge index are both needed to find the place; the gap is
                // the same value that the sentence prints in exponent form.
                return Fields(name).add("face", r.face.debug()).add("loop_index", count(r.loop_index)).add("coedge", count(r.coedge)).add("gap", dbg(r.gap)).done();
            },
            [&](const V::EdgeReusedInFace& r) { return Fields(name).add("face", r.face.debug()).add("edge", r.edge.debug()).done(); },
            [&](const V::LoopNesting& r) { return Fields(name).add("face", r.face.debug()).add("fault", r.fault.debug()).done(); },
            [&](const V::LoopsIntersect& r) {
                return Fields(name).add("face", r.face.debug()).add("loop_a", count(r.loop_a)).add("loop_b", count(r.loop_b)).done();
            },
            [&](const V::FaceMalformed& r) { return Fields(name).add("face", r.face.debug()).add("fault", r.fault.debug()).done(); },
            [&](const V::FaceTolerance& r) {
                return Fields(name).add("face", r.face.debug()).add("tolerance", dbg(r.tolerance)).add("bound", r.bound.debug()).done();
            },
            [&](const V::FaceUsedTwice& r) { return Fields(name).add("shell", r.shell.debug()).add("face", r.face.debug()).done(); },
            [&](const V::EdgeUses& r) {
                return Fields(name).add("shell", r.shell.debug()).add("edge", r.edge.debug()).add("fault", r.fault.debug()).done();
            },
            [&](const V::ShellDisconnected& r) {
                return Fields(name).add("shell", r.shell.debug()).add("components", count(r.components)).done();
            },
            [&](const V::ShellOpen& r) { return Fields(name).add("shell", r.shell.debug()).add("edge", r.edge.debug()).done(); },
            [&](const V::FacesIntersect& r) {
                return Fields(name).add("shell", r.shell.debug()).add("face_a", r.face_a.debug()).add("face_b", r.face_b.debug()).done();
            },
            [&](const V::ShellNesting& r) { return Fields(name).add("body", r.body.debug()).add("fault", r.fault.debug()).done(); },
            [&](const V::NonPositiveVolume& r) { return Fields(name).add("body", r.body.debug()).add("volume", dbg(r.volume)).done(); },
            [&](const V::WireMalformed& r) { return Fields(name).add("body", r.body.debug()).add("fault", r.fault.debug()).done(); },
        },
        value);
}

}  // namespace

// The view points at string literals in a static table, so it stays valid after the Violation is
// gone.
std::string_view Violation::code() const { return kRowInfo[row()].code; }

// Runs one generic lambda for all rows and picks the field at compile time, converting each typed
// id to EntityId on return.
EntityId Violation::entity() const {
    return std::visit(
        [](const auto& r) -> EntityId {
            using T = std::decay_t<decltype(r)>;
            // The order of these tests decides the answer. VertexOffEdge has a vertex and an edge,
            // EdgeUses a shell and an edge, PcurveOffCurve an edge and a face; in each the first
            // match is the first field. EdgeReusedInFace starts with its face but also has an
            // edge, so it must be caught before the edge test. Unresolved has none of the tested
            // names and needs its own case. Check a new row against this chain.
            if constexpr (std::is_same_v<T, Unresolved>) return r.from;
            else if constexpr (requires { r.entity; }) return r.entity;
            else if constexpr (requires { r.vertex; }) return r.vertex;
            else if constexpr (requires { r.shell; }) return r.shell;
            else if constexpr (requires { r.body; }) return r.body;
            else if constexpr (std::is_same_v<T, EdgeReusedInFace>) return r.face;
            else if constexpr (requires { r.edge; }) return r.edge;
            else return r.face;
        },
        value_);
}

std::string Violation::text() const {
    // code() is a string_view, so it is made a std::string before the joins. For loops 0 and 0 on
    // face f4 the result is "L5 f4: loop 0 intersects itself".
    return std::string(code()) + " " + entity().text() + ": " + row_text(value_);
}

// Carries no code prefix; the type name at the front identifies the row.
std::string Violation::debug() const { return row_debug(value_); }

}  // namespace norve::check
