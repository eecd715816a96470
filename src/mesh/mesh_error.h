// mesh/mesh_error.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "check/shared_report.h"
#include "math/control.h"
#include "mesh/cdt/cdt_error.h"
#include "platform/variant_wrapper.h"
#include "topo/error.h"
#include "topo/handle.h"
#include "topo/id.h"

namespace norve::mesh {

// The one error of the tessellation layer: meshes, welding, corner blocks and the driver.
// Variant order is the catalogue's; the binding layer maps each variant to its own class.
class MeshError : public platform::VariantWrapper<MeshError> {
public:
    struct IndexOutOfRange { std::uint32_t index = 0; std::uint64_t positions = 0; };
    struct RangeOutOfBounds { std::uint64_t start = 0, end = 0, len = 0; };
    struct NonFinitePosition { std::uint64_t index = 0; };
    struct NotInBody { topo::FaceId face; topo::Body body; };
    struct WeldMismatch { topo::EdgeId edge; };
    struct InvalidInput { topo::Body body; check::SharedReport report; };
    struct Chord { double chord = 0.0; };
    // A face's parameter domain could not be triangulated.
    struct Face { topo::FaceId face; cdt::CdtError error; };
    struct GridTooLarge { topo::FaceId face; std::uint64_t points = 0; };
    struct Corners { std::string detail; };
    struct Internal { std::string detail; };
    struct Interrupted { math::Interrupted record; };
    // An edge would need more segments than the cap at this chord; `finest` is the finest chord
    // the cap allows for it (+∞ when none does).
    struct ChordTooFine { topo::EdgeId edge; double chord = 0.0; double finest = 0.0; };
    using Variant = std::variant<IndexOutOfRange, RangeOutOfBounds, NonFinitePosition, topo::NotFound, NotInBody,
                                 WeldMismatch, InvalidInput, Chord, Face, GridTooLarge, Corners, Internal,
                                 Interrupted, ChordTooFine>;

    template <class T>
        requires std::is_constructible_v<Variant, T>
    MeshError(T value) : value_(std::move(value)) {}  // NOLINT: every variant converts

    MeshError(math::Interrupted e) : value_(Interrupted{e}) {}  // NOLINT

    static MeshError corners(std::string detail) { return Corners{std::move(detail)}; }

    // Out of line, so the variant's copy, move and destruction are compiled once, not in every
    // source that passes the error on.
    MeshError(const MeshError&);
    MeshError(MeshError&&) noexcept;
    MeshError& operator=(const MeshError&);
    MeshError& operator=(MeshError&&) noexcept;
    ~MeshError();

    const Variant& variant() const { return value_; }

    // The fixed English sentence; the binding layer's exception message.
    std::string message() const;

private:
    Variant value_;
};

}  // namespace norve::mesh
