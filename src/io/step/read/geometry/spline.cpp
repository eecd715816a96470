// io/step/read/geometry/spline.cpp
#include "io/step/read/geometry/spline.h"

#include <span>
#include <string>
#include <string_view>

#include "geom/nurbs/basis.h"
#include "platform/fault.h"
#include "platform/try.h"

namespace norve::io::step::reader::geometry {

namespace {

using part21::Param;
using part21::Record;

// The record names of a B-spline curve (one direction) or surface (two).
struct SplineNames {
    // The base record holds the degrees, the next four names decide the knot form, and the
    // rational one holds the weights.
    std::string_view base, with_knots, uniform, quasi_uniform, bezier, rational;
};

constexpr SplineNames kCurveNames{"B_SPLINE_CURVE",      "B_SPLINE_CURVE_WITH_KNOTS", "UNIFORM_CURVE",
                                  "QUASI_UNIFORM_CURVE", "BEZIER_CURVE",              "RATIONAL_B_SPLINE_CURVE"};
constexpr SplineNames kSurfaceNames{"B_SPLINE_SURFACE",      "B_SPLINE_SURFACE_WITH_KNOTS", "UNIFORM_SURFACE",
                                    "QUASI_UNIFORM_SURFACE", "BEZIER_SURFACE",              "RATIONAL_B_SPLINE_SURFACE"};

std::string count_text(std::size_t n) { return std::to_string(n); }

// `value` repeated `times` times onto `out`.
void repeat(std::vector<double>& out, double value, std::size_t times) { out.insert(out.end(), times, value); }

// The first p + 1 and the last p + 1 knots made equal where only the outermost value strays.
void clamp_ends(std::vector<double>& knots, std::size_t p, std::size_t n) {
    // With p = 2 and n = 4, the knots -0.1, 0, 0, 1, 2, 2, 2.1 become 0, 0, 0, 1, 2, 2, 2. The
    // spline between knots[p] and knots[n] does not depend on the two outermost values, so its
    // shape is kept. At p = 1 both tests hold trivially, and uniform knots -1, 0, 1, 2 become 0,
    // 0, 1, 1.
    bool front = true, back = true;
    for (std::size_t i = 1; i <= p; ++i) front = front && knots[i] == knots[p];
    for (std::size_t i = n; i < n + p; ++i) back = back && knots[i] == knots[n];
    if (front) knots[0] = knots[p];
    if (back) knots[n + p] = knots[n];
}

}  // namespace

// Finds where each attribute lies and reads only the degrees; knots() and weights() read the rest
// later from the records kept here. The form comes from which record name is present, explicit
// knots being looked for first.
std::expected<Spline, Refusal> Spline::of(std::uint64_t id, const part21::Instance& instance, std::size_t directions) {
    const SplineNames& names = directions == 1 ? kCurveNames : kSurfaceNames;
    const bool complex = instance.get_if<part21::Instance::Complex>() != nullptr;
    // A complex instance spreads its attributes over one record per type, while a simple one has
    // them all in a single record.
    const Record* base = complex ? instance.record(names.base) : &instance.records().front();
    if (base == nullptr)
        return std::unexpected(malformed(id, "a complex B-spline with no " + std::string(names.base)));
    // A simple record opens with the entity's name, which the partial records of a complex one do
    // not carry, so every attribute sits one place later.
    const std::size_t first = complex ? 0 : 1;
    Spline out{SplineForm::WithKnots, 0, std::nullopt, {}, directions, Args(*base, id), first, std::nullopt};
    if (const Record* r = instance.record(names.with_knots)) {
        out.form = SplineForm::WithKnots;
        out.knot_record = Args(*r, id);
        // In a simple record the multiplicities follow the name, one degree and one closed flag
        // per direction, and three more attributes: index 6 for a curve, 8 for a surface. In a
        // complex instance they open their own record.
        out.knots_at = complex ? 0 : first + 2 * directions + 3;
    } else if (instance.record(names.uniform) != nullptr) {
        out.form = SplineForm::Uniform;
    } else if (instance.record(names.quasi_uniform) != nullptr) {
        out.form = SplineForm::QuasiUniform;
    } else if (instance.record(names.bezier) != nullptr) {
        out.form = SplineForm::Bezier;
    } else {
        return std::unexpected(malformed(id, describe(instance) + " gives no knots"));
    }
    for (std::size_t i = 0; i < directions; ++i) {
        const std::int64_t degree = NORVE_TRY(out.record.integer(first + i));
        if (degree < 1 || degree > static_cast<std::int64_t>(geom::nurbs::kMaxDegree))
            return std::unexpected(Refusal::Unsupported{
                id, "a B-spline of degree " + std::to_string(degree) + ", where Norve holds 1 to " +
                        std::to_string(geom::nurbs::kMaxDegree)});
        out.degrees[i] = static_cast<std::size_t>(degree);
    }
    // A simple instance leaves the weights' record empty, which weights() answers with nullopt.
    if (complex)
        if (const Record* r = instance.record(names.rational)) out.rational = Args(*r, id);
    return out;
}

std::expected<std::vector<double>, Refusal> Spline::knots(std::size_t direction, std::size_t p, std::size_t n) const {
    const std::uint64_t id = this->id();
    // Degree p needs at least p + 1 control points. Refusing fewer here also keeps the unsigned n
    // - p below from wrapping.
    if (p >= n)
        return std::unexpected(malformed(id, count_text(n) + " control points for degree " + count_text(p)));
    // n is the length of a list the file holds, so n + p + 1 values never outgrow the data.
    const std::size_t total = n + p + 1;
    std::vector<double> out;
    switch (form) {
    case SplineForm::Uniform:
        out.reserve(total);
        // Starts at -p so that the domain, from knots[p] to knots[n], runs from 0 to n - p: p = 2
        // and n = 4 give -2 to 4, with a domain of 0 to 2.
        for (std::size_t i = 0; i < total; ++i) out.push_back(static_cast<double>(i) - static_cast<double>(p));
        break;
    case SplineForm::QuasiUniform:
        out.reserve(total);
        repeat(out, 0.0, p + 1);
        // Written as i + p < n to stay in unsigned range. With p = 2 and n = 5 the inner knots are
        // 1 and 2, giving 0, 0, 0, 1, 2, 3, 3, 3.
        for (std::size_t i = 1; i + p < n; ++i) out.push_back(static_cast<double>(i));
        repeat(out, static_cast<double>(n - p), p + 1);
        break;
    case SplineForm::Bezier: {
        // Neighbouring pieces share a control point, so whole pieces take pieces * p + 1 of them.
        // Seven points of degree 3 make two pieces, with knots 0 four times, 1 three times and 2
        // four times, which is the 11 required.
        if ((n - 1) % p != 0)
            return std::unexpected(malformed(id, "a B\u00e9zier of " + count_text(n) +
                                                     " control points, not whole pieces of degree " + count_text(p)));
        const std::size_t pieces = (n - 1) / p;
        out.reserve(total);
        repeat(out, 0.0, p + 1);
        for (std::size_t i = 1; i < pieces; ++i) repeat(out, static_cast<double>(i), p);
        repeat(out, static_cast<double>(pieces), p + 1);
        break;
    }
    case SplineForm::WithKnots: {
        // The multiplicity lists of all directions come before the value lists, so a simple
        // surface record has multiplicities at 8 and 9 and values at 10 and 11. knot_record is set
        // whenever of() chooses this form.
        const std::vector<std::int64_t> multiplicities = NORVE_TRY(knot_record->integers(knots_at + direction));
        const std::vector<double> values = NORVE_TRY(knot_record->reals(knots_at + directions + direction));
        if (multiplicities.size() != values.size())
            return std::unexpected(malformed(id, "knot values and multiplicities of different counts"));
        // Counted before anything is allocated: each multiplicity is at most p + 1.
        std::size_t count = 0;
        for (const std::int64_t m : multiplicities) {
            if (m < 1 || m > static_cast<std::int64_t>(p + 1))
                return std::unexpected(malformed(id, "a knot multiplicity of " + std::to_string(m)));
            count += static_cast<std::size_t>(m);
        }
        // A cubic with 4 control points needs 8 knots, for example two values of multiplicity 4.
        if (count != total)
            return std::unexpected(malformed(id, count_text(count) + " knots for " + count_text(n) +
                                                     " control points of degree " + count_text(p)));
        out.reserve(total);
        for (std::size_t i = 0; i < values.size(); ++i) repeat(out, values[i], static_cast<std::size_t>(multiplicities[i]));
        break;
    }
    }
    // Each form above either yields exactly this count or has already refused the file, so a
    // mismatch is a fault of the program and is thrown rather than returned as a refusal.
    if (out.size() != total) throw InternalFault("kernel bug: a B-spline knot form gave the wrong count");
    clamp_ends(out, p, n);
    return out;
}

// nullopt means the spline is not rational, which is no error; a record that is present but holds
// no parameters is refused.
std::expected<std::optional<std::vector<double>>, Refusal> Spline::weights(const std::optional<Args>& rational,
                                                                           std::uint64_t id) {
    if (!rational) return std::nullopt;
    const std::size_t count = rational->record().params.size();
    if (count == 0) return std::unexpected(malformed(id, "no weights"));
    // The weights are the last parameter of the record, so they are found by counting from the
    // end.
    const std::span<const Param> items = NORVE_TRY(rational->list(count - 1));
    const auto not_a_number = [id] { return malformed(id, "a weight that is not a number"); };
    std::vector<double> out;
    for (const Param& item : items) {
        // A surface lists its weights in rows and a curve in one flat list. Rows are joined in
        // file order, so ((1, 2), (3, 4)) gives 1, 2, 3, 4.
        if (const auto* row = item.get_if<Param::List>()) {
            for (const Param& w : row->items) {
                const std::optional<double> v = number(w);
                if (!v) return std::unexpected(not_a_number());
                out.push_back(*v);
            }
        } else {
            const std::optional<double> v = number(item);
            if (!v) return std::unexpected(not_a_number());
            out.push_back(*v);
        }
    }
    return out;
}

}  // namespace norve::io::step::reader::geometry
