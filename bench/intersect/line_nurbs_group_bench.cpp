// The grouping of the line/NURBS search's continuum records by touching boxes: 8192 records in
// one column of u, as a continuum along a v isoline gives them, apart in v (no two join) and
// touching (one group). "records" is records grouped per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "geom/intersect/nurbs_line/query.h"

namespace {

using norve::geom::intersect::nurbs_line::Found;

std::vector<Found> column(std::size_t n, double gap) {
    const double h = 1.0 / static_cast<double>(n);
    std::vector<Found> records;
    for (std::size_t k = 0; k < n; ++k) {
        const double lo = static_cast<double>(k) * h;
        records.push_back({{0.4 + h / 2, lo + h / 3}, {0.4, lo}, {0.4 + h, lo + (1.0 - gap) * h}});
    }
    return records;
}

void group(benchmark::State& s, double gap) {
    const std::size_t n = 8192;
    const auto records = column(n, gap);
    for (auto _ : s) {
        const auto groups = norve::geom::intersect::nurbs_line::overlap_groups(records);
        benchmark::DoNotOptimize(groups);
    }
    s.counters["records"] = benchmark::Counter(static_cast<double>(s.iterations() * n), benchmark::Counter::kIsRate);
}

void BM_GroupColumnApart(benchmark::State& s) { group(s, 0.25); }
void BM_GroupColumnTouching(benchmark::State& s) { group(s, 0.0); }

BENCHMARK(BM_GroupColumnApart);
BENCHMARK(BM_GroupColumnTouching);

}  // namespace
