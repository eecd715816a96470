// io/step/read/refusal.h
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "check/report.h"
#include "platform/variant_wrapper.h"

// Reading STEP solids: why one solid at one placement is not read, and the reader's view of the
// parsed file.
namespace norve::io::step::reader {

// The category of a refusal, in its own order (not the variant order of `Refusal`).
enum class RefusalKind : std::uint8_t {
    NoLengthUnit,
    Malformed,
    Offset,
    Composite,
    CurveBounded,
    DegenerateTorus,
    SelfIntersectingTorus,
    Unsupported,
    Degenerate,
    Topology,
    Pcurve,
    OpenLoop,
    Gap,
    Invalid,
};

// The kind's name, as written in the enumeration.
std::string_view name(RefusalKind kind);

// Why one solid, at one placement, was not read; every variant names the file entity (instance
// number) where the reader stopped. Variant order is the catalogue's. Copies are whole (texts and
// the checker's report with them).
class Refusal : public platform::VariantWrapper<Refusal> {
public:
    struct NoLengthUnit {
        std::uint64_t entity = 0;
        friend bool operator==(const NoLengthUnit&, const NoLengthUnit&) = default;
    };
    struct Offset {
        std::uint64_t entity = 0;
        std::string what;
        friend bool operator==(const Offset&, const Offset&) = default;
    };
    struct Composite {
        std::uint64_t entity = 0;
        std::string what;
        friend bool operator==(const Composite&, const Composite&) = default;
    };
    struct CurveBounded {
        std::uint64_t entity = 0;
        std::string what;
        friend bool operator==(const CurveBounded&, const CurveBounded&) = default;
    };
    struct DegenerateTorus {
        std::uint64_t entity = 0;
        friend bool operator==(const DegenerateTorus&, const DegenerateTorus&) = default;
    };
    struct SelfIntersectingTorus {
        std::uint64_t entity = 0;
        double major = 0.0;
        double minor = 0.0;
        friend bool operator==(const SelfIntersectingTorus&, const SelfIntersectingTorus&) = default;
    };
    struct Unsupported {
        std::uint64_t entity = 0;
        std::string what;
        friend bool operator==(const Unsupported&, const Unsupported&) = default;
    };
    struct Degenerate {
        std::uint64_t entity = 0;
        std::string detail;
        friend bool operator==(const Degenerate&, const Degenerate&) = default;
    };
    struct Topology {
        std::uint64_t entity = 0;
        std::string detail;
        friend bool operator==(const Topology&, const Topology&) = default;
    };
    struct Pcurve {
        std::uint64_t entity = 0;
        std::uint64_t face = 0;
        std::string detail;
        friend bool operator==(const Pcurve&, const Pcurve&) = default;
    };
    // `entity` is the face.
    struct OpenLoop {
        std::uint64_t entity = 0;
        std::uint64_t bound = 0;
        std::uint64_t vertex = 0;
        friend bool operator==(const OpenLoop&, const OpenLoop&) = default;
    };
    struct Gap {
        std::uint64_t entity = 0;
        double gap = 0.0;
        double cap = 0.0;
        friend bool operator==(const Gap&, const Gap&) = default;
    };
    struct Invalid {
        std::uint64_t entity = 0;
        check::Report report;
        friend bool operator==(const Invalid&, const Invalid&) = default;
    };
    struct Malformed {
        std::uint64_t entity = 0;
        std::string detail;
        friend bool operator==(const Malformed&, const Malformed&) = default;
    };
    using Variant = std::variant<NoLengthUnit, Offset, Composite, CurveBounded, DegenerateTorus, SelfIntersectingTorus,
                                 Unsupported, Degenerate, Topology, Pcurve, OpenLoop, Gap, Invalid, Malformed>;

    template <class T>
        requires std::is_constructible_v<Variant, T>
    Refusal(T value) : value_(std::move(value)) {}  // NOLINT: every variant converts

    const Variant& variant() const { return value_; }

    RefusalKind kind() const;
    // The file entity named.
    std::uint64_t entity() const;
    // "#{}: ..." of the catalogue; floats in plain form.
    std::string message() const;

    friend bool operator==(const Refusal&, const Refusal&) = default;

private:
    Variant value_;
};

}  // namespace norve::io::step::reader
