// io/body/body_error.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "check/shared_report.h"
#include "io/format_error.h"
#include "math/control.h"
#include "platform/variant_wrapper.h"
#include "topo/error.h"
#include "topo/id.h"

namespace norve::io::body {

// The magic that opens every body stream, and the versions this build writes and reads.
inline constexpr std::string_view kMagic = "NORVEBDY";
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::uint32_t kNewest = 1;

// Why a body stream could not be written, read or imported. The variant order is fixed, since
// `index()` gives it out as numbers callers compare; the binding layer maps each variant to its
// own class.
class BodyError : public platform::VariantWrapper<BodyError> {
public:
    struct Magic {
        friend bool operator==(const Magic&, const Magic&) = default;
    };
    using Version = format::Version;
    using Encode = format::Encode;
    using Decode = format::Decode;
    struct Topo {
        topo::TopoError error;
        friend bool operator==(const Topo&, const Topo&) = default;
    };
    // A vertex, edge or face whose tolerance this model cannot hold; `entity` is the writer's id.
    struct Tolerance {
        topo::EntityId entity;
        double tolerance = 0.0, min = 0.0, max = 0.0;
        friend bool operator==(const Tolerance&, const Tolerance&) = default;
    };
    struct Rejected {
        check::SharedReport report;
    };
    struct Interrupted {
        math::Interrupted record;
        friend bool operator==(const Interrupted&, const Interrupted&) = default;
    };
    using Variant = std::variant<Magic, Version, Encode, Decode, Topo, Tolerance, Rejected, Interrupted>;

    template <class T>
        requires std::is_constructible_v<Variant, T>
    BodyError(T value) : value_(std::move(value)) {}  // NOLINT: every variant converts

    BodyError(topo::TopoError e) : value_(Topo{std::move(e)}) {}       // NOLINT
    BodyError(topo::NotFound e) : value_(Topo{topo::TopoError(e)}) {}  // NOLINT
    BodyError(math::Interrupted e) : value_(Interrupted{e}) {}         // NOLINT
    // The serial platform's refusals: a reader's as `Decode`, the JSON writer's as `Encode`.
    BodyError(platform::BinaryError e) : value_(Decode::of(e)) {}              // NOLINT
    BodyError(const platform::JsonError& e) : value_(Decode::of(e)) {}         // NOLINT
    BodyError(const platform::JsonEncodeError& e) : value_(Encode::of(e)) {}   // NOLINT

    // Out of line, so the variant's copy, move and destruction are compiled once.
    BodyError(const BodyError&);
    BodyError(BodyError&&) noexcept;
    BodyError& operator=(const BodyError&);
    BodyError& operator=(BodyError&&) noexcept;
    ~BodyError();

    const Variant& variant() const { return value_; }

    // "not body bytes: the magic is missing", "body version 2 is newer than 1, the newest this
    // build reads", "could not encode the body: ...", "could not decode the body: ...", the
    // topology error's text, "v3 has tolerance 1e-13, outside this model's [1e-12, 1e-2]",
    // "the body read is not valid:\n" and the report, the interruption's text.
    std::string message() const;

private:
    Variant value_;
};

}  // namespace norve::io::body
