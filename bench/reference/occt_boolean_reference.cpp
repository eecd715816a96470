// bench/reference/occt_boolean_reference.cpp: times Open CASCADE, a kernel no one here wrote, on
// the three booleans of bench/booleans/boolean_bench.cpp, built from the same shapes at the same default
// tolerance (1e-7):
//   box_fuse  a box 0..2 fused with a box 1..3 (both cubes)
//   cyl_cut   a box 0..(4, 4, 2) less a cylinder of radius 1, axis +z, from (2, 2, -1), height 4
//   cut_many  a plate 0..(20, 20, 1) less 100 cylinders of radius 0.5 and height 3, axis +z, from
//             (1 + 2i, 1 + 2j, -1) for i, j in 0..9, all in one cut with the plate as the only
//             argument and the cylinders as the tools
// Every run builds fresh operands (untimed), then times the boolean alone in CPU time of the
// process, on one thread. It prints one line per operation:
//   <name> runs=<n> median_ms=<t> min_ms=<t> volume=<v> exact=<v> error=<e> valid=<0|1>
// where `exact` is the closed-form volume and `error` the volume's relative error. The benchmark reports our time per operation; half of
// the median here is its target. Nothing of norve links this program, and it links nothing of norve.
//
// Usage: occt_boolean_reference [RUNS]   (default 15 runs per operation, after one untimed run)
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <GProp_GProps.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <numbers>
#include <vector>

namespace {

TopoDS_Shape box(gp_Pnt min, gp_Pnt max) { return BRepPrimAPI_MakeBox(min, max).Shape(); }

TopoDS_Shape cylinder(gp_Pnt base, double radius, double height) {
    return BRepPrimAPI_MakeCylinder(gp_Ax2(base, gp_Dir(0, 0, 1)), radius, height).Shape();
}

// The operands of one run: the arguments (the target of a cut) and the tools.
struct Operands {
    TopTools_ListOfShape arguments;
    TopTools_ListOfShape tools;
};

enum class Kind { Fuse, Cut };

// Runs `Op` (BRepAlgoAPI_Fuse or BRepAlgoAPI_Cut) on one thread; a null shape when it failed.
template <class Op>
TopoDS_Shape run(const Operands& operands) {
    Op op;
    op.SetArguments(operands.arguments);
    op.SetTools(operands.tools);
    op.SetRunParallel(false);
    op.Build();
    return op.IsDone() ? op.Shape() : TopoDS_Shape();
}

TopoDS_Shape run(Kind kind, const Operands& operands) {
    return kind == Kind::Fuse ? run<BRepAlgoAPI_Fuse>(operands) : run<BRepAlgoAPI_Cut>(operands);
}

// The process's CPU time (microsecond steps on Linux).
double cpu_ms() { return double(std::clock()) * 1e3 / double(CLOCKS_PER_SEC); }

struct Workload {
    const char* name;
    Kind kind;
    std::function<Operands()> make;
    double exact;
};

// Times `runs` runs of the workload after one untimed run; false when a boolean failed.
bool measure(const Workload& w, int runs) {
    std::vector<double> times;
    TopoDS_Shape result;
    for (int i = 0; i <= runs; ++i) {
        const Operands operands = w.make();
        const double start = cpu_ms();
        result = run(w.kind, operands);
        const double elapsed = cpu_ms() - start;
        if (result.IsNull()) {
            std::printf("%s failed\n", w.name);
            return false;
        }
        if (i > 0) times.push_back(elapsed);
    }
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    const double median = n % 2 == 1 ? times[n / 2] : 0.5 * (times[n / 2 - 1] + times[n / 2]);
    GProp_GProps props;
    BRepGProp::VolumeProperties(result, props);
    const bool valid = BRepCheck_Analyzer(result).IsValid();
    std::printf("%s runs=%zu median_ms=%.4f min_ms=%.4f volume=%.12g exact=%.12g error=%.1e valid=%d\n", w.name, n,
                median, times.front(), props.Mass(), w.exact, std::abs(props.Mass() - w.exact) / w.exact, valid ? 1 : 0);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 15;
    if (argc > 1) {
        char* end = nullptr;
        const long n = std::strtol(argv[1], &end, 10);
        if (end == argv[1] || *end != '\0' || n < 1 || n > 100000) {
            std::fprintf(stderr, "usage: %s [RUNS]   (RUNS a whole number from 1 to 100000)\n", argv[0]);
            return 2;
        }
        runs = int(n);
    }
    constexpr double pi = std::numbers::pi;
    const std::vector<Workload> workloads = {
        {"box_fuse", Kind::Fuse,
         [] {
             Operands o;
             o.arguments.Append(box({0, 0, 0}, {2, 2, 2}));
             o.tools.Append(box({1, 1, 1}, {3, 3, 3}));
             return o;
         },
         8.0 + 8.0 - 1.0},
        {"cyl_cut", Kind::Cut,
         [] {
             Operands o;
             o.arguments.Append(box({0, 0, 0}, {4, 4, 2}));
             o.tools.Append(cylinder({2, 2, -1}, 1, 4));
             return o;
         },
         32.0 - pi * 1.0 * 2.0},
        {"cut_many", Kind::Cut,
         [] {
             Operands o;
             o.arguments.Append(box({0, 0, 0}, {20, 20, 1}));
             for (int i = 0; i < 10; ++i)
                 for (int j = 0; j < 10; ++j) o.tools.Append(cylinder({1.0 + 2 * i, 1.0 + 2 * j, -1}, 0.5, 3));
             return o;
         },
         400.0 - 100.0 * pi * 0.25 * 1.0},
    };
    bool ok = true;
    for (const Workload& w : workloads) ok = measure(w, runs) && ok;
    return ok ? 0 : 1;
}
