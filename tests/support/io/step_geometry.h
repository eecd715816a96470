// tests/support/io/step_geometry.h
#pragma once
#include <string>

#include "io/step/read/geometry/geometry.h"
#include "io/step/read/units.h"
#include "support/io/step_text.h"

namespace norve::io::step::reader::testing {

// Entities every geometry test file holds: #1 the origin, #2 z, #3 x, #4 the world placement,
// #5 y.
inline constexpr const char* kWorld =
    "#1=CARTESIAN_POINT('',(0.,0.,0.));#2=DIRECTION('',(0.,0.,1.));#3=DIRECTION('',(1.,0.,0.));"
    "#4=AXIS2_PLACEMENT_3D('',#1,#2,#3);#5=DIRECTION('',(0.,1.,0.));";

// A file read at the world placement with the given scales.
struct GeometryFile {
    StepFile file;
    geometry::Geometry geometry;

    explicit GeometryFile(const std::string& data, double length = 1.0, double angle = 1.0)
        : file(std::string(kWorld) + data), geometry(file.entities, scales(length, angle), std::nullopt) {}

    static Units scales(double length, double angle) {
        Units u;
        u.length = length;
        u.angle = angle;
        return u;
    }
};

}  // namespace norve::io::step::reader::testing
