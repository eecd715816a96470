/*
 * Turns the roots of a pencil over the angle circle into the branches of a section trace. The
 * breaks cut the circle into intervals, and each interval carries two nodes, one per root label.
 * `chains` decides which nodes exist, links their ends across the breaks and walks the links;
 * `assemble` then turns the chains into measured spans, attaches section points to their ends and
 * drops branches that are too small. Node numbers mean something only with the interval list the
 * chains share, and `assemble` needs the same singulars that the breaks index.
 */
#include "geom/trace/chain.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "math/periodic.h"

namespace norve::geom::trace {

using platform::Vec3;

namespace {

// The sides are 0 and 1 so that `1 - side` is the opposite end.
constexpr std::size_t kStart = 0;
constexpr std::size_t kEnd = 1;
// The size test samples a closed or open branch at this many points after its start.
constexpr int kSizeSamples = 16;

// One end of a node: terminal (open, or at a singular) or linked to an end of another node.
struct NodeEnd {
    // An end that no break links keeps this default and so counts as an open end of a chain.
    bool linked = false;
    Terminal terminal;
    std::size_t node = 0, side = 0;
    bool turning = false;
};

class Links {
public:
    explicit Links(std::size_t nodes) : ends_(nodes) {}

    NodeEnd& at(std::size_t node, std::size_t side) { return ends_[node][side]; }
    // Both ends are written, so a walk can cross the link either way.
    void link(std::size_t a, std::size_t sa, std::size_t b, std::size_t sb, bool turning) {
        ends_[a][sa] = {true, {}, b, sb, turning};
        ends_[b][sb] = {true, {}, a, sa, turning};
    }
    void end_at(std::size_t node, std::size_t side, std::size_t singular) { ends_[node][side] = {false, {singular}}; }

private:
    std::vector<std::array<NodeEnd, 2>> ends_;
};

// Walks from the given end of a node, marking what it visits.
Chain walk(Links& links, std::vector<bool>& visited, std::size_t node, std::size_t side,
           const std::shared_ptr<const std::vector<AngleInterval>>& intervals) {
    Chain chain;
    chain.intervals = intervals;
    const NodeEnd& entry = links.at(node, side);
    // A linked entry means the walk begins inside a loop; `start` then stays empty, which is what
    // marks the chain as closed.
    if (!entry.linked) chain.start = entry.terminal;
    for (;;) {
        visited[node] = true;
        // The walk leaves by the end opposite to the one it entered, so a node entered at its end
        // is walked backward.
        const NodeEnd& exit = links.at(node, 1 - side);
        chain.nodes.push_back({node, side == kStart, exit.linked && exit.turning});
        if (!exit.linked) {
            chain.end = exit.terminal;
            return chain;
        }
        // Links are symmetric, so the first visited node met again is the one the walk began at. A
        // node linked to itself closes after one step.
        if (visited[exit.node]) return chain;
        node = exit.node;
        side = exit.side;
    }
}

// The spans of a chain with the label each follows.
void spans_of(const Chain& chain, std::vector<BranchSpan>& spans, std::vector<Label>& labels) {
    std::vector<ChainNode> nodes = chain.nodes;
    if (chain.closed()) {
        // A closed chain starts at a fold when it has one.
        const auto fold = std::find_if(nodes.begin(), nodes.end(), [](const ChainNode& n) { return n.turning; });
        // The node after the fold moves to the front: A, B (turning), C becomes C, A, B. Otherwise
        // the arbitrary starting node could split one span in two.
        if (fold != nodes.end()) std::rotate(nodes.begin(), fold + 1, nodes.end());
    }
    const std::vector<AngleInterval>& intervals = *chain.intervals;
    bool opening = true;
    BranchSpan span;
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        const ChainNode& node = nodes[k];
        const AngleInterval& iv = intervals[node.node / 2];
        if (opening) {
            span = BranchSpan{};
            span.from = span.to = node.forward ? iv.lo : iv.hi;
            // Spans after the first begin where a turning node ended the previous one. The first
            // begins at a fold only if the chain is closed and its last node turns.
            span.turn_at_start = k == 0 ? chain.closed() && nodes.back().turning : true;
            labels.push_back(static_cast<Label>(node.node % 2));
            opening = false;
        }
        // Signed widths are added up instead of copying interval ends, so the angle runs on across
        // the seam. With the intervals 1..4 and 4..7.28, a forward walk starting in the second
        // goes from 4 to 7.28 and on to 10.28.
        span.to += node.forward ? iv.hi - iv.lo : iv.lo - iv.hi;
        if (node.turning || k + 1 == nodes.size()) {
            span.turn_at_end = node.turning;
            spans.push_back(span);
            opening = true;
        }
    }
}

}  // namespace

// Interval i begins at break i and ends at the next one, and the last wraps around: breaks at 1
// and 4 give 1..4 and 4..7.28. `chains` relies on this numbering.
std::vector<AngleInterval> intervals_of(std::span<const Break> breaks) {
    if (breaks.empty()) return {{0.0, math::kTwoPi}};
    std::vector<AngleInterval> out;
    out.reserve(breaks.size());
    for (std::size_t i = 0; i < breaks.size(); ++i)
        out.push_back({breaks[i].angle, i + 1 < breaks.size() ? breaks[i + 1].angle : breaks[0].angle + math::kTwoPi});
    return out;
}

std::vector<Chain> chains(const Pencil& pencil, std::span<const Break> breaks, double t_lo, double t_hi) {
    const auto intervals = std::make_shared<const std::vector<AngleInterval>>(intervals_of(breaks));
    const std::size_t n = intervals->size();

    // Which roots exist, inside the box, over each interval (judged at its midpoint).
    std::vector<std::array<bool, 2>> alive(n, {false, false});
    for (std::size_t i = 0; i < n; ++i) {
        const double m = ((*intervals)[i].lo + (*intervals)[i].hi) / 2;
        // Where the bump reaches the discriminant, neither root exists; a NaN fails the comparison
        // and is skipped as well.
        if (!(pencil.bumped(m) < pencil.discriminant()(m))) continue;
        for (std::size_t l = 0; l < 2; ++l) {
            const double t = pencil.root(m, static_cast<Label>(l), std::nullopt).t;
            alive[i][l] = std::isfinite(t) && t_lo <= t && t <= t_hi;
        }
    }

    Links links(2 * n);
    // Without breaks the single interval is the full circle, so each root is linked to itself and
    // forms its own closed chain.
    if (breaks.empty())
        for (std::size_t node = 0; node < 2 * n; ++node) links.link(node, kEnd, node, kStart, false);
    for (std::size_t j = 0; j < breaks.size(); ++j) {
        // The interval that ends at break j. Adding n first keeps the unsigned value from wrapping
        // below zero: j = 0 with n = 3 gives 2.
        const std::size_t h = (j + n - 1) % n;
        switch (breaks[j].kind) {
            case BreakKind::Turning:
                // At a turning angle the two roots merge, so the two labels of one interval are
                // joined at the same side and the walk turns back.
                if (alive[h][0] && alive[h][1]) links.link(2 * h, kEnd, 2 * h + 1, kEnd, true);
                if (alive[j][0] && alive[j][1]) links.link(2 * j, kStart, 2 * j + 1, kStart, true);
                break;
            case BreakKind::BoxLimit:
                // A root keeps its label across a box limit. If it is alive on one side only, its
                // end stays open.
                for (std::size_t l = 0; l < 2; ++l)
                    if (alive[h][l] && alive[j][l]) links.link(2 * h + l, kEnd, 2 * j + l, kStart, false);
                break;
            case BreakKind::Singular:
                // Everything that reaches a singular stops there, so the four ends around it
                // become terminals.
                for (std::size_t l = 0; l < 2; ++l) {
                    links.end_at(2 * h + l, kEnd, breaks[j].singular);
                    links.end_at(2 * j + l, kStart, breaks[j].singular);
                }
                break;
        }
    }

    auto is_alive = [&](std::size_t node) { return alive[node / 2][node % 2]; };
    std::vector<bool> visited(2 * n, false);
    std::vector<Chain> out;
    // Open chains must be walked before the loops below, since a walk started in the middle of one
    // would take it for closed. The second test handles a node whose end alone is terminal, which
    // is then walked backward.
    for (std::size_t node = 0; node < 2 * n; ++node) {
        if (!is_alive(node) || visited[node]) continue;
        if (!links.at(node, kStart).linked) out.push_back(walk(links, visited, node, kStart, intervals));
        if (!visited[node] && !links.at(node, kEnd).linked) out.push_back(walk(links, visited, node, kEnd, intervals));
    }
    for (std::size_t node = 0; node < 2 * n; ++node)
        if (is_alive(node) && !visited[node]) out.push_back(walk(links, visited, node, kStart, intervals));
    return out;
}

SectionTrace assemble(const std::shared_ptr<const Pencil>& pencil, std::span<const Chain> chains,
                      std::span<const Singular> singulars, const math::Tolerance& tolerance) {
    SectionTrace trace;
    std::vector<std::optional<std::size_t>> point_of(singulars.size());
    for (std::size_t i = 0; i < singulars.size(); ++i) {
        if (!singulars[i].point) continue;
        const Vec3 p = *singulars[i].point;
        // Singulars within the linear tolerance of a point already listed share that point, so
        // branches ending at them meet in one index.
        const auto same = std::find_if(trace.points.begin(), trace.points.end(), [&](const SectionPoint& q) {
            return (q.point - p).norm() <= tolerance.linear;
        });
        if (same != trace.points.end()) {
            point_of[i] = static_cast<std::size_t>(same - trace.points.begin());
        } else {
            point_of[i] = trace.points.size();
            trace.points.push_back({p, MeetKind::Tangent});
        }
    }
    auto point_at = [&](const std::optional<Terminal>& end) -> std::optional<std::size_t> {
        if (!end || !end->singular) return std::nullopt;
        return point_of[*end->singular];
    };

    for (const Chain& chain : chains) {
        SectionBranch branch;
        std::vector<Label> labels;
        spans_of(chain, branch.spans, labels);
        double total = 0.0;
        for (BranchSpan& span : branch.spans) {
            span.length = BranchSpan::length_of(span.from, span.to, span.turn_at_start, span.turn_at_end);
            span.start = total;
            total += span.length;
        }
        // The negated test also drops a chain whose length is NaN.
        if (!(std::isfinite(total) && total > 0.0)) continue;
        branch.length = total;
        if (chain.closed()) {
            branch.ends = ClosedEnds{};
        } else {
            const OpenEnds ends{point_at(chain.start), point_at(chain.end)};
            if (ends.start) branch.start = trace.points[*ends.start].point;
            if (ends.end) branch.end = trace.points[*ends.end].point;
            branch.ends = ends;
        }
        branch.walk = PencilWalk{std::move(labels), pencil};

        // A branch that has shrunk to a point is no branch.
        const Vec3 p0 = branch.point(0.0);
        // The farthest sample counts, not the last one: a closed branch returns to its start, so
        // the distance between its ends would be 0 however large it is.
        double reach = 0.0;
        for (int k = 1; k <= kSizeSamples; ++k)
            reach = std::max(reach, (branch.point(k * total / kSizeSamples) - p0).norm());
        if (!(reach > tolerance.linear)) continue;
        // Points are marked only once the branch is kept, so a dropped branch leaves its points
        // tangent.
        if (const OpenEnds* ends = std::get_if<OpenEnds>(&branch.ends)) {
            if (ends->start) trace.points[*ends->start].kind = MeetKind::Crossing;
            if (ends->end) trace.points[*ends->end].kind = MeetKind::Crossing;
        }
        trace.branches.push_back(std::move(branch));
    }
    return trace;
}

}  // namespace norve::geom::trace
