// mesh/mesh_error.cpp
#include "mesh/mesh_error.h"

#include "platform/number_text.h"
#include "platform/overload.h"

namespace norve::mesh {

// Turns the error held in `value_` into its English sentence and defines the copy, move and
// destruction of that value. The text is built anew on each call from the fields of the
// alternative held; alternatives that wrap another layer's error take their wording from it.
MeshError::MeshError(const MeshError&) = default;
MeshError::MeshError(MeshError&&) noexcept = default;
MeshError& MeshError::operator=(const MeshError&) = default;
MeshError& MeshError::operator=(MeshError&&) noexcept = default;
MeshError::~MeshError() = default;

// There is no catch-all lambda, so an alternative added to `Variant` does not compile until it
// gets its sentence here.
std::string MeshError::message() const {
    using std::to_string;
    // `std::visit` needs one return type from all lambdas, so each must yield a `std::string`, not
    // a bare literal.
    return std::visit(
        platform::Overload{
            [](const IndexOutOfRange& e) {
                return "index " + to_string(e.index) + " is out of range for " + to_string(e.positions) +
                       " positions";
            },
            [](const RangeOutOfBounds& e) {
                // For example, start 4, end 9 and len 6 give "range 4..9 is out of bounds for a
                // list of 6".
                return "range " + to_string(e.start) + ".." + to_string(e.end) + " is out of bounds for a list of " +
                       to_string(e.len);
            },
            [](const NonFinitePosition& e) { return "position " + to_string(e.index) + " is not finite"; },
            [](const topo::NotFound& e) { return e.message(); },
            [](const NotInBody& e) { return e.face.text() + " is not a face of " + topo::text(e.body); },
            [](const WeldMismatch& e) { return e.edge.text() + " is meshed differently in the parts to weld"; },
            [](const InvalidInput& e) {
                return topo::text(e.body) + " fails the checker:\n" + check::report_text(e.report);
            },
            [](const Chord& e) {
                // `tessellate_under` reports NaN, infinities, zero and negatives this way, so
                // `plain` is also handed non-finite values.
                return "chord tolerance " + platform::plain(e.chord) + " is not finite and positive";
            },
            [](const Face& e) { return e.face.text() + ": " + e.error.message(); },
            [](const GridTooLarge& e) {
                return e.face.text() + "'s interior lattice would need " + to_string(e.points) + " points";
            },
            [](const Corners& e) { return "corner block: " + e.detail; },
            [](const Internal& e) { return "kernel bug: " + e.detail; },
            [](const Interrupted& e) { return e.record.message(); },
            [](const ChordTooFine& e) {
                // The cap is spelled out in the text, not carried by the error, so changing it
                // means changing this sentence too.
                return e.edge.text() + " needs more than 65536 segments at chord tolerance " +
                       platform::plain(e.chord) + "; the finest chord tolerance its segment cap allows is " +
                       platform::plain(e.finest);
            },
        },
        value_);
}

}  // namespace norve::mesh
