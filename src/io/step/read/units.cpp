// io/step/read/units.cpp
#include "io/step/read/units.h"

#include <cmath>

#include "geom/error.h"
#include "platform/number_text.h"
#include "platform/try.h"

namespace norve::io::step::reader {

namespace {

using part21::Instance;
using part21::Param;
using part21::Record;

// Per `LengthUnit`: a metre is 10^exponent / divisor of it.
constexpr std::int32_t kUnitExponent[] = {6, 3, 2, 0, 3, 3};
// Indexed like kUnitExponent by the numeric value of the LengthUnit, so the order of its
// enumerators fixes both tables. The fifth entries, for example, give 10^3 / 25.4, about 39.37 to
// the metre.
constexpr double kUnitDivisor[] = {1.0, 1.0, 1.0, 1.0, 25.4, 304.8};

// Depths 0 to 7 are followed. The limit also ends a unit that is defined through itself, which
// would otherwise recurse without end.
constexpr std::uint8_t kDepthLimit = 8;

// 10^n by repeated squaring (exact up to 10^22).
double power_of_ten(std::uint32_t n) {
    double result = 1.0, base = 10.0;
    // For n = 5 (binary 101) the result becomes 10, the base goes through 100 to 10^4, and the
    // last bit makes the result 10^5.
    for (; n != 0; n >>= 1, base *= base)
        if ((n & 1) != 0) result *= base;
    return result;
}

// x × 10^e, multiplying for e >= 0 and dividing by 10^-e below.
double scaled(double x, std::int32_t e) {
    // A negative power of ten has no exact double, so dividing by the exact 10^3 rounds once where
    // multiplying by 0.001 would round twice.
    return e >= 0 ? x * power_of_ten(static_cast<std::uint32_t>(e)) : x / power_of_ten(static_cast<std::uint32_t>(-e));
}

// Scales past the doubles (a chain of huge factors, a prefix on a tiny one) would carry infinities
// or zeros into every point, so they are refused naming the unit.
std::expected<double, Refusal> sound_scale(double scale, std::uint64_t unit) {
    if (std::isfinite(scale) && scale > 0.0) return scale;
    return std::unexpected(malformed(unit, "the unit's scale " + platform::plain(scale) + " is not finite and positive"));
}

// The kind an instance's records declare: LENGTH_UNIT before PLANE_ANGLE_UNIT.
std::optional<UnitKind> declared_kind(const Instance& instance) {
    if (instance.record("LENGTH_UNIT") != nullptr) return UnitKind::Length;
    if (instance.record("PLANE_ANGLE_UNIT") != nullptr) return UnitKind::PlaneAngle;
    return std::nullopt;
}

// Prefix and name are counted from the end, because a simple record puts the inherited dimensions
// first: SI_UNIT(*,.MILLI.,.METRE.) has three parameters, while the same record within a complex
// instance has two.
std::expected<Unit, Refusal> si_unit(const Record& si, std::uint64_t id, std::optional<UnitKind> declared) {
    const std::size_t n = si.params.size();
    // Without this check n - 2 would wrap around, n being unsigned.
    if (n < 2) return std::unexpected(malformed(id, "SI_UNIT has no prefix and name"));
    const Args args(si, id);
    const std::optional<std::string_view> prefix = NORVE_TRY(args.optional_enumeration(n - 2));
    const std::optional<std::string_view> name = NORVE_TRY(args.optional_enumeration(n - 1));
    if (!name) return std::unexpected(args.is_not(n - 1, "an enumeration"));
    std::int32_t exponent = 0;
    if (prefix) {
        const std::optional<int> power = si_prefix(*prefix);
        if (!power) return std::unexpected(malformed(id, "the SI prefix ." + std::string(*prefix) + ". is not one"));
        exponent = *power;
    }
    // METRE and RADIAN settle the kind whatever the records declare; another name keeps the
    // declared kind, or Other.
    UnitKind kind = declared.value_or(UnitKind::Other);
    if (*name == "METRE") kind = UnitKind::Length;
    else if (*name == "RADIAN") kind = UnitKind::PlaneAngle;
    // The prefix stays an integer exponent rather than going into the factor, so that it can
    // cancel exactly: a millimetre (-3) read into a unit of exponent 3 gets 10^0.
    return Unit{kind, 1.0, exponent};
}

// The three numbers of a point or direction record's parameter 2; `counted` names them in the
// refusal of another count ("a point of 2 coordinates in a 3D context").
std::expected<platform::Vec3, Refusal> triple(const Entities& entities, std::uint64_t referrer, std::uint64_t id,
                                              std::string_view entity, std::string_view counted) {
    const Args args = NORVE_TRY(entities.record(referrer, id, entity));
    const std::vector<double> values = NORVE_TRY(args.reals(1));
    if (values.size() != 3) {
        std::string text(counted);
        // `counted` must contain "{}"; without it the search finds nothing and replace throws.
        text.replace(text.find("{}"), 2, std::to_string(values.size()));
        return std::unexpected(malformed(id, std::move(text)));
    }
    return platform::Vec3{values[0], values[1], values[2]};
}

// A point or direction that scaling or the placement carries past the doubles would poison every
// curve and surface built on it, so it is refused naming its entity.
std::expected<platform::Vec3, Refusal> finite(platform::Vec3 v, std::uint64_t id, std::string_view what) {
    if (v.is_finite()) return v;
    return std::unexpected(malformed(id, std::string(what) + geom::point_text(v) + ", past the range of doubles"));
}

}  // namespace

// The match is exact and in upper case, the form in which tokens hold enumerations. An unknown
// word gives nullopt, which si_unit turns into a refusal.
std::optional<int> si_prefix(std::string_view word) {
    constexpr std::pair<std::string_view, int> kPrefixes[] = {
        {"EXA", 18},   {"PETA", 15}, {"TERA", 12}, {"GIGA", 9},   {"MEGA", 6},  {"KILO", 3},
        {"HECTO", 2},  {"DECA", 1},  {"DECI", -1}, {"CENTI", -2}, {"MILLI", -3}, {"MICRO", -6},
        {"NANO", -9},  {"PICO", -12}, {"FEMTO", -15}, {"ATTO", -18},
    };
    for (const auto& [name, power] : kPrefixes)
        if (name == word) return power;
    return std::nullopt;
}

// Resolves a unit to its kind, factor and power of ten, following conversion-based units down to
// an SI unit. An undefined `id` is blamed on the referrer, as there is no instance to name; other
// faults name the unit itself.
std::expected<Unit, Refusal> unit(const Entities& entities, std::uint64_t referrer, std::uint64_t id,
                                  std::uint8_t depth) {
    if (depth >= kDepthLimit) return std::unexpected(malformed(id, "a unit converted from units nested too deep to follow"));
    const Instance* instance = entities.instances().find(id);
    if (instance == nullptr) return std::unexpected(malformed(referrer, undefined(id)));
    const std::optional<UnitKind> declared = declared_kind(*instance);
    if (const Record* si = instance->record("SI_UNIT")) return si_unit(*si, id, declared);
    if (const Record* conversion = instance->record("CONVERSION_BASED_UNIT")) {
        if (conversion->params.empty()) return std::unexpected(malformed(id, "CONVERSION_BASED_UNIT has no factor"));
        // The factor is the last parameter, again counted from the end because a simple record has
        // the dimensions in front.
        const std::uint64_t factor_id = NORVE_TRY(Args(*conversion, id).reference(conversion->params.size() - 1));
        const auto [value, inner_id] = NORVE_TRY(measure(entities, id, factor_id));
        const Unit inner = NORVE_TRY(unit(entities, id, inner_id, static_cast<std::uint8_t>(depth + 1)));
        // Written as a negation so that NaN is refused along with zero, negative and infinite
        // values.
        if (!(std::isfinite(value) && value > 0.0))
            return std::unexpected(malformed(id, "a conversion factor of " + platform::plain(value)));
        // Factors multiply along the chain while the exponent passes through unchanged: an inch
        // given as 25.4 millimetres becomes factor 25.4 with exponent -3.
        const double factor = NORVE_TRY(sound_scale(value * inner.factor, id));
        return Unit{declared.value_or(inner.kind), factor, inner.exponent};
    }
    // A declared length or angle must have a size, since coordinates or angles would be scaled by
    // it; an instance declaring neither is let through.
    if (declared) return std::unexpected(malformed(id, describe(*instance) + " is a unit with no size"));
    return Unit{};
}

// Returns the value and the unit's instance number, leaving the unit unresolved. The first
// matching record with at least two parameters is used, so an empty LENGTH_MEASURE_WITH_UNIT() in
// a complex instance is passed over for the MEASURE_WITH_UNIT that holds the values.
std::expected<std::pair<double, std::uint64_t>, Refusal> measure(const Entities& entities, std::uint64_t referrer,
                                                                 std::uint64_t id) {
    const Instance* instance = entities.instances().find(id);
    if (instance == nullptr) return std::unexpected(malformed(referrer, undefined(id)));
    for (const Record& r : instance->records()) {
        if (!r.name.ends_with("MEASURE_WITH_UNIT") || r.params.size() < 2) continue;
        const std::optional<double> value = number(r.params[0]);
        if (!value) return std::unexpected(malformed(id, "a measure whose value is not a number"));
        const auto* unit_ref = r.params[1].get_if<Param::Reference>();
        if (unit_ref == nullptr) return std::unexpected(malformed(id, "a measure whose unit is not a reference"));
        return std::pair{*value, unit_ref->number};
    }
    return std::unexpected(malformed(id, "is " + describe(*instance) + ", where a measure with unit belongs"));
}

// Builds the scales from the context's unit list, then the uncertainty from its measures.
// `placement` is not set here.
std::expected<Units, Refusal> Units::of_context(const Entities& entities, std::uint64_t context, LengthUnit unit_of_read) {
    const Instance* instance = entities.instances().find(context);
    if (instance == nullptr) return std::unexpected(malformed(context, undefined(context)));
    const Record* assigned = instance->record("GLOBAL_UNIT_ASSIGNED_CONTEXT");
    if (assigned == nullptr) return std::unexpected(Refusal::NoLengthUnit{context});
    const std::vector<std::uint64_t> listed = NORVE_TRY(Args(*assigned, context).references(0));
    std::optional<std::pair<Unit, std::uint64_t>> length, angle;
    for (const std::uint64_t id : listed) {
        const Unit u = NORVE_TRY(unit(entities, context, id, 0));
        // The first unit of each kind wins, but the later ones are still resolved, so one
        // malformed unit refuses the whole context.
        if (u.kind == UnitKind::Length && !length) length = {u, id};
        if (u.kind == UnitKind::PlaneAngle && !angle) angle = {u, id};
    }
    if (!length) return std::unexpected(Refusal::NoLengthUnit{context});
    const auto index = static_cast<std::size_t>(unit_of_read);
    const double divisor = kUnitDivisor[index];
    const std::int32_t read_exponent = kUnitExponent[index];
    Units out;
    // The divisor is applied to the factor before the power of ten, so that equal units cancel
    // exactly: inches read as inches give 25.4 / 25.4 = 1 and exponent -3 + 3 = 0, a scale of
    // exactly 1.
    out.length = NORVE_TRY(
        sound_scale(scaled(length->first.factor / divisor, length->first.exponent + read_exponent), length->second));
    // The read's unit plays no part here: RADIAN has factor 1 and exponent 0, so the scale leads
    // to radians. With no angle unit listed, the default of Units stays.
    if (angle) out.angle = NORVE_TRY(sound_scale(scaled(angle->first.factor, angle->first.exponent), angle->second));
    if (const Record* uncertain = instance->record("GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT")) {
        const std::vector<std::uint64_t> measures = NORVE_TRY(Args(*uncertain, context).references(0));
        for (const std::uint64_t m : measures) {
            const auto [value, unit_id] = NORVE_TRY(measure(entities, context, m));
            const Unit u = NORVE_TRY(unit(entities, m, unit_id, 0));
            if (u.kind != UnitKind::Length) continue;
            const double v = scaled(value * (u.factor / divisor), u.exponent + read_exponent);
            // Must come before the next test, which NaN would fail: a NaN is skipped, while zero,
            // negative and infinite values refuse the context.
            if (std::isnan(v)) continue;
            // Tolerances are derived from it: none of zero, below it or past the doubles.
            if (!(std::isfinite(v) && v > 0.0))
                return std::unexpected(
                    malformed(context, "the uncertainty " + platform::plain(v) + " is not finite and positive"));
            // The tightest claim is kept: 0.01 and 0.001 give 0.001.
            if (!out.uncertainty || v < *out.uncertainty) out.uncertainty = v;
        }
    }
    return out;
}

std::expected<platform::Vec3, Refusal> Units::point(const Entities& entities, std::uint64_t referrer,
                                                    std::uint64_t id) const {
    // Scaling comes before the placement, so the placement's translation has to be in the read's
    // unit already.
    const platform::Vec3 p = NORVE_TRY(triple(entities, referrer, id, "CARTESIAN_POINT", "a point of {} coordinates in a 3D context")) * length;
    return finite(placement ? placement->apply(p) : p, id, "a point scaled and placed at ");
}

std::expected<platform::Vec3, Refusal> Units::direction(const Entities& entities, std::uint64_t referrer,
                                                        std::uint64_t id) const {
    // A direction is a set of ratios, so it takes no length scale and is turned by apply_vec, not
    // moved as a point. It is not normalised here.
    const platform::Vec3 d = NORVE_TRY(triple(entities, referrer, id, "DIRECTION", "a direction of {} ratios in a 3D context"));
    return finite(placement ? placement->apply_vec(d) : d, id, "a direction turned to ");
}

std::expected<math::Frame, Refusal> Units::placement_frame(const Entities& entities, std::uint64_t referrer,
                                                           std::uint64_t id) const {
    const Args args = NORVE_TRY(entities.record(referrer, id, "AXIS2_PLACEMENT_3D"));
    const std::uint64_t location = NORVE_TRY(args.reference(1));
    const platform::Vec3 origin = NORVE_TRY(point(entities, id, location));
    const std::optional<std::uint64_t> axis = NORVE_TRY(args.optional_reference(2));
    const std::optional<std::uint64_t> ref_direction = NORVE_TRY(args.optional_reference(3));
    // For the default axes only, which are given in the solid's own coordinates; `direction` has
    // already turned the ones read from the file.
    const auto turned = [&](platform::Vec3 v) { return placement ? placement->apply_vec(v) : v; };
    const platform::Vec3 z = axis ? NORVE_TRY(direction(entities, id, *axis)) : turned({0, 0, 1});
    // A placeholder, as the type needs an initial value; both branches below overwrite it.
    std::expected<math::Frame, math::FrameError> frame = std::unexpected(math::FrameError::NonFinite);
    if (ref_direction) {
        frame = math::Frame::make(origin, z, NORVE_TRY(direction(entities, id, *ref_direction)));
    } else {
        frame = math::Frame::make(origin, z, turned({1, 0, 0}));
        // The default x hint fails when z lies along it, as with an axis of (1, 0, 0), and y then
        // serves. Other errors are kept, and a reference direction given by the file gets no such
        // second try.
        if (!frame && frame.error() == math::FrameError::DegenerateHint) frame = math::Frame::make(origin, z, turned({0, 1, 0}));
    }
    if (!frame) return std::unexpected(malformed(id, "no frame: " + std::string(math::message(frame.error()))));
    return *frame;
}

}  // namespace norve::io::step::reader
