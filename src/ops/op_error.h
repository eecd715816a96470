// ops/op_error.h
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "check/classify/classify_error.h"
#include "check/classify/lump_error.h"
#include "check/shared_report.h"
#include "geom/error.h"
#include "geom/region/profile_error.h"
#include "math/control.h"
#include "math/frame.h"
#include "ops/reason.h"
#include "platform/variant_wrapper.h"
#include "topo/build/build_error.h"
#include "topo/error.h"
#include "topo/handle.h"

namespace norve::ops {

// Why a face's arrangement of pieces is not a subdivision. Variant order is the catalogue's.
struct SplitFault {
    struct PaveAtEnd { topo::EdgeId edge; };
    struct DanglingSectionEdge { topo::FaceId face; };
    struct CycleTurning { topo::FaceId face; };
    struct HoleOutside { topo::FaceId face; };
    struct PieceWithoutInterior { topo::FaceId face; };
    using Variant = std::variant<PaveAtEnd, DanglingSectionEdge, CycleTurning, HoleOutside, PieceWithoutInterior>;
    Variant value;

    // Out of line, like OpError's, so the variant's copy, move and destruction are compiled once.
    SplitFault(Variant v);  // NOLINT: every alternative converts
    SplitFault(const SplitFault&);
    SplitFault(SplitFault&&) noexcept;
    SplitFault& operator=(const SplitFault&);
    SplitFault& operator=(SplitFault&&) noexcept;
    ~SplitFault();

    std::string text() const;
};

// An internal inconsistency an operation's own checks caught; always inside `OpError::Internal`.
struct Fault {
    struct Checker { check::SharedReport report; };
    struct Build { topo::BuildError error; };
    struct Frame { math::FrameError error; };
    struct Classify { check::ClassifyError error; };
    struct Geometry { geom::GeomError error; };
    // The seam belongs to `face`.
    struct SeamWithoutPave { topo::FaceId face, other; };
    struct Split { SplitFault fault; };
    struct UnmatchedPiece { topo::EdgeId edge; topo::FaceId face; };
    struct Lumps { check::LumpError error; };
    // What was sought, as a fixed description ("a box face's role index").
    struct NotFound { std::string_view what; };
    struct SegmentNotMade { std::uint64_t index = 0; };
    struct NoNormal { topo::FaceId face; };
    struct ProfileEdge { geom::GeomError error; };
    // The shell at this position of a result's shell list lies in no lump the lump finder gave.
    struct Unlumped { std::uint64_t shell = 0; };
    using Variant = std::variant<Checker, Build, Frame, Classify, Geometry, SeamWithoutPave, Split, UnmatchedPiece,
                                 Lumps, NotFound, SegmentNotMade, NoNormal, ProfileEdge, Unlumped>;
    Variant value;

    // Out of line, like OpError's, so the variant's copy, move and destruction are compiled once.
    Fault(Variant v);  // NOLINT: every alternative converts
    Fault(const Fault&);
    Fault(Fault&&) noexcept;
    Fault& operator=(const Fault&);
    Fault& operator=(Fault&&) noexcept;
    ~Fault();

    std::string text() const;
};

// An entity of a body a consumer builds through the builder: a staged vertex, edge or face, or a
// shell by index ("v3", "e3", "f3", "shell 2").
struct BuildSlot {
    struct Shell { std::uint64_t index = 0; };
    using Variant = std::variant<topo::VertexRef, topo::EdgeRef, topo::FaceRef, Shell>;
    Variant value;

    // Out of line, like OpError's, so the variant's copy, move and destruction are compiled once.
    BuildSlot(Variant v);  // NOLINT: every alternative converts
    BuildSlot(const BuildSlot&);
    BuildSlot(BuildSlot&&) noexcept;
    BuildSlot& operator=(const BuildSlot&);
    BuildSlot& operator=(BuildSlot&&) noexcept;
    ~BuildSlot();

    std::string text() const;
};

// Why a consumer's body is refused.
struct Rejection {
    struct Build { topo::BuildError error; };
    struct AlreadyInModel { BuildSlot slot; };
    struct Check { check::SharedReport report; };
    using Variant = std::variant<Build, AlreadyInModel, Check>;
    Variant value;

    // Out of line, like OpError's, so the variant's copy, move and destruction are compiled once.
    Rejection(Variant v);  // NOLINT: every alternative converts
    Rejection(const Rejection&);
    Rejection(Rejection&&) noexcept;
    Rejection& operator=(const Rejection&);
    Rejection& operator=(Rejection&&) noexcept;
    ~Rejection();

    std::string text() const;
};

// The one error of every modelling operation and query. Lower layers' errors enter through the
// converting constructors (a lookup's `NotFound` becomes `Unresolved`, a meter stop
// `Interrupted`, a refused sketch `Profile`; a builder refusal, a frame failure, a classification
// that failed and a failed geometry query an internal fault, though a geometry query's stop stays
// `Interrupted`), then rise unchanged.
class OpError : public platform::VariantWrapper<OpError> {
public:
    struct InvalidInput { topo::Body body; check::SharedReport report; };
    struct Unsupported { topo::Shape a; geom::GeomKind a_kind; topo::Shape b; geom::GeomKind b_kind; };
    struct Degenerate { Reason reason; std::vector<topo::Shape> entities; };
    struct Profile { geom::region::ProfileError error; };
    // `argument`, when set, names the argument whose result would need the tolerance, where no
    // entity of the model does (a sweep of a profile far out): the text names it instead.
    struct Tolerance { topo::Shape entity; double wanted = 0.0; std::string_view argument = {}; };
    struct Unresolved { topo::AnyId id; };
    struct Internal { Fault fault; };
    struct Unkeyed { BuildSlot slot; };
    struct Rejected { Rejection rejection; };
    struct Interrupted { math::Interrupted record; };
    using Variant = std::variant<InvalidInput, Unsupported, Degenerate, Profile, Tolerance, Unresolved, Internal,
                                 Unkeyed, Rejected, Interrupted>;

    template <class T>
        requires std::is_constructible_v<Variant, T>
    OpError(T value) : value_(std::move(value)) {}  // NOLINT: every variant converts

    OpError(topo::NotFound e);           // NOLINT
    OpError(math::Interrupted e);        // NOLINT
    OpError(topo::BuildError e);         // NOLINT
    // A builder refusal as above, or the stop of the poll a build asked.
    OpError(topo::BuildHalt e);          // NOLINT
    OpError(math::FrameError e);         // NOLINT
    OpError(geom::GeomError e);          // NOLINT
    OpError(check::ClassifyError e);     // NOLINT
    OpError(geom::region::ProfileError e);  // NOLINT
    OpError(Fault f);                    // NOLINT
    // A degenerate result naming no entities.
    OpError(Reason r);                   // NOLINT
    OpError(InputReason r) : OpError(Reason(r)) {}                          // NOLINT

    // Out of line, so the variant's copy, move and destruction are compiled once, not in every
    // user of an operation's result.
    OpError(const OpError&);
    OpError(OpError&&) noexcept;
    OpError& operator=(const OpError&);
    OpError& operator=(OpError&&) noexcept;
    ~OpError();

    static OpError not_finite(std::string_view name);
    static OpError not_positive(std::string_view name, double value);
    static OpError not_found(std::string_view what);

    const Variant& variant() const { return value_; }

    // The fixed English sentence; the binding layer's exception message.
    std::string message() const;

private:
    Variant value_;
};

}  // namespace norve::ops
