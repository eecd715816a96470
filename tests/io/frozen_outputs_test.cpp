// tests/io/frozen_outputs_test.cpp: the meshes and native bytes of a table of bodies, hashed and
// compared with the hashes the code gave before its construction and triangulation were made
// cheaper. Work done for speed must leave every output bit unchanged; a change of output is a
// change of behaviour and belongs in its own commit, with these hashes recorded again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "io/native/native.h"
#include "math/axis.h"
#include "math/reflection.h"
#include "mesh/tessellate.h"
#include "ops/construct/mirror.h"
#include "ops/construct/transform.h"
#include "platform/siphash.h"
#include "support/io/native_bodies.h"
#include "support/mesh/tessellate_fixture.h"
#include "topo/walk.h"

namespace norve::io {
namespace NORVE_TEST_NAMESPACE {

using mesh::fixture::make_box;
using mesh::fixture::make_cylinder;
using mesh::fixture::ok;
using platform::Vec3;

void feed(platform::SipHasher13& h, Vec3 p) {
    h.write_f64(p.x);
    h.write_f64(p.y);
    h.write_f64(p.z);
}

void feed(platform::SipHasher13& h, const mesh::Triangle& t) {
    for (const std::uint32_t i : t) h.write_u32(i);
}

// Every field of the mesh, in order, corner block included.
std::uint64_t mesh_hash(const mesh::TriMesh& m) {
    platform::SipHasher13 h;
    for (const Vec3 p : m.positions()) feed(h, p);
    for (const mesh::Triangle& t : m.triangles()) feed(h, t);
    for (const mesh::FaceRange& f : m.faces()) {
        h.write_u32(f.face.index);
        h.write_u32(f.face.generation);
        h.write_u64(f.start);
        h.write_u64(f.end);
    }
    for (const std::uint32_t i : m.edge_indices()) h.write_u32(i);
    for (const mesh::EdgeRange& e : m.edges()) {
        h.write_u32(e.edge.index);
        h.write_u32(e.edge.generation);
        h.write_u64(e.start);
        h.write_u64(e.end);
    }
    h.write_u8(m.corners().has_value());
    if (const auto& c = m.corners()) {
        for (const std::uint32_t i : c->shared()) h.write_u32(i);
        for (const Vec3 n : c->normals()) feed(h, n);
        for (const platform::Vec2 uv : c->uvs()) {
            h.write_f64(uv.x);
            h.write_f64(uv.y);
        }
        for (const mesh::Triangle& t : c->triangles()) feed(h, t);
        for (const mesh::CornerFace& f : c->faces()) {
            h.write_u32(f.face.index);
            h.write_u64(f.start);
            h.write_u64(f.end);
            h.write_f64(f.uv_box.u_low);
            h.write_f64(f.uv_box.u_high);
            h.write_f64(f.uv_box.v_low);
            h.write_f64(f.uv_box.v_high);
        }
    }
    return h.finish();
}

std::uint64_t bytes_hash(const std::vector<std::uint8_t>& bytes) {
    platform::SipHasher13 h;
    h.write(std::as_bytes(std::span(bytes)));
    return h.finish();
}

// One row: a model made in code and the body of it to mesh.
struct Made {
    topo::Model model;
    topo::Body body;
};

Made primitive(const std::function<topo::Body(topo::Model&)>& make) {
    Made m;
    m.body = make(m.model);
    return m;
}

Made loaded(const testing::NativeModel& source) {
    Made m{ok(source.load()), topo::Body{topo::BodyId{0, 0}}};
    return m;
}

// A square plate of side 4 with a clockwise square hole of side 1.
testing::NativeModel holed_plate() {
    testing::NativeModel m;
    const std::string outer = testing::add_square(m, 0, 0, 4);
    const std::string hole = testing::add_square(m, 1, 1.5, 1, true);
    m.surfaces = {std::string(R"({"Plane":{"frame":)") + testing::kWorldFrame + "}}"};
    m.faces = {testing::face(0, {outer, hole})};
    m.shells = {testing::shell({"+0"})};
    m.bodies = {testing::body("Sheet", {"+0"})};
    return m;
}

Made many_boxes_and_cylinders() {
    Made m;
    for (int i = 0; i < 40; ++i) {
        const double x = 3.0 * i;
        m.body = make_box(m.model, {x, 0, 0}, {x + 1, 1 + 0.25 * i, 2});
        if (i % 4 == 0) m.body = make_cylinder(m.model, 0.5 + i, 1, {x, 9, 0});
    }
    return m;
}

Made mirrored_cylinder() {
    Made m;
    const topo::Body cylinder = make_cylinder(m.model, 2, 5, {1, 2, 3});
    math::Meter meter;
    m.body = ok(ops::mirror(m.model, cylinder, *math::Reflection::make({0, 0, -1}, {0.6, 0, 0.8}), meter)).body;
    return m;
}

Made moved_box() {
    Made m;
    const topo::Body box = make_box(m.model, {-1, -2, -3}, {4, 5, 6});
    const double s = std::sqrt(0.5);
    const math::Isometry motion({0.0, 0.0, s, s}, {10, -20, 30});
    math::Meter meter;
    m.body = ok(ops::transform(m.model, box, motion, meter)).body;
    return m;
}

struct Row {
    const char* name;
    std::function<Made()> make;
    double chord;
    bool corner_normals;
    std::uint64_t mesh;
    std::uint64_t native;
};

TEST(FrozenOutputs, MeshesAndNativeBytesAreTheRecordedOnes) {
    const auto box = [](Vec3 lo, Vec3 hi) {
        return [=] { return primitive([=](topo::Model& m) { return make_box(m, lo, hi); }); };
    };
    const auto cylinder = [](double r, double h, Vec3 origin) {
        return [=] { return primitive([=](topo::Model& m) { return make_cylinder(m, r, h, origin); }); };
    };
    const auto tilted = [] {
        return primitive([](topo::Model& m) {
            math::Meter meter;
            const math::Axis axis = *math::Axis::make({0.5, -1, 2}, {1, 2, 3});
            return ok(ops::primitive_cylinder(m, axis, 0.3, 7, meter)).body;
        });
    };
    // Hashes of mesh and native bytes as the code gave them at 48db7a6, before the change.
    const Row rows[] = {
        {"unit box", box({0, 0, 0}, {1, 2, 3}), 1e-3, false,
         0xadbac7ac0e03ac3du, 0xe7a534fd8d76dd05u},
        {"far box", box({1e6, -3e5, 7}, {1e6 + 0.5, -3e5 + 1e3, 9}), 1e-2, false,
         0x2e71a0b8749b88e9u, 0xe5007a4f235fd6f6u},
        {"cylinder coarse", cylinder(2, 5, {0, 0, 0}), 1e-2, false,
         0xa2015e2d61717a5fu, 0x4434416271e14b6du},
        {"cylinder fine", cylinder(2, 5, {0, 0, 0}), 1e-4, false,
         0x5fc908af468cda4au, 0x4434416271e14b6du},
        {"flat cylinder", cylinder(1000, 0.1, {3, 4, 5}), 1e-3, false,
         0xa1b5d02384dcebfeu, 0x448c8a2c898d5719u},
        {"tilted cylinder", tilted, 1e-4, false,
         0xf2d60d56e3a4baf2u, 0x4062b95d3416e9b4u},
        {"cylinder corners", cylinder(2, 5, {0, 0, 0}), 1e-3, true,
         0xdbeffbf6b30c4201u, 0x4434416271e14b6du},
        {"mirrored cylinder", mirrored_cylinder, 1e-3, false,
         0x501e4aa96581c413u, 0xb20ed5c1a508fb7au},
        {"moved box", moved_box, 1e-3, false,
         0xcaf9fb1f84637435u, 0xadf7aa591657b72bu},
        {"many bodies", many_boxes_and_cylinders, 1e-3, false,
         0x734172bebcda56c9u, 0xd0e2f3ce65710b94u},
        {"hemisphere", [] { return loaded(testing::hemisphere()); }, 1e-3, false,
         0x23989b6c4482f85eu, 0x567f72b9c4c21bddu},
        {"hemisphere corners", [] { return loaded(testing::hemisphere()); }, 1e-2, true,
         0x263a61f641b21b18u, 0x567f72b9c4c21bddu},
        {"cylinder wall", [] { return loaded(testing::cylinder_wall()); }, 1e-4, false,
         0x56a8a4e569c37dc9u, 0xa60a54fa72a48325u},
        {"holed plate", [] { return loaded(holed_plate()); }, 1e-3, false,
         0xeda25d14da2d8818u, 0x9c3f70884de0612du},
    };
    for (const Row& row : rows) {
        const Made made = row.make();
        std::vector<topo::FaceId> faces;
        const std::vector<topo::Face> handles = ok(topo::faces(made.model, made.body));
        for (const topo::Face& f : handles) faces.push_back(f.id);
        math::Meter meter;
        const mesh::TriMesh mesh = ok(
            mesh::tessellate_faces(made.model, made.body, faces, mesh::MeshOptions{row.chord, row.corner_normals}, meter));
        EXPECT_EQ(mesh_hash(mesh), row.mesh) << row.name;
        EXPECT_EQ(bytes_hash(ok(native::to_bytes(made.model))), row.native) << row.name;
    }
}

// Every body of a model, each meshed at `chord` in body-arena order, folded into one hash.
std::uint64_t every_mesh_hash(const topo::Model& model, double chord) {
    platform::SipHasher13 h;
    std::vector<topo::Body> bodies;
    model.arena<topo::IdKind::Body>().slots([&](std::uint32_t i, std::uint32_t g, const topo::record::Body* b) {
        if (b != nullptr) bodies.push_back(topo::Body{topo::BodyId{i, g}});
    });
    for (const topo::Body body : bodies) {
        std::vector<topo::FaceId> faces;
        for (const topo::Face& f : ok(topo::faces(model, body))) faces.push_back(f.id);
        math::Meter meter;
        h.write_u64(mesh_hash(ok(mesh::tessellate_faces(model, body, faces, mesh::MeshOptions{chord, false}, meter))));
    }
    return h.finish();
}

topo::Body mirrored(topo::Model& model, topo::Body body, Vec3 origin, Vec3 normal) {
    math::Meter meter;
    return ok(ops::mirror(model, body, *math::Reflection::make(origin, normal), meter)).body;
}

topo::Body moved(topo::Model& model, topo::Body body, const math::Isometry& motion) {
    math::Meter meter;
    return ok(ops::transform(model, body, motion, meter)).body;
}

struct ModelRow {
    const char* name;
    std::function<void(topo::Model&)> fill;
    std::uint64_t meshes;
    std::uint64_t native;
};

// Whole models of several bodies: every body's mesh and the model's native bytes, so the ids,
// generations and slot reuse of construction are pinned as well as the geometry. Hashes as the
// code gave them at b0b9691, before boxes were made cheaper.
TEST(FrozenOutputs, ModelsOfSeveralBodiesAreTheRecordedOnes) {
    const double s = std::sqrt(0.5);
    const ModelRow rows[] = {
        {"boxes of several sizes and places",
         [](topo::Model& m) {
             make_box(m, {0, 0, 0}, {1, 1, 1});
             make_box(m, {-5, -4, -3}, {-1, -2, -0.5});
             make_box(m, {0.001, 0.002, 0.003}, {0.011, 0.0125, 0.0131});
             make_box(m, {-1e4, 0, 0}, {1e4, 3, 7e3});
             make_box(m, {1e7, 1e7, -1e7}, {1e7 + 2, 1e7 + 0.5, -1e7 + 1});
             make_box(m, {0.1, 0.2, 0.3}, {10.1, 0.2 + 1e-3, 5.3});
         },
         0x8d4231bcd52fb33eu, 0x759289ead99932a0u},
        {"mirrored and moved boxes",
         [s](topo::Model& m) {
             const topo::Body box = make_box(m, {1, 2, 3}, {2, 4, 7});
             const topo::Body image = mirrored(m, box, {0, 0, 0}, {1, 0, 0});
             const topo::Body turned = moved(m, box, math::Isometry({s, 0.0, 0.0, s}, {-3, 5, 0.25}));
             mirrored(m, turned, {1, 1, 1}, {1, 2, 2});
             moved(m, image, math::Isometry({0.0, 0.0, 0.0, 1.0}, {100, 0, 0}));
         },
         0x613ba7eb242613f8u, 0xe2ff06989216e8c9u},
        {"boxes and cylinders",
         [](topo::Model& m) {
             for (int i = 0; i < 6; ++i) {
                 const double x = 4.0 * i;
                 make_box(m, {x, 0, 0}, {x + 1 + 0.5 * i, 2, 1.0 + i});
                 make_cylinder(m, 0.25 + 0.5 * i, 1 + i, {x, 10, -1});
             }
         },
         0x355ad2dedcdd94bbu, 0x1702dbb8beae6b78u},
        {"boxes in freed slots",
         [](topo::Model& m) {
             make_box(m, {0, 0, 0}, {1, 1, 1});
             const topo::Body middle = make_box(m, {2, 0, 0}, {3, 2, 1});
             make_box(m, {4, 0, 0}, {5, 1, 3});
             ok(m.discard_unshared(middle));
             make_box(m, {0, 5, 0}, {2, 6, 1});
             make_box(m, {3, 5, 0}, {4, 9, 1});
         },
         0x3be69f8577ebd03cu, 0xcb63fa0049a0e2f9u},
    };
    for (const ModelRow& row : rows) {
        topo::Model model;
        row.fill(model);
        EXPECT_EQ(every_mesh_hash(model, 1e-3), row.meshes) << row.name;
        EXPECT_EQ(bytes_hash(ok(native::to_bytes(model))), row.native) << row.name;
    }
}

}  // namespace
}  // namespace norve::io
