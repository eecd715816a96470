// io/step/read/products/colours/colour.h
#pragma once
#include <cstddef>

#include "topo/id.h"

// The colours a read gives to its occurrences and faces.
namespace norve::io::step::reader::colours {

// A colour: red, green and blue, each in [0, 1].
struct Rgb {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// One coloured face of the read: a face of the body of read solid number `solid`.
struct FaceColour {
    std::size_t solid = 0;
    topo::FaceId face;
    Rgb colour;
    friend bool operator==(const FaceColour&, const FaceColour&) = default;
};

}  // namespace norve::io::step::reader::colours
