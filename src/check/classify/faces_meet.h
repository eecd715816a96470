// check/classify/faces_meet.h
#pragma once
#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "geom/error.h"
#include "math/boxes/aabb.h"
#include "math/boxes/aabb_pairs.h"
#include "math/control.h"
#include "topo/id.h"

// Whether two faces meet away from what they share: the answer of `BodyFaces::faces_meet`
// (declared with the body's faces, which hold the model, precision and face domains it reads), the
// face boxes it prunes by, and the pairs of faces worth asking about. Row S5 asks it for the faces
// of one shell, the shell nesting for faces of two shells.
namespace norve::check {

// The space box of each face of the body's closure, from its face domain; none for a face with
// no domain or whose domain has no box.
using FaceBoxes = std::map<topo::FaceId, std::optional<math::Aabb>>;

// The answer of `BodyFaces::faces_meet`: decided (the faces meet or they do not), or undecided
// with the kinds of face a's and face b's surfaces, in that order.
class Meeting {
public:
    struct Undecided {
        geom::SurfaceKind a = geom::SurfaceKind::Plane;
        geom::SurfaceKind b = geom::SurfaceKind::Plane;
        friend bool operator==(Undecided, Undecided) = default;
    };

    static Meeting decided(bool meet) { return Meeting(meet); }
    static Meeting undecided(geom::SurfaceKind a, geom::SurfaceKind b) { return Meeting(Undecided{a, b}); }

    // True only when decided and the faces meet.
    bool meets() const { return std::holds_alternative<bool>(value_) && std::get<bool>(value_); }
    // The kinds when undecided, else null.
    const Undecided* undecided() const { return std::get_if<Undecided>(&value_); }

    friend bool operator==(const Meeting&, const Meeting&) = default;

private:
    explicit Meeting(std::variant<bool, Undecided> value) : value_(value) {}
    std::variant<bool, Undecided> value_;
};

// Which faces `BodyFaces::faces_meet` is asked about. Two faces of one shell meet along the edges
// and at the vertices they share, so only a point strictly inside both faces away from those
// witnesses a meeting. Faces of two shells of a solid share no point at all: a point on both
// faces, on their boundaries too, is where the shells touch.
enum class FacesOf : std::uint8_t { OneShell, TwoShells };

// What one point on the meet of two faces' surfaces says of the pair.
enum class WitnessVerdict : std::uint8_t { Witness, Undecided, Nothing };

// The verdict of a point off the shared boundary from its projection distances onto face a's and
// face b's surfaces, the meeting tolerance, and whether each foot lies in its face's domain (for
// faces of one shell strictly inside, for faces of two shells inside or on its boundary): a
// witness when both distances are at most `tol` and both feet in; undecided when both feet are in
// and a distance that is not a number is all that stands in the way; else nothing.
WitnessVerdict witness_verdict(double distance_a, double distance_b, double tol, bool inside_a, bool inside_b);

// The positions (i, j), i < j, of the pairs of `faces` that `BodyFaces::faces_meet` may answer
// other than "no meeting" under `boxes`, ascending: both faces boxed with boxes that intersect, or
// exactly one boxed. Every other pair is decided not to meet before any surface work, so a
// pairwise search asks only about these.
std::vector<math::BoxPair> meeting_candidates(std::span<const topo::FaceId> faces, const FaceBoxes& boxes);

// The same for the pairs (i, j) of a face of `a` and a face of `b`, ascending.
std::vector<math::BoxPair> meeting_candidates(std::span<const topo::FaceId> a, std::span<const topo::FaceId> b,
                                              const FaceBoxes& boxes);

// A face of shell a and a face of shell b, a < b, by their positions in the shells' face lists.
struct ShellFacePair {
    std::size_t a = 0, b = 0, p = 0, q = 0;
    friend auto operator<=>(const ShellFacePair&, const ShellFacePair&) = default;
};

// The same for every two of `shells` (each a list of faces), ordered by a, b, p, q: what
// `meeting_candidates(shells[a], shells[b], boxes)` gives over every a < b in that order, found by
// one search over all their faces instead of one per pair of shells (a body of hundreds of lumps).
std::vector<ShellFacePair> meeting_candidates_across(std::span<const std::vector<topo::FaceId>> shells,
                                                     const FaceBoxes& boxes);
// The same, asking `meter`'s poll (uncharged) as the box search goes (every few thousand nodes
// and box tests); the poll's stop ends it as that interruption.
std::expected<std::vector<ShellFacePair>, math::Interrupted> meeting_candidates_across(
    std::span<const std::vector<topo::FaceId>> shells, const FaceBoxes& boxes, math::Meter& meter);

}  // namespace norve::check
