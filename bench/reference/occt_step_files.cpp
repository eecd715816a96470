// bench/reference/occt_step_files.cpp: times Open CASCADE, a kernel no one here wrote, reading the
// STEP files that CAD systems wrote (../shared/step-files/), the reference bench/step_files_bench.py
// is held to. Each read is the file read and parsed by STEPControl_Reader, every root transferred
// to shapes and the result taken as one shape, in processor time, after one untimed read of a small
// text (the reader's one-time set-up). Each file is first read once in a child process, since the
// reader crashes on some files; those are not timed. The best of a few rounds is printed, one line
// per file, then the median over the files it read:
//   <file> <ms> ms  solids=<n> volume=<v>     (count and volume taken after the timing)
//   <file> <ms> ms  unreadable
//   <file> - crashed (signal <n>)
// Nothing of norve links this program, and it links nothing of norve.
//
// Built as build/bench/occt_step_files with the benchmarks, when Open CASCADE is found.
// Usage: occt_step_files [ROUNDS] [DIR] [FILE ...]   (default 3 rounds, the shared files)
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <STEPControl_Reader.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A file of one point, read once before the timed reads.
constexpr const char* kWarmUp =
    "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('warm-up'),'2;1');\nFILE_NAME('w','',(''),(''),'','','');\n"
    "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\nENDSEC;\nDATA;\n"
    "#1=CARTESIAN_POINT('',(0.,0.,0.));\nENDSEC;\nEND-ISO-10303-21;\n";

double processor_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// What one read gave: its processor seconds, and the solids and volume it read (measured after the
// timing), or why it gave nothing.
struct Read {
    double seconds = 0.0;
    int solids = 0;
    double volume = 0.0;
    bool read = false;
};

Read read_here(const std::string& path) {
    Read out;
    const double start = processor_seconds();
    STEPControl_Reader reader;
    out.read = reader.ReadFile(path.c_str()) == IFSelect_RetDone;
    TopoDS_Shape shape;
    if (out.read) {
        reader.TransferRoots();
        shape = reader.OneShape();
    }
    out.seconds = processor_seconds() - start;
    if (!shape.IsNull()) {
        TopTools_IndexedMapOfShape solids;
        TopExp::MapShapes(shape, TopAbs_SOLID, solids);
        GProp_GProps volume;
        BRepGProp::VolumeProperties(shape, volume);
        out.solids = solids.Extent();
        out.volume = volume.Mass();
    }
    return out;
}

// The signal that ended a read of the file in a child process, or 0 when the read finished: the
// reader crashes on some files, which are then not timed.
int crash_of(const std::string& path) {
    const pid_t child = fork();
    if (child == 0) {
        read_here(path);
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        std::perror("fork");
        std::exit(1);
    }
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::filesystem::path dir = argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::path(NORVE_STEP_FILES);
    std::vector<std::string> names;
    for (int i = 3; i < argc; ++i) names.emplace_back(argv[i]);
    if (names.empty()) {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".stp" || ext == ".step") names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
    }
    // The reader's statistics and warnings would go to standard output, between the lines.
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
    // A first read sets up the reader once, as in any program that reads more than one file.
    {
        std::istringstream text(kWarmUp);
        STEPControl_Reader reader;
        if (reader.ReadStream("warm-up", text) == IFSelect_RetDone) reader.TransferRoots();
    }
    std::vector<double> times;
    for (const std::string& name : names) {
        const std::string path = (dir / name).string();
        if (const int signal = crash_of(path)) {
            std::printf("%-36s %10s     crashed (signal %d)\n", name.c_str(), "-", signal);
            continue;
        }
        Read best;
        for (int r = 0; r < rounds; ++r) {
            const Read read = read_here(path);
            if (r == 0 || read.seconds < best.seconds) best = read;
        }
        times.push_back(best.seconds);
        if (!best.read)
            std::printf("%-36s %10.1f ms  unreadable\n", name.c_str(), 1000.0 * best.seconds);
        else
            std::printf("%-36s %10.1f ms  solids=%d volume=%.9g\n", name.c_str(), 1000.0 * best.seconds, best.solids,
                        best.volume);
    }
    std::printf("%-36s %10.1f ms  over the %zu files read\n", "median", 1000.0 * median(times), times.size());
    return 0;
}
