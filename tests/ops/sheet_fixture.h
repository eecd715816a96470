// tests/ops/sheet_fixture.h: an open sheet made through the builder's sheet assembly.
#pragma once
#include <array>
#include <stdexcept>

#include "geom/surface.h"
#include "ops/primitive_box.h"
#include "topo/assembly.h"

namespace norve::ops::testing {

// The unit square in the plane z = `z` (normal +z), one face whose four edges are each used once.
inline topo::Body square_sheet(topo::Model& model, double z = 0.0) {
    // Counterclockwise seen from +z, which agrees with the frame's normal and lets the face and
    // its edges all be used Forward.
    const std::array<platform::Vec3, 4> c{platform::Vec3{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}};
    const math::Frame frame = *math::Frame::make(c[0], {0, 0, 1}, {1, 0, 0});
    const topo::SurfaceId plane = model.add_surface(geom::Surface(geom::Plane{frame}));
    topo::Assembly assembly;
    std::vector<topo::UseSpec> loop;
    // Vertices go in first and in corner order, because the edge specs below name them by index.
    for (std::uint64_t i = 0; i < 4; ++i) assembly.vertices.push_back(topo::VertexSpec::New{c[i], 1e-7});
    for (std::uint64_t i = 0; i < 4; ++i) {
        // The modulo closes the loop: edge 3 runs from corner 3 back to corner 0.
        const auto geometry = *line(model, c[i], c[(i + 1) % 4]);
        assembly.edges.push_back(topo::EdgeSpec::New{geometry, topo::VertexKey::Spec{i},
                                                     topo::VertexKey::Spec{(i + 1) % 4}, 1e-7});
        // The pcurve takes the same two corners in the same order as the edge, so both run the
        // same way.
        loop.push_back({topo::EdgeKey::Spec{i}, *line_in_plane(model, frame, c[i], c[(i + 1) % 4]),
                        topo::Orientation::Forward});
    }
    assembly.shells.push_back({topo::FaceSpec::New{{loop}, plane, 1e-7, topo::Orientation::Forward}});
    // Assembly only stages the sheet; finish then turns it into a body of kind Sheet.
    auto staged = topo::Builder::assemble_sheet(model, std::move(assembly), 1e-7);
    if (!staged) throw std::runtime_error(staged.error().message());
    auto built = std::move(staged->first).finish(model, topo::record::BodyKind::Sheet);
    if (!built) throw std::runtime_error(built.error().message());
    return built->body;
}

}  // namespace norve::ops::testing
