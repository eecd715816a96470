// tests/support/io/native_bodies.h: small bodies written by hand in the native JSON form, to be
// broken on purpose one record at a time and loaded through the native reader.
#pragma once
#include <algorithm>
#include <cstdio>
#include <expected>
#include <string>
#include <vector>

#include "io/native/native.h"
#include "topo/model.h"
#include "support/io/model_slots.h"

namespace norve::testing {

inline constexpr const char* kDefaultPrecision =
    R"({"default_tolerance":1e-7,"min_tolerance":1e-12,"max_tolerance":0.01,"angular_tolerance":1e-12,"parametric_tolerance":1e-7,"check_samples":23})";
// The default precision with another `check_samples` (its JSON text).
inline std::string precision_with_samples(const std::string& samples) {
    std::string p = kDefaultPrecision;
    return p.replace(p.find("\"check_samples\":23") + 16, 2, samples);
}
inline constexpr const char* kWorldFrame = R"({"origin":[0,0,0],"x":[1,0,0],"y":[0,1,0],"z":[0,0,1]})";
inline constexpr const char* kTwoPi = "6.283185307179586";
inline constexpr const char* kPi = "3.141592653589793";
inline constexpr const char* kHalfPi = "1.5707963267948966";

// A model as the native JSON holds it: the precision and, per arena, one record text per slot
// (generation 0), "null" for a freed slot.
struct NativeModel {
    std::string precision = kDefaultPrecision;
    std::vector<std::string> vertices, edges, faces, shells, bodies, curves, surfaces, curve2s;

    std::string json() const {
        const auto arena = [](const char* name, const std::vector<std::string>& slots) {
            std::string out = std::string("\"") + name + "\":[";
            for (std::size_t i = 0; i < slots.size(); ++i)
                out += (i ? "," : "") + std::string(R"({"generation":0,"value":)") + slots[i] + "}";
            return out + "]";
        };
        return R"({"version":1,"model":{"precision":)" + precision + "," + arena("vertices", vertices) + "," +
               arena("edges", edges) + "," + arena("faces", faces) + "," + arena("shells", shells) + "," +
               arena("bodies", bodies) + "," + arena("curves", curves) + "," + arena("surfaces", surfaces) +
               "," + arena("curve2s", curve2s) + "}}";
    }
    std::expected<topo::Model, io::native::NativeError> load() const { return io::native::from_json(json()); }
};

// Record texts. Ids are [index, generation] pairs; numbers are written as the JSON holds them.
inline std::string id(int index) { return "[" + std::to_string(index) + ",0]"; }
inline std::string vertex(const std::string& point, const std::string& tolerance = "1e-7") {
    return R"({"point":[)" + point + R"(],"tolerance":)" + tolerance + "}";
}
inline std::string curve_edge(int curve, const std::string& lo, const std::string& hi, int start, int end,
                              const std::string& tolerance = "1e-7") {
    return R"({"geometry":{"Curve":{"curve":)" + id(curve) + R"(,"range":{"lo":)" + lo + R"(,"hi":)" + hi +
           R"(}}},"start":)" + id(start) + R"(,"end":)" + id(end) + R"(,"tolerance":)" + tolerance + "}";
}
inline std::string degenerate_edge(const std::string& lo, const std::string& hi, int start, int end,
                                   const std::string& tolerance = "1e-7") {
    return R"({"geometry":{"Degenerate":{"range":{"lo":)" + lo + R"(,"hi":)" + hi + R"(}}},"start":)" + id(start) +
           R"(,"end":)" + id(end) + R"(,"tolerance":)" + tolerance + "}";
}
inline std::string line(const std::string& origin, const std::string& direction) {
    return R"({"Line":{"origin":[)" + origin + R"(],"direction":[)" + direction + "]}}";
}
// A coedge: "+3/7" is edge 3 forward with pcurve 7, "-3/7" reversed.
inline std::string coedge(const std::string& use) {
    const std::size_t slash = use.find('/');
    const int edge = std::stoi(use.substr(1, slash - 1)), pcurve = std::stoi(use.substr(slash + 1));
    return R"({"edge":)" + id(edge) + R"(,"orientation":")" + (use[0] == '+' ? "Forward" : "Reversed") +
           R"(","pcurve":)" + id(pcurve) + "}";
}
inline std::string loop(const std::vector<std::string>& uses) {
    std::string out = R"({"coedges":[)";
    for (std::size_t i = 0; i < uses.size(); ++i) out += (i ? "," : "") + coedge(uses[i]);
    return out + "]}";
}
// A face on the surface of id text `surface` ("[0,2]" for index 0, generation 2).
inline std::string face(const std::string& surface, const std::vector<std::string>& loops,
                        const std::string& tolerance = "1e-7") {
    std::string out = R"({"surface":)" + surface + R"(,"loops":[)";
    for (std::size_t i = 0; i < loops.size(); ++i) out += (i ? "," : "") + loops[i];
    return out + R"(],"tolerance":)" + tolerance + "}";
}
inline std::string face(int surface, const std::vector<std::string>& loops, const std::string& tolerance = "1e-7") {
    return face(id(surface), loops, tolerance);
}
// Handles: "+2" is entity 2 forward, "-2" reversed.
inline std::string uses(const std::vector<std::string>& handles) {
    std::string out = "[";
    for (std::size_t i = 0; i < handles.size(); ++i)
        out += (i ? "," : "") + std::string(R"({"id":)") + id(std::stoi(handles[i].substr(1))) +
               R"(,"orientation":")" + (handles[i][0] == '+' ? "Forward" : "Reversed") + "\"}";
    return out + "]";
}
inline std::string shell(const std::vector<std::string>& faces) { return R"({"faces":)" + uses(faces) + "}"; }
inline std::string body(const std::string& kind, const std::vector<std::string>& shells,
                        const std::vector<std::string>& free_edges = {}, const std::string& free_vertices = "[]") {
    return R"({"kind":")" + kind + R"(","shells":)" + uses(shells) + R"(,"free_edges":)" + uses(free_edges) +
           R"(,"free_vertices":)" + free_vertices + "}";
}

// A number as JSON text: up to 17 significant digits, enough to read back the same double.
inline std::string number(double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", x);
    return buf;
}

// Appends the square [x, x + side] × [y, y + side] of the plane z = 0 (surface 0, whose
// parameters are x and y): four vertices, line edges, curves and pcurves. Returns its loop,
// counter-clockwise, or clockwise when `clockwise`.
inline std::string add_square(NativeModel& m, double x, double y, double side, bool clockwise = false) {
    const int v = static_cast<int>(m.vertices.size()), e = static_cast<int>(m.edges.size());
    const int c = static_cast<int>(m.curves.size()), p = static_cast<int>(m.curve2s.size());
    const double cx[4] = {x, x + side, x + side, x}, cy[4] = {y, y, y + side, y + side};
    const char* dir[4] = {"1,0", "0,1", "-1,0", "0,-1"};
    std::vector<std::string> uses;
    for (int i = 0; i < 4; ++i) {
        const std::string at = number(cx[i]) + "," + number(cy[i]);
        m.vertices.push_back(vertex(at + ",0"));
        m.curves.push_back(line(at + ",0", std::string(dir[i]) + ",0"));
        m.edges.push_back(curve_edge(c + i, "0", number(side), v + i, v + (i + 1) % 4));
        m.curve2s.push_back(line(at, dir[i]));
        uses.push_back("+" + std::to_string(e + i) + "/" + std::to_string(p + i));
    }
    if (clockwise) {
        std::reverse(uses.begin(), uses.end());
        for (std::string& u : uses) u[0] = '-';
    }
    return loop(uses);
}

// The unit square [0, 1]² of the plane z = 0 as a sheet: vertices v0..v3 counter-clockwise from
// the origin, line edges e0..e3 (ei from vi to vi+1 over [0, 1]), pcurves p0..p3 along them, one
// face f0, one shell s0, body b0.
inline NativeModel square_sheet() {
    NativeModel m;
    m.vertices = {vertex("0,0,0"), vertex("1,0,0"), vertex("1,1,0"), vertex("0,1,0")};
    m.curves = {line("0,0,0", "1,0,0"), line("1,0,0", "0,1,0"), line("1,1,0", "-1,0,0"), line("0,1,0", "0,-1,0")};
    m.edges = {curve_edge(0, "0", "1", 0, 1), curve_edge(1, "0", "1", 1, 2), curve_edge(2, "0", "1", 2, 3),
               curve_edge(3, "0", "1", 3, 0)};
    m.curve2s = {line("0,0", "1,0"), line("1,0", "0,1"), line("1,1", "-1,0"), line("0,1", "0,-1")};
    m.surfaces = {std::string(R"({"Plane":{"frame":)") + kWorldFrame + "}}"};
    m.faces = {face(0, {loop({"+0/0", "+1/1", "+2/2", "+3/3"})})};
    m.shells = {shell({"+0"})};
    m.bodies = {body("Sheet", {"+0"})};
    return m;
}

// The wall of the unit cylinder about z between z = 0 and z = 1 as a sheet: v0 = (1, 0, 0),
// v1 = (1, 0, 1); e0 the bottom circle and e1 the top circle (closed on v0 and v1, over [0, 2π]),
// e2 the seam from v0 to v1. The loop runs e0 at v = 0 (p0), the seam up at u = 2π (p1), e1
// back at v = 1 (p2, reversed), the seam down at u = 0 (p3, reversed).
inline NativeModel cylinder_wall() {
    NativeModel m;
    m.vertices = {vertex("1,0,0"), vertex("1,0,1")};
    m.curves = {std::string(R"({"Circle":{"frame":)") + kWorldFrame + R"(,"radius":1}})",
                R"({"Circle":{"frame":{"origin":[0,0,1],"x":[1,0,0],"y":[0,1,0],"z":[0,0,1]},"radius":1}})",
                line("1,0,0", "0,0,1")};
    m.edges = {curve_edge(0, "0", kTwoPi, 0, 0), curve_edge(1, "0", kTwoPi, 1, 1), curve_edge(2, "0", "1", 0, 1)};
    m.curve2s = {line("0,0", "1,0"), line(std::string(kTwoPi) + ",0", "0,1"), line("0,1", "1,0"), line("0,0", "0,1")};
    m.surfaces = {std::string(R"({"Cylinder":{"frame":)") + kWorldFrame + R"(,"radius":1}})"};
    m.faces = {face(0, {loop({"+0/0", "+2/1", "-1/2", "-2/3"})})};
    m.shells = {shell({"+0"})};
    m.bodies = {body("Sheet", {"+0"})};
    return m;
}

// The northern half of the unit sphere as a sheet: v0 = (1, 0, 0) on the equator, v1 the north
// pole; e0 the equator (closed on v0), e1 the seam arc from v0 to v1 over [0, π/2], e2 the
// degenerate edge at the pole over [0, 2π]. The loop runs the equator at v = 0 (p0), the seam up
// at u = 2π (p1), the pole back at v = π/2 (p2, reversed), the seam down at u = 0 (p3, reversed).
inline NativeModel hemisphere() {
    NativeModel m;
    m.vertices = {vertex("1,0,0"), vertex("0,0,1")};
    m.curves = {std::string(R"({"Circle":{"frame":)") + kWorldFrame + R"(,"radius":1}})",
                R"({"Circle":{"frame":{"origin":[0,0,0],"x":[1,0,0],"y":[0,0,1],"z":[0,-1,0]},"radius":1}})"};
    m.edges = {curve_edge(0, "0", kTwoPi, 0, 0), curve_edge(1, "0", kHalfPi, 0, 1), degenerate_edge("0", kTwoPi, 1, 1)};
    m.curve2s = {line("0,0", "1,0"), line(std::string(kTwoPi) + ",0", "0,1"), line(std::string("0,") + kHalfPi, "1,0"),
                 line("0,0", "0,1")};
    m.surfaces = {std::string(R"({"Sphere":{"frame":)") + kWorldFrame + R"(,"radius":1}})"};
    m.faces = {face(0, {loop({"+0/0", "+1/1", "-2/2", "-1/3"})})};
    m.shells = {shell({"+0"})};
    m.bodies = {body("Sheet", {"+0"})};
    return m;
}

// The model `source` describes after `bend` changed its slots (numbers that are not finite,
// which JSON cannot carry); the indices are rebuilt.
template <class Bend>
topo::Model bent(const NativeModel& source, Bend&& bend) {
    Slots s = slots(source.load().value());
    bend(s);
    return pushed(std::move(s));
}

}  // namespace norve::testing
