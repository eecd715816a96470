// The memory of a big boolean: a grid of rows × columns cylinders (radius 0.5, two apart) cut at
// once from a plate, at 100, 200 and 400 holes. Reports the CPU time of one cut and the peak heap
// it holds above its operands (counted by this executable's own operator new and delete, the
// point buffers a thread keeps for later polygons counted as the cut's), in MiB and per hole,
// and what the thread keeps after the cut.
// The peak was about 325 KiB a hole (31.8, 63.4 and 126.7 MiB at 100, 200 and 400 holes): half
// of it the face domains paving chords for every operand face, of which the caps' circles (4969
// points each) are never read by this cut, and half the regions of the plate's top face while it
// was split (each hole's circle chorded twice, for the plate's piece and for the disc), which the
// bottom face then reused. With the domains of faces no other operand reaches letting their
// polygons go once boxed (chorded again only if asked), a face's pieces holding each polygon only
// while it is read, and an unseen face's one piece reading no outline, the peak is about 92 KiB a
// hole: 9.1, 17.9 and 35.7 MiB, what is left mostly the 400 hole polygons of the plate's piece,
// which its interior point reads at once.
// One cut (callgrind) went from 206.7 M to 201.0 M instructions at 100 holes and from 1014.9 M
// to 869.9 M at 400 (2.07 to 2.01 and 2.54 to 2.17 M a hole) when the section cuts took the
// vertices a closed curve may stop at from the pass's tree, by its box, instead of trying every
// vertex, and the operands' regions were made per pair when asked rather than tabled for every
// two operands; then, with selection finding each piece's operands through the boxes' tree and
// the memory above, 201.9 M, 407.4 M and 837.0 M at 100, 200 and 400 holes (2.02, 2.04 and 2.09
// M a hole, from 2.07, 2.22 and 2.54). What still grows a little is the placing of a face's
// holes (each hole tried against every region's box) and the kept point buffers' search.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "geom/region/point_buffers.h"
#include "math/axis.h"
#include "ops/boolean/boolean.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "heap_count.h"
#include "solids.h"

using heap_count::live_bytes;
using heap_count::peak_bytes;

namespace {

using namespace norve;
using bench::box;
using bench::cylinder;

// The heap thresholds fixed as in boolean_bench, so the times compare with its figures.
[[maybe_unused]] const bool kSteadyHeap = bench::steady_heap();

// Arguments: rows and columns of holes.
void BM_CutOfHolesFromAPlate(benchmark::State& state) {
    const int rows = int(state.range(0)), columns = int(state.range(1));
    topo::Model model;
    const topo::Body plate = box(model, {0, 0, 0}, {2.0 * columns, 2.0 * rows, 1});
    std::vector<topo::Body> tools;
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) tools.push_back(cylinder(model, {1.0 + 2 * i, 1.0 + 2 * j, -1}, 0.5, 3));
    std::size_t peak = 0, kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        topo::Model copy = model.clone();
        // What the thread keeps from earlier polygons is counted as this cut's when it uses it.
        const std::size_t before = live_bytes.load() - geom::region::kept_point_bytes();
        peak_bytes.store(live_bytes.load());
        state.ResumeTiming();
        math::Meter meter;
        auto made = ops::boolean::cut_many(copy, plate, tools, meter);
        if (!made) throw std::runtime_error(made.error().message());
        benchmark::DoNotOptimize(made->body);
        peak = std::max(peak, peak_bytes.load() - before);
        kept = geom::region::kept_point_bytes();
    }
    const double holes = double(rows) * columns;
    state.counters["holes"] = holes;
    state.counters["peak_MiB"] = double(peak) / double(1 << 20);
    state.counters["peak_KiB_per_hole"] = double(peak) / 1024.0 / holes;
    state.counters["kept_MiB"] = double(kept) / double(1 << 20);
}

}  // namespace

BENCHMARK(BM_CutOfHolesFromAPlate)
    ->Args({10, 10})
    ->Args({10, 20})
    ->Args({20, 20})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
