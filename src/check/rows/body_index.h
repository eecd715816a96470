// check/rows/body_index.h
#pragma once
#include <cmath>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "check/classify/body_faces.h"
#include "math/precision.h"
#include "topo/entity.h"
#include "topo/handle.h"
#include "topo/model.h"
#include "topo/walk.h"

namespace norve::check {

// One use of an edge as the rows index it: where it is (face, loop, coedge) and a copy of the
// coedge record.
struct EdgeUse {
    topo::CoedgeRef at;
    topo::record::Coedge coedge;
};

// What the rows that judge records read of one body: the model, the body, its closure and the
// model's precision (those of the body's faces), and the edge-to-uses and vertex-to-edges indexes,
// built once so that no row scans the whole body per entity. It borrows the body's faces, which
// must outlive it.
class BodyIndex {
public:
    // The indexes of the closure of `faces`; ids that do not resolve are skipped here and
    // reported by row M1.
    explicit BodyIndex(const BodyFaces& faces);
    // Refused: the index would outlive the faces it borrows.
    explicit BodyIndex(BodyFaces&& faces) = delete;

    const topo::Model& model() const { return faces_->model(); }
    const BodyFaces& faces() const { return *faces_; }
    topo::Body body() const { return faces_->body(); }
    const topo::Closure& closure() const { return faces_->closure(); }
    const math::Precision& precision() const { return faces_->precision(); }
    // The uses of `edge` in face, loop and coedge order; empty for an edge no face uses.
    std::span<const EdgeUse> uses(topo::EdgeId edge) const {
        const auto at = uses_.find(edge);
        return at == uses_.end() ? std::span<const EdgeUse>() : std::span<const EdgeUse>(at->second);
    }
    // The edges of the closure that start or end at `vertex`, in closure order, each once.
    std::span<const topo::EdgeId> edges_at(topo::VertexId vertex) const {
        const auto at = vertex_edges_.find(vertex);
        return at == vertex_edges_.end() ? std::span<const topo::EdgeId>() : std::span<const topo::EdgeId>(at->second);
    }

    // The number of samples an edge range is cut into, and the i-th of them: with n samples the
    // ends are exact, with fewer than two the single sample is the middle.
    std::uint64_t sample_count() const { return samples_ >= 2 ? samples_ : 1; }
    double sample(double lo, double hi, std::uint64_t i) const {
        const std::uint64_t n = samples_;
        if (n < 2) return 0.5 * lo + 0.5 * hi;
        const double s = static_cast<double>(i) / static_cast<double>(n - 1);
        return (1.0 - s) * lo + s * hi;
    }

private:
    const BodyFaces* faces_;
    // The precision's sample count, kept beside the indexes: the sampling rows read it per sample.
    std::uint64_t samples_;
    std::map<topo::EdgeId, std::vector<EdgeUse>> uses_;
    std::map<topo::VertexId, std::vector<topo::EdgeId>> vertex_edges_;
};

// Finite: neither NaN nor infinite.
inline bool finite(double x) { return std::isfinite(x); }

}  // namespace norve::check
