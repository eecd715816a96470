// tests/support/io/step_solids.h
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/vec.h"

// Whole STEP solids written as text for the reader's tests, after the entities of `kWorld`
// (tests/support/io/step_geometry.h).
namespace norve::io::step::reader::testing {

// A real as STEP writes it: shortest round-trip digits, always with a decimal point.
inline std::string step_real(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    std::string s(buffer);
    if (s.find_first_of(".eE") == std::string::npos) s += '.';
    else if (s.find('.') == std::string::npos) s.insert(s.find_first_of("eE"), ".");
    return s;
}

// The entities of a box written as text, and their numbers.
struct BoxText {
    std::string data;
    std::uint64_t solid = 0;
    std::uint64_t shell = 0;
    std::vector<std::uint64_t> vertices;  // VERTEX_POINT, by corner bits x + 2y + 4z
    std::vector<std::uint64_t> points;    // the CARTESIAN_POINT of each vertex
    std::vector<std::uint64_t> edges;     // EDGE_CURVE
    std::vector<std::uint64_t> lines;     // the LINE of each edge
    std::vector<std::uint64_t> faces;     // ADVANCED_FACE, by axis then side (low, high)
    std::vector<std::uint64_t> planes;
    std::vector<std::uint64_t> bounds;    // FACE_OUTER_BOUND of each face
};

// How `box_text` writes its box.
struct BoxForm {
    // The vertex point this names (by corner bits) is moved by `shift`.
    int corner = -1;
    platform::Vec3 shift{0, 0, 0};
    std::uint64_t first = 100;
    // Every FACE_OUTER_BOUND .F.: the box turned inside out.
    bool bounds_reversed = false;
    // The face at x = 0 on a plane whose normal points into the box: with same_sense .F., or
    // with its bound .F. inside an ORIENTED_FACE .F. that the shell lists.
    enum class Inward { No, SameSense, Wrapped };
    Inward inward = Inward::No;
    // The edge from corner 0 along x as two EDGE_CURVEs on its one LINE, meeting at a vertex
    // in its middle.
    bool halved = false;
};

// The box [0, size]³ as a MANIFOLD_SOLID_BREP of one CLOSED_SHELL: eight VERTEX_POINTs, twelve
// EDGE_CURVEs on LINEs running from the low corner to the high, six ADVANCED_FACEs on PLANEs
// whose normals point out, each with one FACE_OUTER_BOUND running anticlockwise about it. Every
// EDGE_CURVE is used by two ORIENTED_EDGEs; `form` changes that.
inline BoxText box_text(double size, const BoxForm& form = {}) {
    using Inward = BoxForm::Inward;
    BoxText box;
    std::uint64_t next = form.first;
    std::string& out = box.data;
    const auto add = [&](const std::string& text) {
        const std::uint64_t id = next++;
        out += "#" + std::to_string(id) + "=" + text + ";";
        return id;
    };
    const auto ref = [](std::uint64_t id) { return "#" + std::to_string(id); };
    const auto triple = [](double x, double y, double z) {
        return "(" + step_real(x) + "," + step_real(y) + "," + step_real(z) + ")";
    };

    // ±x, ±y, ±z at 2k + (negative).
    std::array<std::uint64_t, 6> directions{};
    for (int k = 0; k < 3; ++k) {
        for (int s = 0; s < 2; ++s) {
            double d[3] = {0, 0, 0};
            d[k] = s == 0 ? 1.0 : -1.0;
            directions[2 * k + s] = add("DIRECTION(''," + triple(d[0], d[1], d[2]) + ")");
        }
    }
    for (int c = 0; c < 8; ++c) {
        platform::Vec3 p{(c & 1) ? size : 0.0, (c & 2) ? size : 0.0, (c & 4) ? size : 0.0};
        if (c == form.corner) p = p + form.shift;
        box.points.push_back(add("CARTESIAN_POINT(''," + triple(p.x, p.y, p.z) + ")"));
        box.vertices.push_back(add("VERTEX_POINT(''," + ref(box.points.back()) + ")"));
    }
    // Edge (c, k): from corner c (bit k clear) along axis k.
    std::array<std::array<std::uint64_t, 3>, 8> edge_of{};
    for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 8; ++c) {
            if (c & (1 << k)) continue;
            const std::uint64_t vector = add("VECTOR(''," + ref(directions[2 * k]) + "," + step_real(size) + ")");
            box.lines.push_back(add("LINE(''," + ref(box.points[c]) + "," + ref(vector) + ")"));
            box.edges.push_back(add("EDGE_CURVE(''," + ref(box.vertices[c]) + "," +
                                    ref(box.vertices[c | (1 << k)]) + "," + ref(box.lines.back()) + ",.T.)"));
            edge_of[c][k] = box.edges.back();
        }
    }
    // The halves of edge (0, x) over its LINE, through a vertex at its middle.
    std::array<std::uint64_t, 2> halves{};
    if (form.halved) {
        box.points.push_back(add("CARTESIAN_POINT(''," + triple(size / 2, 0, 0) + ")"));
        box.vertices.push_back(add("VERTEX_POINT(''," + ref(box.points.back()) + ")"));
        halves[0] = add("EDGE_CURVE(''," + ref(box.vertices[0]) + "," + ref(box.vertices.back()) + "," +
                        ref(box.lines[0]) + ",.T.)");
        halves[1] = add("EDGE_CURVE(''," + ref(box.vertices.back()) + "," + ref(box.vertices[1]) + "," +
                        ref(box.lines[0]) + ",.T.)");
        box.edges[0] = halves[0];
        box.edges.push_back(halves[1]);
    }
    std::vector<std::uint64_t> faces;
    for (int k = 0; k < 3; ++k) {
        const int u = (k + 1) % 3, v = (k + 2) % 3;
        for (int s = 0; s < 2; ++s) {
            const int base = s ? (1 << k) : 0;
            // Corners (0,0), (1,0), (1,1), (0,1) in (u, v) turn anticlockwise about +k.
            std::array<int, 4> ring{base, base | (1 << u), base | (1 << u) | (1 << v), base | (1 << v)};
            if (s == 0) ring = {ring[0], ring[3], ring[2], ring[1]};
            std::string list;
            for (int i = 0; i < 4; ++i) {
                const int a = ring[i], b = ring[(i + 1) % 4];
                const int axis = (a ^ b) == 1 ? 0 : (a ^ b) == 2 ? 1 : 2;
                const bool along = (b & (1 << axis)) != 0;
                const int low = along ? a : b;
                const std::string sense = along ? ".T." : ".F.";
                std::vector<std::uint64_t> parts{edge_of[low][axis]};
                if (form.halved && low == 0 && axis == 0)
                    parts = along ? std::vector{halves[0], halves[1]} : std::vector{halves[1], halves[0]};
                for (const std::uint64_t part : parts) {
                    const std::uint64_t oriented = add("ORIENTED_EDGE('',*,*," + ref(part) + "," + sense + ")");
                    list += (list.empty() ? "" : ",") + ref(oriented);
                }
            }
            const bool inward = k == 0 && s == 0 && form.inward != Inward::No;
            // An inward face keeps its loop when same_sense says so; wrapped, its bound is
            // turned here and back by the wrapper.
            const bool bound_sense = form.bounds_reversed == (inward && form.inward == Inward::Wrapped);
            const std::uint64_t loop = add("EDGE_LOOP('',(" + list + "))");
            box.bounds.push_back(add("FACE_OUTER_BOUND(''," + ref(loop) + "," + (bound_sense ? ".T." : ".F.") + ")"));
            const int normal = inward ? 2 * k : 2 * k + (s ? 0 : 1);
            const std::uint64_t frame = add("AXIS2_PLACEMENT_3D(''," + ref(box.points[ring[0]]) + "," +
                                            ref(directions[normal]) + "," + ref(directions[2 * u]) + ")");
            box.planes.push_back(add("PLANE(''," + ref(frame) + ")"));
            const bool same_sense = !(inward && form.inward == Inward::SameSense);
            box.faces.push_back(add("ADVANCED_FACE('',(" + ref(box.bounds.back()) + ")," + ref(box.planes.back()) +
                                    "," + (same_sense ? ".T." : ".F.") + ")"));
        }
    }
    std::string list;
    for (std::size_t i = 0; i < box.faces.size(); ++i) {
        std::uint64_t listed = box.faces[i];
        if (i == 0 && form.inward == Inward::Wrapped) listed = add("ORIENTED_FACE('',*," + ref(listed) + ",.F.)");
        list += (list.empty() ? "" : ",") + ref(listed);
    }
    box.shell = add("CLOSED_SHELL('',(" + list + "))");
    box.solid = add("MANIFOLD_SOLID_BREP(''," + ref(box.shell) + ")");
    return box;
}

}  // namespace norve::io::step::reader::testing
