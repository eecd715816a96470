// retain and discard on a large model: 4,000 unit boxes (about 290,000 slots over the eight
// arenas), every other box kept by retain, or one box let go by discard keeping every other. Each
// run gets a model of its own, made untimed, that no copy shares, as a model the binding holds.
// Both free on a copy of the model and move it in, so that an allocation that fails leaves the
// model as it was; the copy's indices are built anew, no longer made private (copied whole) first
// only to be replaced.
//
// The model's members are instantiated here from the header this file is compiled with, over a
// geometry type of this file's own, so that the same source times the frees before and after a
// change of topo/model.h (compiled once against each header) without rebuilding the library.
// CPU per call, 3 interleaved rounds pinned to one core, the steady heap below (load about 23
// of 8; without it the heap's trimming moved either side by 5 ms):
//   retain of half   before (the copy's indices made private first)  21.9 / 22.1 / 22.9 ms
//                    after                                            20.5 / 22.3 / 22.3 ms
//   discard of one   before (freed in place)                          15.9 / 16.5 / 17.2 ms
//                    after (freed on a copy)                          15.3 / 16.2 / 16.4 ms
// Rebuilding the indices is most of either; the private copy it spares cost little more than the
// noise, and it no longer holds a second set of lists at the peak. Freeing on a copy costs the
// chunks it writes, which discard's few frees keep small.
#include <benchmark/benchmark.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "ops/construct/primitive_box.h"
#include "solids.h"
#include "topo/model.h"

namespace {

using namespace norve;

// The same fixed heap as the boolean benchmark, so that the heap's trimming between runs does not
// weigh on one side.
[[maybe_unused]] const bool kSteadyHeap = bench::steady_heap();

struct Geometry : topo::StoredGeometry {};
using Timed = topo::BasicModel<Geometry>;

constexpr int kBoxes = 4000;

const topo::Model& source() {
    static const topo::Model made = [] {
        topo::Model m;
        for (int i = 0; i < kBoxes; ++i) {
            math::Meter meter;
            const double x = 2.0 * (i % 100), y = 2.0 * (i / 100);
            if (!ops::primitive_box(m, {x, y, 0}, {x + 1, y + 1, 1}, meter)) throw std::runtime_error("box");
        }
        return m;
    }();
    return made;
}

template <topo::IdKind K>
void copy_kind(const topo::Model& from, Timed& to) {
    from.arena<K>().slots([&](std::uint32_t, std::uint32_t generation, const auto* value) {
        using V = typename Timed::template Value<K>;
        to.template push_slot<K>(generation, value ? std::optional<V>(*value) : std::nullopt);
    });
}

// A model of its own with every slot of `source()`, under the same ids.
Timed fresh() {
    using enum topo::IdKind;
    const topo::Model& from = source();
    Timed to;
    copy_kind<Vertex>(from, to);
    copy_kind<Edge>(from, to);
    copy_kind<Face>(from, to);
    copy_kind<Shell>(from, to);
    copy_kind<Body>(from, to);
    copy_kind<Curve>(from, to);
    copy_kind<Surface>(from, to);
    copy_kind<Curve2>(from, to);
    to.rebuild_indices();
    return to;
}

std::vector<topo::Body> bodies(std::size_t step, std::size_t skip) {
    std::vector<topo::Body> out;
    for (std::size_t i = 0; i < std::size_t{kBoxes}; ++i)
        if (i % step != skip) out.push_back(topo::Body{topo::BodyId{static_cast<std::uint32_t>(i), 0}});
    return out;
}

void BM_RetainHalfOfALargeModel(benchmark::State& state) {
    const std::vector<topo::Body> keep = bodies(2, 1);
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Timed> m(fresh());
        state.ResumeTiming();
        if (!m->retain(keep)) throw std::runtime_error("retain failed");
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RetainHalfOfALargeModel)->Unit(benchmark::kMillisecond);

void BM_DiscardOneBoxOfALargeModel(benchmark::State& state) {
    const std::vector<topo::Body> keep = bodies(kBoxes, 0);
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Timed> m(fresh());
        state.ResumeTiming();
        if (!m->discard(topo::Body{topo::BodyId{0, 0}}, keep)) throw std::runtime_error("discard failed");
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DiscardOneBoxOfALargeModel)->Unit(benchmark::kMillisecond);

}  // namespace
