// Boolean throughput: a fuse of two overlapping boxes, a cylinder cut through a box, 100
// cylinders in a 10 × 10 grid cut from a plate at once, and a square grid of unit boxes, each
// sharing its side faces with its neighbours, fused at once; each reports operations per second.
// Then the coincident step alone (its paves, common blocks and images) on pavings of such grids.
// CPU per operation, medians of seven interleaved runs on the shared build machine (load about 5
// to 7 of 8 cores): the cylinder cut went from about 6.9 ms to about 3.4 ms (min 6.6 to 3.1) when
// a cycle's turning counted a circle's piece by its swept angle instead of some 7000 tangent
// samples, an interior point's first line came from one pass over the heights instead of a sort,
// and the classifiers took the paving's face domains instead of chording the faces again; the
// 10 × 10 grid cut went from about 0.86 s to 0.70 s under that load (about 0.5 s on a quiet
// machine before), the box fuse stayed at about 0.3 ms. Then, with a lazily built side index, the
// interior point's windings from its crossings, split faces reusing the paving's loop polygons and
// circles sampled from their cosines and sines, one cylinder cut went from 37.2 M to 15.6 M
// instructions (callgrind) and from 5.3 ms to 2.2 ms median CPU (3.4 to 1.6 ms minimum) under a
// load of 8 to 10 of 8 cores, the heap's thresholds fixed for both. With those and faces no other
// operand reaches split without chording, and the paving's pairs found by one sweep, the 10 × 10
// grid cut went from 2.19 G to 1.09 G instructions and from 172 ms to 93 ms median CPU at a load
// of 11 to 13; `BM_CutOfAGridOfCylindersBySide` shows about 11 M instructions a tool at every size.
// The fuse of a grid of boxes grew with the square of the boxes: the merge tested every pair of
// its candidates (7.26 G of 9.22 G instructions at 8 × 8), and every section line built the end
// point of every result vertex and projected each (1.71 G). With the candidates grouped through
// their shared vertices and the pairs whose boxes meet (cut into slabs before a sweep), and one
// section pass holding the vertices' centres, spreads and a tree over them, one fuse (callgrind)
// went from 0.44 G to 0.083 G instructions at 4 × 4 and from 9.22 G to 0.49 G at 8 × 8, and takes
// 1.37 G at 12 × 12 and 2.90 G at 16 × 16 (2.79 G with the triple points' third faces from one
// sweep; about 5, 8, 9 and 11 M a box: what still grows is the section lines, which run across
// the whole grid and stop at every vertex along them). Median
// CPU of five repetitions, each pinned to a core, at a load of 10 to 12: 43.6 to 11.3 ms at 4 × 4,
// 866 to 62.9 ms at 8 × 8, then 175 ms at 12 × 12 and 375 ms at 16 × 16 (main before, side by
// side). The coincident step alone was already near linear and is unchanged (1.9, 9.6, 24, 48 ms).
// A chord memo per call, so that circles chorded over one range at one count share their cosines
// and sines, took the 10 × 10 grid cut from 1.09 G to 0.66 G instructions and from 119 to 67 ms
// median CPU, and one cylinder cut from 15.6 M to 11.7 M and from 1.79 to 1.29 ms (the operation
// alone in callgrind; seven repetitions pinned to one core, load about 16 of 8). An interior
// point read in runs of sides, passing over those beyond its nearest line's window or far from
// its first line, and outline boxes taken two lanes at a time, with the memo's later steps: one
// cylinder cut 5.0 M instructions and 0.63 ms median CPU, the 10 × 10 grid cut 214 M and 25.8 ms
// (the interior points 4.26 M → 0.59 M and 301 M → 41 M of that; load about 11 to 16 of 8).
// With a circle's curve check on its faces taken from the memo too: 4.91 M and 0.64 to 0.66 ms,
// 193 M and 24.0 to 25.6 ms (against 1.89 and 126 ms for the tip this stop began at, the same
// rounds, load about 11 to 13 of 8); chording is 2.7 M and 57 M of that.
// With the pairs of `intersecting_pairs` found through a tree instead of a sweep along one axis,
// one grid fuse (callgrind) went from 89.3 M to 91.2 M instructions at 4 × 4 and from 2.93 G to
// 2.86 G at 16 × 16 (5.6 to 5.7 and 11.4 to 11.2 M a box): those pairs were 4 % of the fuse.
// What grows is the merge's pairing of its candidates (each_meeting_pair, 22 % at 16 × 16: the
// grid's boxes touch, so no slab is cut; the same tree there took 3.07 G, its pairs stored
// before they are visited, and was left out) and the section lines. A plate with 25 and 400 holes
// split by the plane halfway through it takes 155.4 M and 4.54 G (6.2 and 11.3 M a hole), cut in
// section 133.2 M and 3.15 G (5.3 and 7.9 M a hole), unchanged by the records' lists no longer
// scanned: 42 % of the split at 400 holes is the classifier's `on`, which tries every edge of the
// plate for each piece's point, and 21 % is the face box of the body, which chords every face.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <vector>

#include "math/axis.h"
#include "ops/boolean/boolean.h"
#include "ops/boolean/pave/coincident/coincident.h"
#include "ops/boolean/pave/meetings/meetings.h"
#include "ops/boolean/pave/merge/merge.h"
#include "ops/boolean/pave/operands.h"
#include "ops/boolean/pave/pairs.h"
#include "ops/boolean/pave/sections/sections.h"
#include "ops/boolean/section.h"
#include "ops/boolean/split.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "solids.h"

namespace {

using namespace norve;
using bench::box;
using bench::cylinder;

[[maybe_unused]] const bool kSteadyHeap = bench::steady_heap();

// Runs `op` on a copy of `model` each iteration, so every run starts from the same operands.
template <class Op>
void run(benchmark::State& state, const topo::Model& model, Op op) {
    for (auto _ : state) {
        topo::Model copy = model.clone();
        math::Meter meter;
        auto made = op(copy, meter);
        if (!made) throw std::runtime_error(made.error().message());
        benchmark::DoNotOptimize(made->body);
    }
    state.counters["per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FuseOfTwoOverlappingBoxes(benchmark::State& state) {
    topo::Model model;
    const topo::Body a = box(model, {0, 0, 0}, {2, 2, 2});
    const topo::Body b = box(model, {1, 1, 1}, {3, 3, 3});
    run(state, model, [&](topo::Model& m, math::Meter& meter) { return ops::boolean::fuse(m, a, b, meter); });
}

void BM_CutOfACylinderThroughABox(benchmark::State& state) {
    topo::Model model;
    const topo::Body target = box(model, {0, 0, 0}, {4, 4, 2});
    const topo::Body tool = cylinder(model, {2, 2, -1}, 1, 4);
    run(state, model, [&](topo::Model& m, math::Meter& meter) { return ops::boolean::cut(m, target, tool, meter); });
}

void BM_CutOfAGridOfCylindersFromAPlate(benchmark::State& state) {
    topo::Model model;
    const topo::Body plate = box(model, {0, 0, 0}, {20, 20, 1});
    std::vector<topo::Body> tools;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) tools.push_back(cylinder(model, {1.0 + 2 * i, 1.0 + 2 * j, -1}, 0.5, 3));
    run(state, model,
        [&](topo::Model& m, math::Meter& meter) { return ops::boolean::cut_many(m, plate, tools, meter); });
}

// The same cut with a side × side grid of cylinders on a plate of side 2 × side, to see how the
// time grows with the number of tools.
void BM_CutOfAGridOfCylindersBySide(benchmark::State& state) {
    const int side = int(state.range(0));
    topo::Model model;
    const topo::Body plate = box(model, {0, 0, 0}, {2.0 * side, 2.0 * side, 1});
    std::vector<topo::Body> tools;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) tools.push_back(cylinder(model, {1.0 + 2 * i, 1.0 + 2 * j, -1}, 0.5, 3));
    run(state, model,
        [&](topo::Model& m, math::Meter& meter) { return ops::boolean::cut_many(m, plate, tools, meter); });
}

// A side × side grid of unit boxes in one layer: every inner side face lies on a neighbour's, and
// the top and bottom faces of touching boxes lie in one plane.
std::vector<topo::Body> grid_of_boxes(topo::Model& model, int side) {
    std::vector<topo::Body> out;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            out.push_back(box(model, {double(i), double(j), 0}, {double(i + 1), double(j + 1), 1}));
    return out;
}

void BM_FuseOfAGridOfBoxesSharingFaces(benchmark::State& state) {
    topo::Model model;
    const std::vector<topo::Body> boxes = grid_of_boxes(model, int(state.range(0)));
    run(state, model, [&](topo::Model& m, math::Meter& meter) { return ops::boolean::fuse_many(m, boxes, meter); });
}

// A side × side × side grid of boxes 1.3 wide a unit apart, so each overlaps its neighbours by
// 0.3: every pair of crossing side faces meets along a line down a row of the grid.
void BM_FuseOfAGridOfOverlappingBoxes(benchmark::State& state) {
    const int side = int(state.range(0));
    topo::Model model;
    std::vector<topo::Body> boxes;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            for (int k = 0; k < side; ++k)
                boxes.push_back(box(model, {double(i), double(j), double(k)}, {i + 1.3, j + 1.3, k + 1.3}));
    run(state, model, [&](topo::Model& m, math::Meter& meter) { return ops::boolean::fuse_many(m, boxes, meter); });
}

void check(std::expected<void, ops::OpError> r) {
    if (!r) throw std::runtime_error(r.error().message());
}

// The coincident step alone on a paving of the grid brought up to it once: the paves of the
// coincident edges, then the common blocks and images (the steps between them untimed).
void BM_CoincidentStepOfAGridOfBoxesSharingFaces(benchmark::State& state) {
    namespace pave = ops::boolean::pave;
    topo::Model model;
    const std::vector<topo::Body> boxes = grid_of_boxes(model, int(state.range(0)));
    math::Meter meter;
    auto gathered = pave::gather(model, boxes);
    if (!gathered) throw std::runtime_error(gathered.error().message());
    auto paired = pave::intersect_pairs(std::move(*gathered), meter);
    if (!paired) throw std::runtime_error(paired.error().message());
    auto meetings = pave::find_meetings(*paired, meter);
    if (!meetings) throw std::runtime_error(meetings.error().message());
    std::vector<pave::VertexBuild> base_vertices;
    check(pave::merge(*paired, *meetings, base_vertices, meter));
    pave::Paves base_paves = pave::pave_edges(*paired, *meetings, base_vertices);
    auto sections = pave::cut_sections(*paired, *meetings, base_paves, base_vertices, meter);
    if (!sections) throw std::runtime_error(sections.error().message());
    std::size_t blocks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<pave::VertexBuild> vertices = base_vertices;
        pave::Paves paves = base_paves;
        state.ResumeTiming();
        pave::pave_coincident_edges(*paired, *meetings, *sections, vertices, paves);
        state.PauseTiming();
        check(pave::pave_singular_edges(*paired, *sections, vertices, paves));
        benchmark::DoNotOptimize(pave::find_contacts(*paired, *meetings));
        state.ResumeTiming();
        auto laid = pave::coincident(*paired, *meetings, *sections, paves, vertices, meter);
        if (!laid) throw std::runtime_error(laid.error().message());
        blocks = laid->common_blocks.size();
        benchmark::DoNotOptimize(laid->common_blocks.data());
    }
    state.counters["common_blocks"] = double(blocks);
}

// A plate of side 2 × side with a side × side grid of holes (cut once, untimed), split and cut in
// section by the plane halfway through it: one cap face with every hole, its edges and vertices
// all listed under one origin of the record.
topo::Body plate_with_holes(topo::Model& model, int side) {
    const topo::Body plate = box(model, {0, 0, 0}, {2.0 * side, 2.0 * side, 1});
    std::vector<topo::Body> tools;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) tools.push_back(cylinder(model, {1.0 + 2 * i, 1.0 + 2 * j, -1}, 0.5, 3));
    math::Meter meter;
    auto made = ops::boolean::cut_many(model, plate, tools, meter);
    if (!made) throw std::runtime_error(made.error().message());
    return made->body;
}

const math::Frame kHalfway = *math::Frame::make({0, 0, 0.5}, {0, 0, 1}, {1, 0, 0});

void BM_SplitOfAPlateWithHoles(benchmark::State& state) {
    topo::Model model;
    const topo::Body plate = plate_with_holes(model, int(state.range(0)));
    for (auto _ : state) {
        topo::Model copy = model.clone();
        math::Meter meter;
        auto made = ops::boolean::split(copy, plate, kHalfway, meter);
        if (!made) throw std::runtime_error(made.error().message());
        benchmark::DoNotOptimize(made->positive);
    }
}

void BM_SectionOfAPlateWithHoles(benchmark::State& state) {
    topo::Model model;
    const topo::Body plate = plate_with_holes(model, int(state.range(0)));
    for (auto _ : state) {
        topo::Model copy = model.clone();
        math::Meter meter;
        auto made = ops::boolean::section(copy, plate, kHalfway, meter);
        if (!made) throw std::runtime_error(made.error().message());
        if (!*made) throw std::runtime_error("the plane halfway through the plate has a section");
        benchmark::DoNotOptimize((*made)->sheet);
    }
}

}  // namespace

BENCHMARK(BM_FuseOfTwoOverlappingBoxes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutOfACylinderThroughABox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutOfAGridOfCylindersFromAPlate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutOfAGridOfCylindersBySide)->Arg(2)->Arg(5)->Arg(10)->Arg(14)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuseOfAGridOfBoxesSharingFaces)->Arg(4)->Arg(8)->Arg(12)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuseOfAGridOfOverlappingBoxes)->Arg(2)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitOfAPlateWithHoles)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectionOfAPlateWithHoles)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoincidentStepOfAGridOfBoxesSharingFaces)->Arg(4)->Arg(8)->Arg(12)->Arg(16)->Unit(benchmark::kMillisecond);
