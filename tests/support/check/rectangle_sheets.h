// tests/support/check/rectangle_sheets.h: sheets of flat rectangles written in the native form, for the
// tests of faces that meet (row S5 and the face meeting test it asks).
#pragma once
#include <string>
#include <vector>

#include "platform/vec.h"
#include "support/io/native_bodies.h"

namespace norve::testing {

// "x,y,z", each coordinate as the native form writes it.
inline std::string vec(platform::Vec3 p) { return number(p.x) + "," + number(p.y) + "," + number(p.z); }

// Appends the rectangle origin + a·x + b·y, (a, b) in [0, w] × [0, h], as a face on its own
// surface with parameters (a, b): a plane, or a bilinear NURBS patch of the same points. Four new
// vertices, line edges and pcurves; x and y are unit and square to each other.
inline void add_rectangle(NativeModel& m, platform::Vec3 origin, platform::Vec3 x, platform::Vec3 y, double w, double h,
                          bool nurbs = false) {
    const int v = static_cast<int>(m.vertices.size()), e = static_cast<int>(m.edges.size());
    const int c = static_cast<int>(m.curves.size()), p = static_cast<int>(m.curve2s.size());
    const int s = static_cast<int>(m.surfaces.size());
    const double ca[4] = {0, w, w, 0}, cb[4] = {0, 0, h, h};
    const double da[4] = {1, 0, -1, 0}, db[4] = {0, 1, 0, -1};
    std::vector<std::string> uses;
    for (int i = 0; i < 4; ++i) {
        const platform::Vec3 at = origin + ca[i] * x + cb[i] * y;
        m.vertices.push_back(vertex(vec(at)));
        m.curves.push_back(line(vec(at), vec(da[i] * x + db[i] * y)));
        m.edges.push_back(curve_edge(c + i, "0", number(i % 2 == 0 ? w : h), v + i, v + (i + 1) % 4));
        m.curve2s.push_back(line(number(ca[i]) + "," + number(cb[i]), number(da[i]) + "," + number(db[i])));
        uses.push_back("+" + std::to_string(e + i) + "/" + std::to_string(p + i));
    }
    if (nurbs) {
        const platform::Vec3 corner[4] = {origin, origin + h * y, origin + w * x, origin + w * x + h * y};
        m.surfaces.push_back(R"({"Nurbs":{"degree":[1,1],"knots":[[0,0,)" + number(w) + "," + number(w) + "],[0,0," +
                             number(h) + "," + number(h) + R"(]],"control_points":[[)" + vec(corner[0]) + "],[" +
                             vec(corner[1]) + "],[" + vec(corner[2]) + "],[" + vec(corner[3]) +
                             R"(]],"weights":[1,1,1,1]}})");
    } else {
        m.surfaces.push_back(R"({"Plane":{"frame":{"origin":[)" + vec(origin) + R"(],"x":[)" + vec(x) + R"(],"y":[)" +
                             vec(y) + R"(],"z":[)" + vec(x.cross(y)) + "]}}}");
    }
    m.faces.push_back(face(s, {loop(uses)}));
}

// A sheet whose one shell holds every face of `m`.
inline NativeModel sheet(NativeModel m) {
    std::vector<std::string> faces;
    for (std::size_t i = 0; i < m.faces.size(); ++i) faces.push_back("+" + std::to_string(i));
    m.shells = {shell(faces)};
    m.bodies = {body("Sheet", {"+0"})};
    return m;
}

// The square [0, 2]² of z = 0, and a second rectangle given by `add`.
template <class Add>
NativeModel with_floor(Add&& add) {
    NativeModel m;
    add_rectangle(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 2);
    add(m);
    return sheet(m);
}

}  // namespace norve::testing
