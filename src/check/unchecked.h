// check/unchecked.h
#pragma once
#include <compare>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "geom/error.h"
#include "platform/variant_wrapper.h"
#include "topo/id.h"

namespace norve::check {

// A full-level question the checker could not decide. It never refuses a body; it is listed so
// that the caller knows what was left open. The variant index is the declaration order.
class Unchecked : public platform::VariantWrapper<Unchecked> {
public:
    // S5 on the shell: the meeting of two of its faces could not be computed.
    struct FacesMeet {
        topo::ShellId shell;
        std::pair<topo::FaceId, topo::FaceId> faces;
        std::pair<geom::SurfaceKind, geom::SurfaceKind> kinds;
        friend auto operator<=>(const FacesMeet&, const FacesMeet&) = default;
    };
    // B1 on the body: no ray from the shell could be classified.
    struct NoRay {
        topo::BodyId body;
        topo::ShellId shell;
        friend auto operator<=>(const NoRay&, const NoRay&) = default;
    };
    // B1 on the body: two faces of two different shells whose meeting could not be computed.
    struct ShellsMeet {
        topo::BodyId body;
        std::pair<topo::FaceId, topo::FaceId> faces;
        std::pair<geom::SurfaceKind, geom::SurfaceKind> kinds;
        friend auto operator<=>(const ShellsMeet&, const ShellsMeet&) = default;
    };
    // B1 and B2 on the body: the volume the shell encloses could not be integrated, so neither
    // the nesting nor the total volume was judged.
    struct Volume {
        topo::BodyId body;
        topo::ShellId shell;
        friend auto operator<=>(const Volume&, const Volume&) = default;
    };
    using Variant = std::variant<FacesMeet, NoRay, ShellsMeet, Volume>;

    template <class T>
        requires std::is_constructible_v<Variant, T>
    Unchecked(T entry) : value_(entry) {}  // NOLINT: every entry converts

    const Variant& variant() const { return value_; }
    // "S5" or "B1".
    std::string_view code() const;
    // The shell of `FacesMeet`, the body of the others.
    topo::EntityId entity() const;
    // "S5? s0: f2 (plane) against f5 (torus) is not decided".
    std::string text() const;

    friend bool operator==(const Unchecked&, const Unchecked&) = default;
    // Entity, row code as text, variant index, then the fields in declaration order.
    friend std::strong_ordering operator<=>(const Unchecked& a, const Unchecked& b);

private:
    Variant value_;
};

}  // namespace norve::check
