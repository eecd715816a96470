// An operation on a model that has freed many entities: one box made, and two boxes fused, on
// models holding 0, 1,000 and 100,000 free slots (boxes made and then let go with `retain`, so
// the free slots spread over every kind). Each made body is discarded again untimed, so every
// run meets the same free slots. The counter `free_slots` is the model's free slots before the
// runs. An operation's rollback mark used to copy every arena's free set, so its cost grew with
// the slots the model had ever freed; a mark of counts and a log of the free slots taken keep it
// flat. CPU per operation, 0 / 1,050 / 100,030 free slots, before and after, two interleaved
// rounds pinned to one core (load about 24 of 8):
//   box    8.7-9.7 / 46.5-48.6 / 6,406-6,860 us   then   6.5-7.0 / 7.1-7.4 / 10.7-11.9 us
//   fuse   532-670 / 712-795 / 17,519-18,685 us    then   627-688 / 619-642 / 651-676 us
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <vector>

#include "ops/boolean/boolean.h"
#include "ops/construct/primitive_box.h"
#include "solids.h"

namespace {

using namespace norve;
using bench::box;

// The same fixed heap as the boolean benchmark, so that the heap's trimming does not hide the
// difference.
[[maybe_unused]] const bool kSteadyHeap = bench::steady_heap();

std::size_t free_slots(const topo::Model& m) {
    using enum topo::IdKind;
    return m.arena<Vertex>().free().size() + m.arena<Edge>().free().size() + m.arena<Face>().free().size() +
           m.arena<Shell>().free().size() + m.arena<Body>().free().size() + m.arena<Curve>().free().size() +
           m.arena<Surface>().free().size() + m.arena<Curve2>().free().size();
}

// A model holding the kept boxes, after boxes were made beside them and freed until at least
// `freed` slots are free: one box first, to learn the slots a box takes, then enough boxes at
// once (made on a model with no free slot, so quickly whatever the build).
topo::Model with_freed_slots(std::size_t freed, std::vector<topo::Body>& kept) {
    topo::Model m;
    kept.push_back(box(m, {0, 0, 0}, {2, 2, 2}));
    kept.push_back(box(m, {1, 1, 1}, {3, 3, 3}));
    if (freed == 0) return m;
    box(m, {10, 10, 0}, {11, 11, 1});
    if (!m.retain(kept)) throw std::runtime_error("retain failed");
    const std::size_t per_box = free_slots(m);
    for (std::size_t i = 0; i < (freed + per_box - 1) / per_box; ++i)
        box(m, {10.0 + double(i % 100), 10.0 + double(i / 100), 0}, {11.0 + double(i % 100), 11.0 + double(i / 100), 1});
    if (!m.retain(kept)) throw std::runtime_error("retain failed");
    return m;
}

template <class Op>
void run(benchmark::State& state, Op op) {
    std::vector<topo::Body> kept;
    topo::Model m = with_freed_slots(std::size_t(state.range(0)), kept);
    state.counters["free_slots"] = double(free_slots(m));
    for (auto _ : state) {
        math::Meter meter;
        auto made = op(m, kept, meter);
        if (!made) throw std::runtime_error(made.error().message());
        state.PauseTiming();
        if (!m.discard_unshared(made->body)) throw std::runtime_error("discard failed");
        state.ResumeTiming();
    }
}

void BM_BoxOnAModelWithFreedSlots(benchmark::State& state) {
    run(state, [](topo::Model& m, const std::vector<topo::Body>&, math::Meter& meter) {
        return ops::primitive_box(m, {-5, -5, -5}, {-4, -4, -4}, meter);
    });
}

void BM_FuseOnAModelWithFreedSlots(benchmark::State& state) {
    run(state, [](topo::Model& m, const std::vector<topo::Body>& kept, math::Meter& meter) {
        return ops::boolean::fuse(m, kept[0], kept[1], meter);
    });
}

}  // namespace

BENCHMARK(BM_BoxOnAModelWithFreedSlots)->Arg(0)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FuseOnAModelWithFreedSlots)->Arg(0)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
