// geom/region/profile.cpp: the sketch values' texts.
#include "geom/region/profile.h"

#include "platform/overload.h"
#include "platform/number_text.h"

namespace norve::geom::region {

namespace {

using platform::Vec2;

// Gives "[x, y]", each coordinate going through `platform::debug`, so (4, 0) reads "[4.0, 0.0]" as
// in the header's samples.
std::string point(Vec2 p) { return "[" + platform::debug(p.x) + ", " + platform::debug(p.y) + "]"; }
// The second pair of brackets sets a direction apart from a position: (2, 0) gives "[[2.0, 0.0]]"
// here and "[2.0, 0.0]" from `point`.
std::string vector(Vec2 v) { return "[" + point(v) + "]"; }
std::string number(double v) { return platform::debug(v); }
std::string flag(bool b) { return b ? "true" : "false"; }

}  // namespace

// One generic lambda serves every kind because each has a `to`; a new kind without that member
// would not compile here. Loop building reads path vertices through this.
Vec2 ProfileSegment::end() const {
    return std::visit([](const auto& s) { return s.to; }, value);
}

std::string ProfileSegment::debug_text() const {
    return std::visit(platform::Overload{
                          [](const LineTo& s) { return "LineTo(" + point(s.to) + ")"; },
                          [](const ArcTo& s) { return "ArcTo { to: " + point(s.to) + ", via: " + point(s.via) + " }"; },
                          [](const EllipseTo& s) {
                              // `major` carries its semi-axis length within the vector, so only
                              // the minor radius needs a number of its own.
                              return "EllipseTo { to: " + point(s.to) + ", center: " + point(s.center) +
                                     ", major: " + vector(s.major) + ", minor_radius: " + number(s.minor_radius) +
                                     ", ccw: " + flag(s.ccw) + " }";
                          },
                      },
                      value);
}

// Formats the stored values without checking them, so a loop that `edges` would refuse still has a
// text.
std::string ProfileLoop::debug_text() const {
    return std::visit(platform::Overload{
                          [](const Circle& l) {
                              return "Circle { center: " + point(l.center) + ", radius: " + number(l.radius) + " }";
                          },
                          [](const Ellipse& l) {
                              return "Ellipse { center: " + point(l.center) + ", major: " + vector(l.major) +
                                     ", minor_radius: " + number(l.minor_radius) + " }";
                          },
                          [](const Path& l) {
                              std::string out = "Path { start: " + point(l.start) + ", segments: [";
                              for (std::size_t i = 0; i < l.segments.size(); ++i) {
                                  // The separator goes before every segment but the first, so a
                                  // path without segments reads "segments: []" with no stray
                                  // comma.
                                  if (i) out += ", ";
                                  out += l.segments[i].debug_text();
                              }
                              return out + "] }";
                          },
                      },
                      value);
}

}  // namespace norve::geom::region
