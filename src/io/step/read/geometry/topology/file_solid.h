// io/step/read/geometry/topology/file_solid.h
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <variant>
#include <vector>

#include "io/step/read/geometry/read_curve.h"
#include "io/step/read/geometry/read_surface.h"
#include "io/step/read/geometry/topology/records.h"
#include "io/step/read/refusal.h"
#include "math/control.h"
#include "topo/handle.h"
#include "topo/provenance/provenance.h"

// The boundary of one STEP solid as the file gives it, gathered before anything is built, and
// what building it yields. Entity numbers are the file's instance numbers; indices index the
// sequences of one `FileSolid`.
namespace norve::io::step::reader::topology {

// One EDGE_CURVE: its curve as read, its two vertices and how it runs along the curve.
struct FileEdge {
    geometry::ReadCurve curve;
    std::uint64_t entity = 0;
    std::size_t start = 0;
    std::size_t end = 0;
    bool same_sense = true;
};

// One face bound: a loop of oriented edges (already turned when the bound's orientation is .F.)
// or a single vertex. `entity` is the FACE_OUTER_BOUND or FACE_BOUND; which bound is outer is
// not kept.
struct Bound {
    struct EdgeLoop {
        std::vector<Step> steps;
        std::uint64_t entity = 0;
        friend bool operator==(const EdgeLoop&, const EdgeLoop&) = default;
    };
    struct VertexLoop {
        std::size_t vertex = 0;
        std::uint64_t entity = 0;
        friend bool operator==(const VertexLoop&, const VertexLoop&) = default;
    };
    std::variant<EdgeLoop, VertexLoop> value;

    const EdgeLoop* edge_loop() const { return std::get_if<EdgeLoop>(&value); }
    const VertexLoop* vertex_loop() const { return std::get_if<VertexLoop>(&value); }
    friend bool operator==(const Bound&, const Bound&) = default;
};

// One ADVANCED_FACE or FACE_SURFACE as a shell uses it; `reversed` when an odd number of the
// wrappers above it (an ORIENTED_CLOSED_SHELL, ORIENTED_FACEs) reverse it.
struct FileFace {
    geometry::ReadSurface surface;
    std::vector<Bound> bounds;
    std::uint64_t entity = 0;
    bool same_sense = true;
    bool reversed = false;
};

// One CLOSED_SHELL (the one an ORIENTED_CLOSED_SHELL orients), its faces in list order.
struct FileShell {
    std::vector<FileFace> faces;
    std::uint64_t entity = 0;
};

// The records of one solid: every VERTEX_POINT and EDGE_CURVE once, in the order first met; the
// outer shell, then the voids. Faces are not merged: a face listed twice gives two records.
struct FileSolid {
    std::vector<std::uint64_t> vertices;
    std::vector<FileEdge> edges;
    std::vector<FileShell> shells;
};

// The entities met while one solid's records are gathered, each to its index, so that every
// vertex and edge is read once.
struct Seen {
    std::map<std::uint64_t, std::size_t> vertices;
    std::map<std::uint64_t, std::size_t> edges;
};

// A built solid: the new body and the file entity behind each of its entities.
struct Solid {
    topo::Provenance provenance;
    topo::Body body;
};

// Why a solid's transaction yields no `Solid`: the solid is refused (the read goes on), or the
// meter stopped the read while it was built.
struct Halt {
    struct Refused {
        Refusal refusal;
        friend bool operator==(const Refused&, const Refused&) = default;
    };
    struct Interrupted {
        math::Interrupted interrupted;
        friend bool operator==(const Interrupted&, const Interrupted&) = default;
    };
    std::variant<Refused, Interrupted> value;

    const Refusal* refused() const {
        const auto* r = std::get_if<Refused>(&value);
        return r ? &r->refusal : nullptr;
    }
    const math::Interrupted* interrupted() const {
        const auto* i = std::get_if<Interrupted>(&value);
        return i ? &i->interrupted : nullptr;
    }
    friend bool operator==(const Halt&, const Halt&) = default;
};

}  // namespace norve::io::step::reader::topology
