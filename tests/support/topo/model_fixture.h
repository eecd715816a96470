// Small models built in code for the model tests. The stored geometry values here are plain
// tagged numbers: the model only stores, copies and drops them.
#pragma once
#include <ostream>
#include <string>

#include "topo/model.h"

namespace norve::topo {

// Readable failures: ids and errors print as their debug texts.
inline void PrintTo(const AnyId& id, std::ostream* os) { *os << id.debug(); }
inline void PrintTo(const EntityId& id, std::ostream* os) { *os << id.debug(); }
inline void PrintTo(const NotFound& e, std::ostream* os) { *os << e.debug(); }
inline void PrintTo(const Shape& s, std::ostream* os) { *os << s.debug(); }

}  // namespace norve::topo

namespace norve::topo::testing {

struct TestCurve { int tag = 0; friend bool operator==(const TestCurve&, const TestCurve&) = default; };
struct TestSurface { int tag = 0; friend bool operator==(const TestSurface&, const TestSurface&) = default; };
struct TestCurve2 { std::string tag; friend bool operator==(const TestCurve2&, const TestCurve2&) = default; };

using TestModel = BasicModel<GeometryTypes<TestCurve, TestSurface, TestCurve2>>;

// The error of a failed lookup, or nothing when it succeeded.
template <class T>
std::optional<NotFound> error_of(const std::expected<T, NotFound>& r) {
    if (r) return std::nullopt;
    return r.error();
}

inline math::Interval range(double lo, double hi) { return *math::Interval::make(lo, hi); }

inline record::Vertex vertex_at(double x, double y = 0.0, double z = 0.0) { return {{x, y, z}, 1e-7}; }

inline record::Edge line_edge(CurveId curve, VertexId start, VertexId end) {
    return {record::EdgeGeometry::Curve{curve, range(0.0, 1.0)}, start, end, 1e-7};
}

inline record::Coedge coedge(EdgeId e, Orientation o, Curve2Id p) { return {e, o, p}; }

// A square sheet: four vertices, four line edges on four curves, one face on one surface whose
// single loop runs v0 → v1 → v2 → v3 → v0, one shell, one body.
struct Square {
    VertexId v[4];
    CurveId c[4];
    EdgeId e[4];
    Curve2Id p[4];
    SurfaceId surface;
    FaceId face;
    ShellId shell;
    BodyId body;
};

inline Square push_square(TestModel& m, Orientation face_use = Orientation::Forward) {
    Square s{};
    for (int i = 0; i < 4; ++i) s.v[i] = m.push_vertex(vertex_at(i));
    for (int i = 0; i < 4; ++i) s.c[i] = m.add_curve({i});
    for (int i = 0; i < 4; ++i) s.e[i] = m.push_edge(line_edge(s.c[i], s.v[i], s.v[(i + 1) % 4]));
    for (int i = 0; i < 4; ++i) s.p[i] = m.add_curve2({"p" + std::to_string(i)});
    s.surface = m.add_surface({7});
    record::Loop loop;
    for (int i = 0; i < 4; ++i) loop.coedges.push_back(coedge(s.e[i], Orientation::Forward, s.p[i]));
    s.face = m.push_face({s.surface, {loop}, 1e-7});
    s.shell = m.push_shell({{Face{s.face, face_use}}});
    s.body = m.push_body({record::BodyKind::Sheet, {Shell{s.shell, Orientation::Forward}}, {}, {}});
    return s;
}

}  // namespace norve::topo::testing
