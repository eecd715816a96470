// Writes the seed corpus of the fuzz targets into <dir>/<target>/: the serial forms of real
// values, one file per value and encoding; native files of small models; STEP texts, and whole
// STEP files of solids.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/round_trip.h"
#include "io/body/stream.h"
#include "io/native/native.h"
#include "io/step/write/write.h"
#include "io/step/write/writer.h"
#include "math/axis.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"

namespace fs = std::filesystem;
using namespace norve::fuzz;

namespace {

// Turns small, hand-picked values and models into the files that fuzz targets start from, one
// sub-directory per target. `main` runs the writers one after another; each makes its own
// directories and builds its own models, so they share only the root path. Where a target covers
// several types or encodings, its files begin with a selector byte and the payload follows; the
// native and STEP files start straight with their content. A value that cannot be encoded is
// skipped and leaves no file.
void write_file(const fs::path& path, char selector, const std::string& body) {
    // Binary mode keeps the payload byte for byte; in text mode some platforms would expand each
    // newline into two characters.
    std::ofstream out(path, std::ios::binary);
    out.put(selector);
    out << body;
}

// Calls `one` for each type in list order, so the selector is the type's position in the list.
// With both Precision values encoded, seed0 and seed1 begin with byte 0, and the first Frame
// becomes seed2 and begins with byte 1.
template <class... T>
void write_seeds(TypeList<T...>, const fs::path& dir, const char* target, Encoding enc) {
    // An ofstream does not create missing directories, so this has to come before the first file.
    fs::create_directories(dir / target);
    char selector = 0;
    // Counts written files across all types: the increment runs only once a body exists, so the
    // names have no gaps.
    int n = 0;
    // The pointer only carries the type for deduction; it is null and never dereferenced. The
    // comma fold below calls left to right, which the selector count relies on.
    auto one = [&]<class U>(U*) {
        for (const U& v : seed_values<U>())
            if (auto body = write_as(enc, v))
                write_file(dir / target / ("seed" + std::to_string(n++)), selector, *body);
        // Advances once per type, even when none of its values could be encoded; otherwise every
        // later type would be written under its neighbour's number.
        ++selector;
    };
    (one(static_cast<T*>(nullptr)), ...);
}

// Native files of real models: empty, one box, and three boxes with the middle one discarded
// (free slots between live ones).
std::vector<norve::topo::Model> seed_models() {
    using norve::topo::Model;
    // out[0] is never touched again and stays the empty model; the other two are filled in place.
    std::vector<Model> out(3);
    norve::math::Meter meter;
    (void)norve::ops::primitive_box(out[1], {0, 0, 0}, {1, 2, 3}, meter);
    std::vector<norve::topo::Body> made;
    // The boxes span x from 0 to 1, 3 to 4 and 6 to 7, so they neither touch nor overlap.
    for (int i = 0; i < 3; ++i)
        if (auto m = norve::ops::primitive_box(out[2], {3.0 * i, 0, 0}, {3.0 * i + 1, 1, 0.5}, meter))
            made.push_back(m->body);
    // Only when all three were made is made[1] the middle box; otherwise nothing is discarded.
    if (made.size() == 3) (void)out[2].discard_unshared(made[1]);
    return out;
}

void write_native_seeds(const fs::path& dir) {
    fs::create_directories(dir / "native_binary_fuzz");
    fs::create_directories(dir / "native_json_fuzz");
    // Counts models, not files, so the binary and JSON forms of one model share a name even if
    // only one of them can be written.
    int n = 0;
    for (const auto& m : seed_models()) {
        const std::string name = "seed" + std::to_string(n++);
        if (auto bytes = norve::io::native::to_bytes(m)) {
            std::ofstream out(dir / "native_binary_fuzz" / name, std::ios::binary);
            // The length is passed explicitly, so zero bytes inside the data do not cut the file
            // short.
            out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        }
        if (auto text = norve::io::native::to_json(m)) std::ofstream(dir / "native_json_fuzz" / name) << *text;
    }
}

// Body streams of a box and a cylinder with their records, each in binary (selector 0) and JSON
// (selector 1), the box written from a model where it is not the first body.
void write_body_seeds(const fs::path& dir) {
    fs::create_directories(dir / "body_fuzz");
    norve::topo::Model model;
    norve::math::Meter meter;
    // Keeps the whole result of each construction, since the stream needs the provenance beside
    // the body. The handles are read against `model`, so both must last until the loop below ends.
    std::vector<norve::ops::Made> made;
    (void)norve::ops::primitive_box(model, {-3, 0, 0}, {-2, 1, 1}, meter);  // so the ids written are not the first
    if (auto b = norve::ops::primitive_box(model, {0, 0, 0}, {1, 2, 3}, meter)) made.push_back(std::move(*b));
    if (auto axis = norve::math::Axis::make({5, 0, 0}, {0, 0, 1}))
        if (auto c = norve::ops::primitive_cylinder(model, *axis, 1.0, 2.0, meter)) made.push_back(std::move(*c));
    int n = 0;
    for (const auto& m : made) {
        // With both solids made, the box gives seed0b and seed0j and the cylinder seed1b and
        // seed1j.
        const std::string name = "seed" + std::to_string(n++);
        if (auto bytes = norve::io::body::write(model, m.body, m.provenance)) {
            std::ofstream out(dir / "body_fuzz" / (name + "b"), std::ios::binary);
            // Writes a byte of value zero, not the digit; it must precede the stream, as
            // `write_file` does for text.
            out.put(0);
            out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        }
        if (auto text = norve::io::body::to_json(model, m.body, m.provenance))
            write_file(dir / "body_fuzz" / (name + "j"), 1, *text);
    }
}

// The STEP writer's document frame and a hand-written text with every token kind, a complex
// instance and two DATA sections.
void write_part21_seeds(const fs::path& dir) {
    fs::create_directories(dir / "part21_fuzz");
    const norve::topo::Model model;
    // The title ends in the two UTF-8 bytes of an accented letter, so it is not plain ASCII.
    if (auto w = norve::io::step::Writer::make(model, {}, norve::topo::BodyId{0, 0}, "seed \xc3\xa9")) {
        // Entities have to be set before `finish`, which is called on the moved writer and gives
        // up its text.
        w->set(norve::io::step::Writer::kShapeRepresentation, "ADVANCED_BREP_SHAPE_REPRESENTATION('',(#16),#14)");
        std::ofstream(dir / "part21_fuzz" / "writer") << std::move(*w).finish();
    }
    // Instance #1 names #2 before it is defined and #2 names #1 back, so a reader meets both a
    // forward reference and a cycle.
    std::ofstream(dir / "part21_fuzz" / "tokens")
        << "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('a'),'2;1');\nFILE_NAME('','',(''),(''),'','','');\n"
           "FILE_SCHEMA(('S'));\nENDSEC;\n/* comment */\nDATA('x',('y'));\n"
           "#1=X(12,-2.E-3,'It''s \\X2\\00E9\\X0\\ \\S\\D \\X\\E9 \\N\\',.T.,\"3F\",#2,T(1.5),(1,()),$,*);\n"
           "#2=(A()B(#1));\nENDSEC;\nDATA;#3=C('\\X4\\0001F600\\X0\\');ENDSEC;\nEND-ISO-10303-21;\n";
    // Curves and surfaces of every family the geometry reader maps.
    std::ofstream(dir / "part21_fuzz" / "geometry")
        << "ISO-10303-21;HEADER;FILE_DESCRIPTION((''),'2;1');FILE_NAME('','',(''),(''),'','','');"
           "FILE_SCHEMA(('S'));ENDSEC;DATA;\n"
           "#1=CARTESIAN_POINT('',(0.,0.,0.));#2=DIRECTION('',(0.,0.,1.));#3=DIRECTION('',(1.,0.,0.));\n"
           "#4=AXIS2_PLACEMENT_3D('',#1,#2,#3);#5=VECTOR('',#2,1.);#6=CARTESIAN_POINT('',(2.,0.,0.));\n"
           "#7=LINE('',#6,#5);#8=CIRCLE('',#4,1.);#9=ELLIPSE('',#4,1.,2.);#10=PARABOLA('',#4,-1.);\n"
           "#11=HYPERBOLA('',#4,1.,2.);#12=POLYLINE('',(#1,#6));\n"
           "#13=TRIMMED_CURVE('',#8,(PARAMETER_VALUE(0.)),(PARAMETER_VALUE(1.)),.F.,.PARAMETER.);\n"
           "#14=SURFACE_CURVE('',#13,(),.CURVE_3D.);\n"
           "#15=(BOUNDED_CURVE()B_SPLINE_CURVE(2,(#1,#6,#1),.UNSPECIFIED.,.F.,.F.)"
           "B_SPLINE_CURVE_WITH_KNOTS((3,3),(0.,1.),.UNSPECIFIED.)CURVE()RATIONAL_B_SPLINE_CURVE((1.,2.,1.)));\n"
           "#16=PLANE('',#4);#17=CYLINDRICAL_SURFACE('',#4,1.);#18=CONICAL_SURFACE('',#4,0.,0.5);\n"
           "#19=SPHERICAL_SURFACE('',#4,1.);#20=TOROIDAL_SURFACE('',#4,3.,1.);#21=AXIS1_PLACEMENT('',#1,#2);\n"
           "#22=SURFACE_OF_REVOLUTION('',#7,#21);#23=SURFACE_OF_LINEAR_EXTRUSION('',#15,#5);\n"
           "#24=SURFACE_OF_REVOLUTION('',#11,#21);#25=RECTANGULAR_TRIMMED_SURFACE('',#17,0.,1.,0.,1.,.T.,.F.);\n"
           "#26=B_SPLINE_SURFACE_WITH_KNOTS('',1,1,((#1,#6),(#6,#1)),.UNSPECIFIED.,.F.,.F.,.F.,(2,2),(2,2),(0.,1.),"
           "(0.,1.),.UNSPECIFIED.);\n"
           "#27=UNIFORM_SURFACE('',1,1,((#1,#6),(#6,#1)),.UNSPECIFIED.,.F.,.F.,.F.);\nENDSEC;END-ISO-10303-21;\n";
}

// Whole files the STEP writer writes: a box, a cylinder, both in one file, and the box placed
// three times by an assembly around its representation.
void write_step_read_seeds(const fs::path& dir) {
    fs::create_directories(dir / "step_read_fuzz");
    norve::topo::Model model;
    norve::math::Meter meter;
    std::vector<norve::topo::Body> bodies;
    if (auto b = norve::ops::primitive_box(model, {0, 0, 0}, {1, 2, 3}, meter)) bodies.push_back(b->body);
    if (auto axis = norve::math::Axis::make({5, 0, 0}, {0, 0, 1}))
        if (auto c = norve::ops::primitive_cylinder(model, *axis, 1.0, 2.0, meter)) bodies.push_back(c->body);
    // Returns the text as well as writing it, because the assembly is built from the box's file; a
    // failed write returns an empty string and creates no file.
    const auto write = [&](const char* name, std::vector<norve::topo::Body> listed) -> std::string {
        auto text = norve::io::step::write(model, listed);
        if (!text) return {};
        std::ofstream(dir / "step_read_fuzz" / name) << *text;
        return *text;
    };
    // Below, index 0 must be the box and index 1 the cylinder, which holds only if both were made.
    if (bodies.size() != 2) return;
    std::string box = write("box", {bodies[0]});
    write("cylinder", {bodies[1]});
    write("both", bodies);
    // The added text refers to #14, #16 and #18 to #20 by number, so these must be the entities
    // the writer gives those numbers in the box's file. The new ids start at 900 and must not meet
    // any the box already uses.
    std::string assembly = "#900=SHAPE_REPRESENTATION('',(#16),#14);";
    for (int i = 0; i < 3; ++i) {
        // n is 910, 920, 930 and x is 10, 20, 30.
        const std::string n = std::to_string(910 + 10 * i), x = std::to_string(10 * (i + 1));
        // For i = 0 this adds point #9101 at x = 10, placement #9102 on it, transformation #9103
        // from #16 to that placement, and the relationship #910 that ties #20 to #900 through
        // #9103.
        assembly += "#" + n + "1=CARTESIAN_POINT('',(" + x + ".,0.,0.));#" + n + "2=AXIS2_PLACEMENT_3D('',#" + n +
                    "1,#18,#19);#" + n + "3=ITEM_DEFINED_TRANSFORMATION('','',#16,#" + n + "2);#" + n +
                    "=(REPRESENTATION_RELATIONSHIP('','',#20,#900)REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION(#" +
                    n + "3)SHAPE_REPRESENTATION_RELATIONSHIP());\n";
    }
    // The last ENDSEC closes the DATA section, while the first would close the header, so the
    // search runs from the back. An empty text from a failed write has none and ends here.
    const std::size_t end = box.rfind("ENDSEC;");
    if (end == std::string::npos) return;
    std::ofstream(dir / "step_read_fuzz" / "assembly") << box.insert(end, assembly);
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument is accepted; otherwise nothing is written and the exit code is 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    const fs::path dir = argv[1];
    // All three encodings walk the same list, so a selector byte means the same type in each of
    // these directories.
    write_seeds(SerialTypes{}, dir, "json_text_fuzz", Encoding::JsonText);
    write_seeds(SerialTypes{}, dir, "json_document_fuzz", Encoding::JsonDocument);
    write_seeds(SerialTypes{}, dir, "binary_fuzz", Encoding::Binary);
    write_native_seeds(dir);
    write_body_seeds(dir);
    write_part21_seeds(dir);
    write_step_read_seeds(dir);
    return 0;
}
