// ops/boolean/pave/sections/section_pass.cpp: what one pass of section cuts finds once of the result
// vertices, and the tree that rules out the vertices a line cannot stop at.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "math/boxes/aabb.h"
#include "ops/boolean/pave/sections/sections.h"
#include "platform/ieee.h"

namespace norve::ops::boolean::pave {

SectionPass::SectionPass(const topo::Model& model, const std::vector<VertexBuild>& vertices)
    : holders(vertices), indexed(vertices.size()) {
    for (std::size_t v = 0; v < indexed; ++v) {
        floor = platform::larger(floor, vertices[v].base_tolerance);
        const EndPoint e = end_point(model, vertices, v);
        (e.point.is_finite() && std::isfinite(spreads[v]) ? order : loose).push_back(v);
    }
    if (!order.empty()) grow(0, order.size());
}

// A node over order[begin, end), its centres split at the median of their widest axis until a
// leaf holds eight or fewer.
std::size_t SectionPass::grow(std::size_t begin, std::size_t end) {
    Node node{{centres[order[begin]], centres[order[begin]]}, spreads[order[begin]], begin, end, 0, 0};
    for (std::size_t k = begin; k < end; ++k) {
        node.box = node.box.united({centres[order[k]], centres[order[k]]});
        node.spread = std::max(node.spread, spreads[order[k]]);
    }
    const std::size_t at = nodes.size();
    nodes.push_back(node);
    if (end - begin <= 8) return at;
    const platform::Vec3 size = node.box.max - node.box.min;
    const int axis = size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
    const std::size_t mid = begin + (end - begin) / 2;
    std::nth_element(order.begin() + std::ptrdiff_t(begin), order.begin() + std::ptrdiff_t(mid),
                     order.begin() + std::ptrdiff_t(end),
                     [&](std::size_t p, std::size_t q) { return centres[p][axis] < centres[q][axis]; });
    const std::size_t left = grow(begin, mid);
    const std::size_t right = grow(mid, end);
    nodes[at].left = left;
    nodes[at].right = right;
    return at;
}

void SectionPass::raise(std::vector<VertexBuild>& vertices, std::size_t v, double t) {
    VertexBuild& vertex = vertices.at(v);
    vertex.base_tolerance = platform::larger(vertex.base_tolerance, t);
    floor = platform::larger(floor, vertex.base_tolerance);
}

namespace {

// Whether the line meets the box, by clipping its parameter to each axis's slab.
bool line_meets(const geom::Line& line, const math::Aabb& box) {
    double lo = -platform::kInf, hi = platform::kInf;
    for (int k = 0; k < 3; ++k) {
        const double o = line.origin[k], d = line.direction[k];
        if (d == 0.0) {
            if (o < box.min[k] || o > box.max[k]) return false;
            continue;
        }
        const double t0 = (box.min[k] - o) / d, t1 = (box.max[k] - o) / d;
        lo = std::max(lo, std::min(t0, t1));
        hi = std::min(hi, std::max(t0, t1));
    }
    return lo <= hi;
}

}  // namespace

std::vector<std::size_t> SectionPass::near(const std::vector<VertexBuild>& vertices, const geom::Curve& curve,
                                          const math::Aabb* reach) const {
    std::vector<std::size_t> out;
    const auto* line = std::get_if<geom::Line>(&curve);
    if (line && (!line->origin.is_finite() || !line->direction.is_finite() || line->direction == platform::Vec3{}))
        line = nullptr;
    if (reach && !(reach->min.is_finite() && reach->max.is_finite())) reach = nullptr;
    if (!line && !reach) {
        out.resize(vertices.size());
        std::iota(out.begin(), out.end(), std::size_t{0});
        return out;
    }
    // A vertex the projection takes as a stop lies within its tolerance of the line, give or take
    // the rounding of its foot and distance, under 2^-45 of the larger coordinate of its centre
    // and of the line's origin and of its tolerance: a node is passed over only when the line
    // misses its box grown by the bound on its tolerances plus 2^-20 of that scale, far more
    // than the rounding of the growth and of the clipping. Against a box, a vertex is no stop when
    // its centre lies farther than its tolerance outside it, which a node's box grown alike
    // missing the box ensures.
    const auto scale_of = [](const math::Aabb& box) {
        return std::max({std::abs(box.min.x), std::abs(box.min.y), std::abs(box.min.z), std::abs(box.max.x),
                         std::abs(box.max.y), std::abs(box.max.z)});
    };
    const double outer_scale = line ? std::max({std::abs(line->origin.x), std::abs(line->origin.y),
                                                std::abs(line->origin.z)})
                                    : scale_of(*reach);
    std::vector<std::size_t> stack;
    if (!nodes.empty()) stack.push_back(0);
    while (!stack.empty()) {
        const Node& node = nodes[stack.back()];
        stack.pop_back();
        const double bound = platform::larger(node.spread, floor);
        const double scale = std::max({scale_of(node.box), outer_scale, std::abs(bound), 1.0});
        const math::Aabb grown = node.box.inflated(bound + std::ldexp(scale, -20));
        if (line ? !line_meets(*line, grown) : !grown.intersects(*reach)) continue;
        if (node.left == 0) {
            out.insert(out.end(), order.begin() + std::ptrdiff_t(node.begin), order.begin() + std::ptrdiff_t(node.end));
            continue;
        }
        stack.push_back(node.left);
        stack.push_back(node.right);
    }
    out.insert(out.end(), loose.begin(), loose.end());
    for (std::size_t v = indexed; v < vertices.size(); ++v) out.push_back(v);
    std::sort(out.begin(), out.end());
    return out;
}

EndPoint SectionPass::end_point(const topo::Model& model, const std::vector<VertexBuild>& vertices, std::size_t v) {
    for (std::size_t k = centres.size(); k < vertices.size(); ++k) {
        centres.push_back(vertices[k].centre_point(model));
        spreads.push_back(vertices[k].spread(centres.back()));
    }
    return {centres.at(v), vertices.at(v).floored(spreads.at(v))};
}

}  // namespace norve::ops::boolean::pave
