// bench/reference/occt_curved_boolean_reference.cpp: times Open CASCADE, a kernel no one here
// wrote, on the three booleans of bench/curved_boolean_python_bench.py, built from the same shapes:
//   crossing  the common of a cylinder of radius 1, axis +z, from (0, 0, -3), height 6, with one of
//             radius 0.8, axis +x, from (-3, 0, 0), height 6
//   elbow     a disc of radius 0.5 about (2, 0, 0) in the xz plane turned half a turn about the z
//             axis (from +x towards +y), fused with a pipe of radius 0.5 and height 3 from (2, 0, 0)
//             along −y, and that result fused with the same pipe from (−2, 0, 0): two fuses a call
//   ring      a ring (the square 1..2 in x, −0.5..0.5 in z turned a whole turn about the z axis)
//             less a cylinder of radius 0.3, axis +y, from (1.5, −3, 0), height 6
// The operands are built once (untimed); each call runs the boolean on one thread and is timed in
// CPU time of the process, as the Python benchmark times its calls. It prints one line per
// operation:
//   <name> cpu ms median <t> min <t>; volume <v> valid=<0|1>
// (the volume by adaptive integration to 1e-12 relative, valid what Open CASCADE's checker says)
// the median and the least over `rounds` rounds of each round's median of `calls` calls, so the
// two programs' lines read side by side and their volumes show the same work was done. Nothing
// of norve links this program, and it links nothing of norve.
//
// Usage: occt_curved_boolean_reference [CALLS] [ROUNDS]   (default 5 calls, 3 rounds)
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <GProp_GProps.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <numbers>
#include <vector>

namespace {

constexpr double pi = std::numbers::pi;

TopoDS_Shape cylinder(gp_Pnt base, gp_Dir axis, double radius, double height) {
    return BRepPrimAPI_MakeCylinder(gp_Ax2(base, axis), radius, height).Shape();
}

// A face turned by `angle` about the z axis through the origin.
TopoDS_Shape revolved(const TopoDS_Shape& face, double angle) {
    return BRepPrimAPI_MakeRevol(face, gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), angle).Shape();
}

// Runs `Op` (a BRepAlgoAPI boolean) of a with b on one thread; a null shape when it failed.
template <class Op>
TopoDS_Shape run(const TopoDS_Shape& a, const TopoDS_Shape& b) {
    TopTools_ListOfShape arguments, tools;
    arguments.Append(a);
    tools.Append(b);
    Op op;
    op.SetArguments(arguments);
    op.SetTools(tools);
    op.SetRunParallel(false);
    op.Build();
    return op.IsDone() ? op.Shape() : TopoDS_Shape();
}

// One operation: its operands, made once, and the boolean a call runs on them.
struct Workload {
    const char* name;
    std::function<TopoDS_Shape()> call;
};

Workload crossing() {
    const TopoDS_Shape a = cylinder({0, 0, -3}, {0, 0, 1}, 1.0, 6);
    const TopoDS_Shape b = cylinder({-3, 0, 0}, {1, 0, 0}, 0.8, 6);
    return {"crossing cylinders, common", [a, b] { return run<BRepAlgoAPI_Common>(a, b); }};
}

Workload elbow() {
    const gp_Circ rim(gp_Ax2(gp_Pnt(2, 0, 0), gp_Dir(0, -1, 0), gp_Dir(1, 0, 0)), 0.5);
    const TopoDS_Shape disc =
        BRepBuilderAPI_MakeFace(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(rim).Edge()).Wire()).Face();
    const TopoDS_Shape bend = revolved(disc, pi);
    const TopoDS_Shape first = cylinder({2, 0, 0}, {0, -1, 0}, 0.5, 3);
    const TopoDS_Shape second = cylinder({-2, 0, 0}, {0, -1, 0}, 0.5, 3);
    return {"half-turn elbow fused to two pipes", [bend, first, second]() -> TopoDS_Shape {
                const TopoDS_Shape joined = run<BRepAlgoAPI_Fuse>(bend, first);
                if (joined.IsNull()) return joined;
                return run<BRepAlgoAPI_Fuse>(joined, second);
            }};
}

Workload ring() {
    BRepBuilderAPI_MakePolygon square(gp_Pnt(1, 0, -0.5), gp_Pnt(2, 0, -0.5), gp_Pnt(2, 0, 0.5), gp_Pnt(1, 0, 0.5),
                                      true);
    const TopoDS_Shape ring = revolved(BRepBuilderAPI_MakeFace(square.Wire()).Face(), 2 * pi);
    const TopoDS_Shape bolt = cylinder({1.5, -3, 0}, {0, 1, 0}, 0.3, 6);
    return {"cylinder cut through a ring", [ring, bolt] { return run<BRepAlgoAPI_Cut>(ring, bolt); }};
}

double cpu_ms() { return double(std::clock()) * 1e3 / double(CLOCKS_PER_SEC); }

double median(std::vector<double> xs) {
    std::sort(xs.begin(), xs.end());
    const std::size_t n = xs.size();
    return n % 2 == 1 ? xs[n / 2] : 0.5 * (xs[n / 2 - 1] + xs[n / 2]);
}

// Prints the workload's line; false when a boolean failed.
bool measure(const Workload& w, int calls, int rounds) {
    std::vector<double> medians;
    TopoDS_Shape result;
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> times;
        for (int i = 0; i < calls; ++i) {
            const double start = cpu_ms();
            result = w.call();
            times.push_back(cpu_ms() - start);
            if (result.IsNull()) {
                std::printf("%s failed\n", w.name);
                return false;
            }
        }
        medians.push_back(median(times));
    }
    // The adaptive integration, to 1e-12 relative: the default rule's error on the section faces
    // is some 1e-5, far above the difference between the two kernels' results.
    GProp_GProps props;
    BRepGProp::VolumeProperties(result, props, 1e-12);
    const bool valid = BRepCheck_Analyzer(result).IsValid();
    std::printf("%s: cpu ms median %.3f min %.3f; volume %.17g valid=%d\n", w.name, median(medians),
                *std::min_element(medians.begin(), medians.end()), props.Mass(), valid ? 1 : 0);
    return true;
}

int count_argument(const char* text, const char* program) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < 1 || n > 100000) {
        std::fprintf(stderr, "usage: %s [CALLS] [ROUNDS]   (each a whole number from 1 to 100000)\n", program);
        std::exit(2);
    }
    return int(n);
}

}  // namespace

int main(int argc, char** argv) {
    const int calls = argc > 1 ? count_argument(argv[1], argv[0]) : 5;
    const int rounds = argc > 2 ? count_argument(argv[2], argv[0]) : 3;
    bool ok = true;
    for (const Workload& w : {crossing(), elbow(), ring()}) ok = measure(w, calls, rounds) && ok;
    return ok ? 0 : 1;
}
