/*
 * Joins the marched arcs of a torus section into branches, points and exact circles. Arcs are
 * started at the folds, then at the passable singular cells and last at u = 0, and each stage
 * skips what the growing arc list already covers, so the order of the stages matters. The arcs are
 * linked through their folds into chains, the chains are cut at singular cells and at the tube
 * circle, and each piece becomes a branch. Branches name their points by index, so sorting the
 * points at the end goes with renumbering those references. A failed stage ends the assembly with
 * its error.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <tuple>

#include "geom/trace/torus/tracer.h"
#include "math/periodic.h"
#include "math/roots.h"
#include "platform/ieee.h"
#include "platform/try.h"

namespace norve::geom::trace::torus {

using platform::Vec2;

namespace {

// Half-width π/32 of the first v bracket at the seam. With 41 tries the last one is π/32·2^-40 =
// 2π·2^-46, as narrow as the tube margin below.
constexpr double kFirstBracket = 0.09817477042468103;
constexpr int kBracketTries = 41;
// 2π·2^-46: a tube crossing this close to an arc's end is that end's.
constexpr double kTubeMargin = 8.928943354902097e-14;

// One arc of a chain and whether the chain enters it at its stop end.
struct Link {
    std::size_t arc = 0;
    bool reversed = false;
};

// A chain of arcs through their folds, and whether it closed on its first arc.
struct Chain {
    std::vector<Link> links;
    bool closed = false;
};

// A point of the trace before sorting: a singular cell or a cut.
struct PointRecord {
    Vec2 uv;
    bool tangent = false;
};

// A place where a chain is cut: the point it refers to, where along which link.
struct Cut {
    std::size_t link = 0;
    // The arc's own angles, not wrapped: a crossing on the second turn keeps u = u0 + 2π, so the
    // cut stays between the arc's ends.
    double u = 0.0, v = 0.0;
    // Index into the unsorted point records; `assemble` maps it to the sorted order once all
    // chains are cut.
    std::size_t point = 0;
};

// Guards against walking one stretch twice: a march begun in one cell can stop in another, and
// that other cell's sheet then needs no march of its own.
bool ends_at(const std::vector<Marched>& arcs, const ArcEnd& end) {
    return std::any_of(arcs.begin(), arcs.end(), [&](const Marched& m) { return m.ends[0] == end || m.ends[1] == end; });
}

// True when [lo, hi] holds a multiple of 2π, that is, when it meets the seam. For [6.2, 6.4] k is
// 1 and 6.283 ≥ 6.2 holds; for [0.1, 0.3] k is 0 and 0 ≥ 0.1 fails. The finite check rejects a NaN
// or infinite `hi`.
bool holds_whole_turn(double lo, double hi) {
    const double k = std::floor(hi / math::kTwoPi);
    return std::isfinite(k) && k * math::kTwoPi >= lo;
}

// A zero or NaN on either side gives false, so a bracket counts only when both of its ends are
// clearly off the root.
bool opposite_signs(double a, double b) { return (a < 0.0 && b > 0.0) || (a > 0.0 && b < 0.0); }

// The state the assembly works on: the tracer, the arcs so far, and the meter.
struct Assembly {
    const Tracer& tracer;
    math::Meter& meter;
    // Chains refer to arcs by index and `Brancher` by reference, so the list must be complete
    // before `chains` runs.
    std::vector<Marched> arcs;

    std::expected<void, WalkFailure> from_turning_cells();
    std::expected<void, WalkFailure> from_singular_cells();
    std::expected<void, WalkFailure> across_the_seam();
    std::expected<void, WalkFailure> seam_candidate(double v);
    std::expected<std::vector<Chain>, SectionFault> chains() const;
};

// Marches both sheets of each fold away from it. Sheet 0 lies below the fold's v and sheet 1
// above, and both leave towards `side`, where the section opens.
std::expected<void, WalkFailure> Assembly::from_turning_cells() {
    const Walker& walker = tracer.walker;
    for (std::size_t i = 0; i < tracer.turning_cells.size(); ++i) {
        const TurningCell& t = tracer.turning_cells[i];
        for (unsigned sheet = 0; sheet < 2; ++sheet) {
            if (ends_at(arcs, AtTurning{i, sheet})) continue;
            const double u1 = t.fold_u + t.side * (sheet == 0 ? t.reach_below : t.reach_above);
            const double lo = sheet == 0 ? t.fold_v - t.reach_v : t.fold_v;
            const double hi = sheet == 0 ? t.fold_v : t.fold_v + t.reach_v;
            // The fold's v splits the cell's v range in two, so each window holds one sheet alone
            // and `root_v` at the far edge u1 cannot land on the other.
            const Cell start{Window{lo, hi}, std::fmin(t.fold_u, u1), std::fmax(t.fold_u, u1)};
            const double v1 = walker.root_v(u1, lo, hi);
            arcs.push_back(NORVE_TRY(
                tracer.arc_from(start, AtTurning{i, sheet}, {t.fold_u, t.fold_v}, {u1, v1}, t.side, meter)));
        }
    }
    return {};
}

// Marches the four half-sheets that leave a passable singular cell: codes 0 and 1 go towards lower
// u, 2 and 3 towards higher u, and the low bit picks the sheet. Code 3, for example, is the odd
// sheet going up.
std::expected<void, WalkFailure> Assembly::from_singular_cells() {
    const Walker& walker = tracer.walker;
    for (std::size_t i = 0; i < walker.singular_cells.size(); ++i) {
        const SingularCell& s = walker.singular_cells[i];
        if (!s.passable) continue;
        for (unsigned code = 0; code < 4; ++code) {
            if (ends_at(arcs, AtSingular{i, code})) continue;
            const double direction = code < 2 ? -1.0 : 1.0;
            const double u1 = s.u + direction * s.reach_u;
            const Cell start{Passage{(code & 1) != 0, i, s.u, s.v}, std::fmin(s.u, u1), std::fmax(s.u, u1)};
            // `v_on` works on an arc, but the far end's v is not known yet. A one-cell arc with
            // s.v in its place lets the walker follow the passage out to u1 and give the v from
            // which the march starts.
            const TorusArc one{{}, {start}, {s.u, s.v}, {u1, s.v}};
            const double v1 = walker.v_on(one, u1);
            arcs.push_back(NORVE_TRY(tracer.arc_from(start, AtSingular{i, code}, {s.u, s.v}, {u1, v1}, direction, meter)));
        }
    }
    return {};
}

// Finds the loops that run round in u without meeting a fold or a singular cell. Such a loop has
// to cross u = 0, so the roots in v along that edge are enough to start from.
std::expected<void, WalkFailure> Assembly::across_the_seam() {
    std::vector<double> candidates;
    for (const Patch& patch : tracer.section.patches) {
        if (patch.u_quarter != 0) continue;
        const auto c = patch.numerator.coefficients();
        // Only patches of the first u quarter touch the seam, and their first v-degree + 1
        // coefficients are read as the polynomial in v along it.
        const std::vector<double> edge(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(patch.numerator.degrees().v + 1));
        for (const double t : sign_change_candidates(edge, tracer.section.noise))
            candidates.push_back(global_angle(patch.v_quarter, t));
        // A root at a quarter boundary shows no sign change inside either quarter.
        if (std::fabs(edge.front()) <= tracer.section.noise) candidates.push_back(global_angle(patch.v_quarter, 0.0));
        if (std::fabs(edge.back()) <= tracer.section.noise) candidates.push_back(global_angle(patch.v_quarter, 1.0));
    }
    // Gives the marches a fixed order. Duplicates, such as a boundary root found from both
    // neighbouring quarters, do no harm: once one is marched, `seam_candidate` sees its window and
    // drops the next.
    std::stable_sort(candidates.begin(), candidates.end(), platform::total_less);
    for (const double v : candidates) NORVE_TRY(seam_candidate(v));
    return {};
}

// Marches one loop from a candidate root at u = 0. It succeeds without adding an arc when the
// candidate is already covered, lies off the section or is explained by a singular cell; a point
// on the section with none of these reasons is an error.
std::expected<void, WalkFailure> Assembly::seam_candidate(double v) {
    const Walker& walker = tracer.walker;
    for (const Marched& m : arcs)
        for (const Cell& cell : m.arc.cells) {
            const Window* w = std::get_if<Window>(&cell.stretch);
            if (w && holds_whole_turn(cell.u_lo, cell.u_hi) && math::wrap_angle(v - w->lower_v) <= w->upper_v - w->lower_v)
                return {};
        }
    // Both offsets are taken round the circle, so a cell centred at u = 6.2 still counts as close
    // to the seam, 0.083 away.
    auto near = [&](double cu, double cv, double du, double dv) {
        return std::fabs(math::wrap_offset(0.0 - cu, math::kTwoPi)) <= du &&
               std::fabs(math::wrap_offset(v - cv, math::kTwoPi)) <= dv;
    };
    for (const TurningCell& t : tracer.turning_cells)
        if (near(t.fold_u, t.fold_v, t.half_u, t.reach_v)) return {};
    for (const SingularCell& s : walker.singular_cells)
        if (near(s.u, s.v, s.reach_u, s.half_v)) return {};

    double delta = kFirstBracket;
    for (int attempt = 0; attempt < kBracketTries; ++attempt, delta /= 2.0) {
        // One sign of the v derivative over the bracket allows a single root at most, and the
        // opposite end values below make sure there is one. Halving delta shrinks the bracket
        // until neighbouring roots fall outside.
        if (!tracer.section.sign_over(SignProbe::Dv, 0.0, 0.0, v - delta, v + delta)) continue;
        if (!opposite_signs(walker.value(0.0, v - delta).f, walker.value(0.0, v + delta).f)) continue;
        const double v0 = walker.root_v(0.0, v - delta, v + delta);
        MarchStop stop = NORVE_TRY(tracer.march(0.0, v0, 1.0, true, meter));
        // Folds and singular cells have had their arcs already, so a march from here has to come
        // back to its start. Any other stop means the cells found do not account for the section.
        if (!std::holds_alternative<Closed>(stop.stop)) return std::unexpected(SectionFault::IndistinctTurningPoints);
        arcs.push_back({TorusArc{{}, std::move(stop.cells), {0.0, v0}, stop.end}, {Closed{}, Closed{}}});
        return {};
    }
    // Not bracketed: a point off the section, or one a singular cell at the seam explains. The
    // tests measure the distance from the other surface, which the tube quotient is not.
    const double t = tracer.tolerance.linear;
    if (!(std::fabs(walker.distance(0.0, v).f) <= t)) return {};
    for (const SingularCell& s : walker.singular_cells) {
        const double u = math::wrap_angle(s.u);
        if (!(std::fmin(u, math::kTwoPi - u) <= s.reach_u)) continue;
        // Takes 17 samples from the candidate to the cell's centre. If all lie within the
        // tolerance of the other surface, the candidate belongs to that cell and not to a loop of
        // its own.
        bool along = true;
        for (int k = 0; k <= 16 && along; ++k)
            along = std::fabs(walker.distance(0.0, v + (k / 16.0) * (s.v - v)).f) <= t;
        if (along) return {};
    }
    return std::unexpected(SectionFault::IndistinctTurningPoints);
}

// Links arcs by crossing each fold from one sheet to the other. An oval with two folds has arc A
// on both sheets 0 and arc B on both sheets 1: the walk takes A forwards, enters B at its stop
// end, so reversed, then meets A again and closes.
std::expected<std::vector<Chain>, SectionFault> Assembly::chains() const {
    struct Entry {
        AtSingular end;
        std::size_t arc;
        std::size_t which;
    };
    std::vector<Entry> singular_ends;
    for (std::size_t a = 0; a < arcs.size(); ++a)
        for (std::size_t e = 0; e < 2; ++e)
            if (const auto* s = std::get_if<AtSingular>(&arcs[a].ends[e])) singular_ends.push_back({*s, a, e});
    // Orders the starts by singular end first, so the order of the chains follows the cells and
    // codes.
    std::sort(singular_ends.begin(), singular_ends.end(), [](const Entry& x, const Entry& y) {
        return std::tie(x.end, x.arc, x.which) < std::tie(y.end, y.arc, y.which);
    });
    std::vector<bool> used(arcs.size(), false);
    std::vector<Chain> out;
    auto walk = [&](std::size_t arc, std::size_t entered) -> std::expected<void, SectionFault> {
        Chain chain;
        for (;;) {
            chain.links.push_back({arc, entered == 1});
            used[arc] = true;
            const ArcEnd& other = arcs[arc].ends[1 - entered];
            const AtTurning* turn = std::get_if<AtTurning>(&other);
            if (!turn) break;
            const ArcEnd partner = AtTurning{turn->cell, 1 - turn->sheet};
            std::optional<std::pair<std::size_t, std::size_t>> next;
            for (std::size_t a = 0; a < arcs.size() && !next; ++a)
                for (std::size_t e = 0; e < 2 && !next; ++e)
                    if (arcs[a].ends[e] == partner) next = {a, e};
            // A fold joins two sheets, so a sheet without a partner arc would leave the branch
            // broken at its turning point.
            if (!next) return std::unexpected(SectionFault::IndistinctTurningPoints);
            if (used[next->first]) {
                chain.closed = true;
                break;
            }
            arc = next->first;
            entered = next->second;
        }
        out.push_back(std::move(chain));
        return {};
    };
    // Singular ends go first so that an open chain is walked from its end. Begun at an inner arc,
    // the walk would go one way only and split the chain in two.
    for (const Entry& e : singular_ends)
        if (!used[e.arc]) NORVE_TRY(walk(e.arc, e.which));
    for (std::size_t a = 0; a < arcs.size(); ++a)
        if (!used[a]) NORVE_TRY(walk(a, 0));
    return out;
}

// The v where an arc crosses u = u_c: from the window of the cell holding it.
double crossing_v(const Walker& walker, const TorusArc& arc, double uc) {
    const auto it = std::find_if(arc.cells.begin(), arc.cells.end(),
                                 [&](const Cell& c) { return c.u_lo <= uc && uc <= c.u_hi; });
    const Window* w = it == arc.cells.end() ? nullptr : std::get_if<Window>(&it->stretch);
    // A passage has no v window to bracket in, so the walker's own evaluation answers there, as it
    // does when no cell holds uc.
    if (!w) return walker.v_on(arc, uc);
    const double f_lo = walker.value(uc, w->lower_v).f, f_hi = walker.value(uc, w->upper_v).f;
    if (f_lo == 0.0) return w->lower_v;
    if (f_hi == 0.0) return w->upper_v;
    if (opposite_signs(f_lo, f_hi)) {
        auto f = [&](double v) { return walker.value(uc, v).f; };
        auto df = [&](double v) { return walker.value(uc, v).dv; };
        if (const auto root = math::bracketed_newton(f, df, f_lo < 0.0, w->lower_v, w->upper_v, 0.0)) return *root;
    }
    // Without a usable bracket the root lies at a window edge up to rounding, so the edge with the
    // smaller residual is taken.
    return std::fabs(f_lo) <= std::fabs(f_hi) ? w->lower_v : w->upper_v;
}

// One link as walked: its u ends in walk order, its points, and its ends.
struct Walked {
    double from_u, to_u;
    Vec2 from, to;
    const ArcEnd *start, *stop;
};

Walked walked(const Marched& m, bool reversed) {
    if (!reversed) return {m.arc.from.x, m.arc.to.x, m.arc.from, m.arc.to, &m.ends[0], &m.ends[1]};
    return {m.arc.to.x, m.arc.from.x, m.arc.to, m.arc.from, &m.ends[1], &m.ends[0]};
}

// Builds the branches of one chain and the cut points it makes.
struct Brancher {
    const Tracer& tracer;
    const std::vector<Marched>& arcs;
    std::shared_ptr<const Walker> shared;
    std::vector<PointRecord>& points;
    std::vector<std::size_t>& cut_points;
    std::vector<SectionBranch>& branches;

    // Cut points are also listed apart from the singular ones, because only they go through the
    // spacing test in `assemble`.
    std::size_t new_point(Vec2 uv) {
        points.push_back({uv, false});
        cut_points.push_back(points.size() - 1);
        return points.size() - 1;
    }
    void chain(const Chain& chain);
    void piece(const Chain& chain, std::size_t first_link, const std::optional<Cut>& from,
               std::size_t last_link, const std::optional<Cut>& to, bool closed);
};

// Collects the cuts in walk order, then turns the stretches between them into pieces. With no cut
// the whole chain is one piece, closed if the chain is a loop.
void Brancher::chain(const Chain& c) {
    const Walker& walker = *shared;
    const std::optional<Tube> tube = walker.tube;
    const bool seam_tube = tube && tube->u0 == 0.0;
    std::vector<Cut> cuts;
    const Walked first = walked(arcs[c.links.front().arc], c.links.front().reversed);
    const Walked last = walked(arcs[c.links.back().arc], c.links.back().reversed);
    // The cell index serves as the point index, because `assemble` puts one record per singular
    // cell at the front of `points`, in the same order.
    if (const auto* s = std::get_if<AtSingular>(first.start)) cuts.push_back({0, first.from.x, first.from.y, s->cell});
    // A loop across the seam cut by a tube circle at u = 0 is cut there once: both its ends are
    // that one point.
    const bool seam_loop = seam_tube && std::holds_alternative<Closed>(*first.start);
    std::optional<std::size_t> seam_point;
    if (seam_loop) {
        seam_point = new_point({0.0, math::wrap_angle(first.from.y)});
        cuts.push_back({0, first.from.x, first.from.y, *seam_point});
    }
    for (std::size_t i = 0; i < c.links.size(); ++i) {
        const Marched& m = arcs[c.links[i].arc];
        const Walked w = walked(m, c.links[i].reversed);
        if (!tube) continue;
        const double lo = std::fmin(w.from_u, w.to_u), hi = std::fmax(w.from_u, w.to_u);
        // Every turn of the tube's angle strictly inside the link is a cut. With u0 = 1 and a link
        // from 0.5 to 14, k starts at 0 and gives 1, 7.283 and 13.566.
        std::vector<double> crossings;
        // A march spans at most 4096 cells of π/8 or less: a bounded number of turns.
        const double k0 = std::ceil((lo - tube->u0) / math::kTwoPi);
        for (double k = k0; std::isfinite(k) && k < k0 + 1024.0; k += 1.0) {
            const double uc = tube->u0 + math::kTwoPi * k;
            if (!(uc < hi - kTubeMargin)) break;
            if (uc > lo + kTubeMargin) crossings.push_back(uc);
        }
        // Cuts run in walk order.
        if (w.to_u < w.from_u) std::reverse(crossings.begin(), crossings.end());
        for (const double uc : crossings) {
            const double v = crossing_v(walker, m.arc, uc);
            cuts.push_back({i, uc, v, new_point({tube->u0, math::wrap_angle(v)})});
        }
    }
    if (const auto* s = std::get_if<AtSingular>(last.stop))
        cuts.push_back({c.links.size() - 1, last.to.x, last.to.y, s->cell});
    if (seam_loop) cuts.push_back({c.links.size() - 1, last.to.x, last.to.y, *seam_point});

    const bool loop = !seam_loop && (c.closed || std::holds_alternative<Closed>(*first.start));
    if (cuts.empty()) {
        piece(c, 0, std::nullopt, c.links.size() - 1, std::nullopt, loop);
        return;
    }
    if (loop) {
        // Pieces from cut to cut, the last one wrapping round the chain to the first cut.
        for (std::size_t k = 0; k < cuts.size(); ++k) {
            const bool wraps = k + 1 == cuts.size();
            const Cut& to = cuts[wraps ? 0 : k + 1];
            // The last link may exceed the chain's size, and `piece` takes it modulo that size.
            // With three links and one cut on link 1 the range is 1 to 4, visiting links 1, 2, 0
            // and 1: the first from the cut on, the last up to it.
            piece(c, cuts[k].link, cuts[k], to.link + (wraps ? c.links.size() : 0), to, false);
        }
        return;
    }
    // An open chain: from its start (a cut, or a free end) to each cut, then on to its end.
    std::optional<Cut> from;
    std::size_t k = 0;
    // A cut at the chain's very start opens the first piece instead of ending one, which would be
    // a piece of no length.
    if (cuts.front().link == 0 && (std::holds_alternative<AtSingular>(*first.start) || seam_loop)) from = cuts[k++];
    for (; k < cuts.size(); ++k) {
        piece(c, from ? from->link : 0, from, cuts[k].link, cuts[k], false);
        from = cuts[k];
    }
    const bool ends_cut = std::holds_alternative<AtSingular>(*last.stop) || seam_loop;
    if (!ends_cut) piece(c, from ? from->link : 0, from, c.links.size() - 1, std::nullopt, false);
}

// Builds one branch from links `first_link` to `last_link`, trimmed at the cuts given. Both trims
// apply when the two cuts lie on the same link.
void Brancher::piece(const Chain& c, std::size_t first_link, const std::optional<Cut>& from, std::size_t last_link,
                     const std::optional<Cut>& to, bool closed) {
    const std::size_t n = c.links.size();
    TorusWalk walk{{}, {}, shared};
    std::vector<BranchSpan> spans;
    double length = 0.0;
    std::optional<Vec2> previous_end;
    for (std::size_t i = first_link; i <= last_link; ++i) {
        const Link link = c.links[i % n];
        const Marched& m = arcs[link.arc];
        const Walked w = walked(m, link.reversed);
        Vec2 a = w.from, b = w.to;
        bool fold_start = std::holds_alternative<AtTurning>(*w.start);
        bool fold_end = std::holds_alternative<AtTurning>(*w.stop);
        TorusArc part = m.arc;
        // `folds` follows the arc's own direction, so a reversed link starts at slot 1.
        const std::size_t start_slot = link.reversed ? 1 : 0;
        // A cut is never at a fold: the piece keeps only the fold forms of the ends it keeps.
        if (i == first_link && from) {
            a = {from->u, from->v};
            fold_start = false;
            part.folds[start_slot].reset();
        }
        if (i == last_link && to) {
            b = {to->u, to->v};
            fold_end = false;
            part.folds[1 - start_slot].reset();
        }
        // Arcs keep their own angles, and a shift by whole turns joins them up. The first brings
        // the start into [0, 2π); each later one moves the link next to the previous end. After an
        // arc ending at u = 2π, one starting at 0 is shifted by 2π.
        Vec2 shift;
        if (!previous_end)
            shift = {-math::kTwoPi * std::floor(a.x / math::kTwoPi), -math::kTwoPi * std::floor(a.y / math::kTwoPi)};
        else
            shift = {math::kTwoPi * std::round((previous_end->x - a.x) / math::kTwoPi),
                     math::kTwoPi * std::round((previous_end->y - a.y) / math::kTwoPi)};
        previous_end = Vec2{b.x + shift.x, b.y + shift.y};
        const double span_length = BranchSpan::length_of(a.x, b.x, fold_start, fold_end);
        // Spans store the unshifted u, matching the arc at the same index in `walk.arcs`; `length`
        // before the addition is the parameter where this span begins.
        spans.push_back({a.x, b.x, length, span_length, fold_start, fold_end});
        length += span_length;
        walk.arcs.push_back(std::move(part));
        walk.shifts.push_back(shift);
    }
    SectionBranch branch;
    branch.walk = std::move(walk);
    branch.spans = std::move(spans);
    branch.length = length;
    if (closed) {
        branch.ends = ClosedEnds{};
    } else {
        OpenEnds ends;
        if (from) ends.start = from->point;
        if (to) ends.end = to->point;
        branch.ends = ends;
    }
    branches.push_back(std::move(branch));
}

}  // namespace

std::expected<SectionTrace, WalkFailure> Tracer::assemble(Tracer tracer, math::Meter& meter) {
    Assembly assembly{tracer, meter, {}};
    NORVE_TRY(assembly.from_turning_cells());
    NORVE_TRY(assembly.from_singular_cells());
    NORVE_TRY(assembly.across_the_seam());
    std::vector<SectionCircle> circles;
    if (geom::holds<Torus>(tracer.walker.torus)) circles = NORVE_TRY(tracer.section_circles());
    // Folds are set before the branches are built, since `piece` copies each arc and clears the
    // forms at cut ends in its copy.
    for (Marched& m : assembly.arcs) m.arc.folds = {tracer.fold(m, 0), tracer.fold(m, 1)};
    const auto chains = NORVE_TRY(assembly.chains());

    auto shared = std::make_shared<const Walker>(tracer.walker);
    std::vector<PointRecord> points;
    for (const SingularCell& s : tracer.walker.singular_cells) points.push_back({{s.u, s.v}, !s.passable});
    std::vector<std::size_t> cut_points;
    std::vector<SectionBranch> branches;
    Brancher brancher{tracer, assembly.arcs, shared, points, cut_points, branches};
    for (const Chain& c : chains) brancher.chain(c);

    // Sort the points by (u, v) and renumber the branches' references.
    std::vector<std::size_t> order(points.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        const auto c = std::strong_order(points[x].uv.x, points[y].uv.x);
        if (c != 0) return c < 0;
        return platform::total_less(points[x].uv.y, points[y].uv.y);
    });
    // Inverse of `order`: if order is {2, 0, 1}, old point 0 is now at 1, old point 1 at 2 and old
    // point 2 at 0.
    std::vector<std::size_t> position(points.size());
    for (std::size_t i = 0; i < order.size(); ++i) position[order[i]] = i;
    const Surface& torus = shared->torus;
    SectionTrace trace;
    for (const std::size_t i : order)
        trace.points.push_back({torus.point(points[i].uv.x, points[i].uv.y),
                                points[i].tangent ? MeetKind::Tangent : MeetKind::Crossing});
    const double t = tracer.tolerance.linear;
    // Two cuts within twice the linear tolerance could not be told apart as branch ends. A seam
    // loop uses one record for both its ends, so it does not fail against itself.
    for (std::size_t i = 0; i < cut_points.size(); ++i)
        for (std::size_t j = i + 1; j < cut_points.size(); ++j)
            if ((trace.points[position[cut_points[i]]].point - trace.points[position[cut_points[j]]].point).norm() <=
                2.0 * t)
                return std::unexpected(SectionFault::ClusteredTurningPoints);
    // Ends take the listed point itself, so branches meeting at a point share its exact
    // coordinates.
    for (SectionBranch& b : branches)
        if (auto* ends = std::get_if<OpenEnds>(&b.ends)) {
            if (ends->start) {
                ends->start = position[*ends->start];
                b.start = trace.points[*ends->start].point;
            }
            if (ends->end) {
                ends->end = position[*ends->end];
                b.end = trace.points[*ends->end].point;
            }
        }
    trace.branches = std::move(branches);
    return SectionTrace::with_circles(std::move(trace), std::move(circles));
}

}  // namespace norve::geom::trace::torus
