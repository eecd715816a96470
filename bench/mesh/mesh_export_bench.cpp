// Welding and writing a mesh of about a million triangles: a torus of 1024 × 512 quads cut into
// 16 face strips whose shared rows are edge polylines, as a tessellation of its faces gives it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "io/mesh/obj.h"
#include "io/mesh/stl.h"
#include "mesh/trimesh.h"

namespace {

using norve::mesh::Triangle;
using norve::mesh::TriMesh;
using norve::platform::Vec3;

// kFaces has to divide kRows, or the strips would not cover the torus: 1024 / 16 gives 64 quad
// rows a face. In all there are 2 · 1024 · 512 = 1048576 triangles.
constexpr std::uint32_t kRows = 1024, kColumns = 512, kFaces = 16;

Vec3 torus_point(std::uint32_t row, std::uint32_t column) {
    // The wrap gives row 1024 exactly the coordinates of row 0. Without it sin(2π) would round to
    // a tiny nonzero value, and the last strip would end slightly off the start of the first.
    const double u = 2 * std::numbers::pi * (row % kRows) / kRows;
    const double v = 2 * std::numbers::pi * column / kColumns;
    const double r = 3.0 + std::cos(v);
    return {r * std::cos(u), r * std::sin(u), std::sin(v)};
}

// Face k holds rows k·h .. (k + 1)·h, the last row shared with the next face as edge k + 1.
TriMesh strip(std::uint32_t k) {
    constexpr std::uint32_t h = kRows / kFaces;
    TriMesh m;
    // The bound includes row h, so a strip has 65 rows of 512 points. The push order fixes the
    // vertex index as r · kColumns + c, which the triangles and edge lines below rely on.
    for (std::uint32_t r = 0; r <= h; ++r)
        for (std::uint32_t c = 0; c < kColumns; ++c) (void)m.push_position(torus_point(k * h + r, c));
    std::vector<Triangle> triangles;
    triangles.reserve(2 * h * kColumns);
    for (std::uint32_t r = 0; r < h; ++r)
        for (std::uint32_t c = 0; c < kColumns; ++c) {
            // Column 511 joins back to column 0, so the tube closes on the same vertices, with no
            // duplicate seam.
            const std::uint32_t c1 = (c + 1) % kColumns;
            const std::uint32_t a = r * kColumns + c, b = (r + 1) * kColumns + c;
            const std::uint32_t d = r * kColumns + c1, e = (r + 1) * kColumns + c1;
            // Both triangles share the diagonal a–e and run from the row direction towards the
            // column direction, which turns their normals out of the tube.
            triangles.push_back({a, b, e});
            triangles.push_back({a, e, d});
        }
    (void)m.push_face(norve::topo::FaceId{k, 0}, std::move(triangles));
    // r / h is 0 for the first row and 1 for the last, so strip k carries edges k and k + 1. The
    // modulo makes the last row of strip 15 edge 0, the one strip 0 starts with.
    for (const std::uint32_t r : {0u, h}) {
        std::vector<std::uint32_t> line;
        // Runs to kColumns inclusive, so the line has 513 entries and ends on its first vertex,
        // closing the loop.
        for (std::uint32_t c = 0; c <= kColumns; ++c) line.push_back(r * kColumns + c % kColumns);
        (void)m.push_edge(norve::topo::EdgeId{(k + r / h) % kFaces, 0}, line);
    }
    return m;
}

const std::vector<TriMesh>& strips() {
    // Built on the first call and shared by later ones; callers fetch it before their timed loop.
    static const std::vector<TriMesh> meshes = [] {
        std::vector<TriMesh> out;
        for (std::uint32_t k = 0; k < kFaces; ++k) out.push_back(strip(k));
        return out;
    }();
    return meshes;
}

const std::vector<TriMesh>& welded() {
    static const std::vector<TriMesh> mesh{TriMesh::weld(strips()).value()};
    return mesh;
}

// Shared rows count once for each strip that holds them: 16 · 65 · 512 = 532480 positions go in,
// against 524288 distinct ones.
std::size_t input_bytes(const std::vector<TriMesh>& meshes) {
    std::size_t n = 0;
    for (const TriMesh& m : meshes)
        n += m.positions().size() * sizeof(Vec3) + m.triangles().size() * sizeof(Triangle) +
             m.edge_indices().size() * 4;
    return n;
}

void weld(benchmark::State& state) {
    const auto& parts = strips();
    // Checked before the loop, so neither the test nor the first build of the meshes is timed.
    if (!welded()[0].is_closed()) state.SkipWithError("the strips did not weld into a closed torus");
    for (auto _ : state) {
        auto mesh = TriMesh::weld(parts);
        benchmark::DoNotOptimize(mesh);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input_bytes(parts)));
    state.counters["triangles"] = static_cast<double>(2 * kRows * kColumns);
}

void is_closed(benchmark::State& state) {
    const TriMesh& mesh = welded()[0];
    for (auto _ : state) benchmark::DoNotOptimize(mesh.is_closed());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * mesh.triangles().size()));
}

using Listed = std::span<const TriMesh* const>;

template <class Write>
void write_bench(benchmark::State& state, Write write) {
    // Listed only views this array, so the array has to outlive the loop.
    const TriMesh* const listed[] = {&welded()[0]};
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto out = write(Listed(listed));
        // The same mesh is written each time, so the last size stands for every iteration in the
        // totals below.
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    // Throughput of the text or bytes written.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["output_MB"] = static_cast<double>(bytes) / 1e6;
}

void obj(benchmark::State& state) {
    // Unwraps the result here, since write_bench needs an output with size().
    write_bench(state, [](Listed m) { return norve::io::obj::write(m).value(); });
}

void stl_ascii(benchmark::State& state) {
    write_bench(state, [](Listed m) { return norve::io::stl::write_ascii(m, "torus"); });
}

void stl_binary(benchmark::State& state) {
    write_bench(state, [](Listed m) { return norve::io::stl::write_binary(m, "torus").value(); });
}

BENCHMARK(weld)->Unit(benchmark::kMillisecond);
BENCHMARK(is_closed)->Unit(benchmark::kMillisecond);
BENCHMARK(obj)->Unit(benchmark::kMillisecond);
BENCHMARK(stl_ascii)->Unit(benchmark::kMillisecond);
BENCHMARK(stl_binary)->Unit(benchmark::kMillisecond);

}  // namespace
