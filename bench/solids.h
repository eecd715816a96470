// bench/solids.h: the operands the boolean, model, query and edit benchmarks build (a box, an
// upright cylinder, each made or the program stopped with the refusal), and the steady heap they run on.
#pragma once
#include <malloc.h>

#include <expected>
#include <stdexcept>
#include <utility>

#include "math/axis.h"
#include "math/control.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "platform/vec.h"
#include "topo/model.h"

namespace norve::bench {

// The heap of a process that has run for a while. glibc gives the top of its heap back to the
// system whenever more than the trim threshold lies free there, and that threshold stays at
// 128 KiB until a mapped block larger than the map threshold is freed, which raises both. In a
// fresh process whose operation frees no such block, every operation's buffers are given back
// and faulted in again on the next, which on the shared build machine costs more than the
// operation itself and depends on what ran before: the thresholds are fixed instead, at what
// freeing a 16 MiB block would make them. A benchmark calls this once, before its first run.
inline bool steady_heap() {
    return mallopt(M_MMAP_THRESHOLD, 16 << 20) == 1 && mallopt(M_TRIM_THRESHOLD, 32 << 20) == 1;
}

// What an operation that must succeed made; the program stops with the refusal otherwise.
template <class T>
T made(std::expected<T, ops::OpError> r) {
    if (!r) throw std::runtime_error(r.error().message());
    return std::move(*r);
}

inline topo::Body box(topo::Model& model, platform::Vec3 min, platform::Vec3 max) {
    math::Meter meter;
    return made(ops::primitive_box(model, min, max, meter)).body;
}

// A cylinder standing on `base`, its axis along +z.
inline topo::Body cylinder(topo::Model& model, platform::Vec3 base, double radius, double height) {
    math::Meter meter;
    return made(ops::primitive_cylinder(model, *math::Axis::make(base, {0, 0, 1}), radius, height, meter)).body;
}

}  // namespace norve::bench
