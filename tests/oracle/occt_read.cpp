// tests/oracle/occt_read.cpp: reads STEP files with Open CASCADE, a kernel no one here wrote,
// and prints what it found in each, one line per file:
//   <path> solids=<n> faces=<n> volume=<v> valid=<0|1>
// or "<path> unreadable" when the reader refuses the file. With `--write DIR` it instead makes a
// few solids of its own (a box, a cylinder, a fused pair, a cut, a filleted box, a revolved
// solid), writes each as DIR/<name>.step and prints the same line for the solid it wrote, or
// "<path> unwritable". Used only by the tests, as an outside check of what the STEP writer
// produces and of what the STEP reader reads; nothing of norve links it.
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <STEPControl_Writer.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Pnt.hxx>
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

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

void report(const char* path, const TopoDS_Shape& shape) {
    TopTools_IndexedMapOfShape solids, faces;
    TopExp::MapShapes(shape, TopAbs_SOLID, solids);
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    GProp_GProps volume;
    BRepGProp::VolumeProperties(shape, volume);
    const bool valid = BRepCheck_Analyzer(shape).IsValid();
    std::printf("%s solids=%d faces=%d volume=%.17g valid=%d\n", path, solids.Extent(), faces.Extent(), volume.Mass(),
                valid ? 1 : 0);
}

TopoDS_Shape filleted_box() {
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(10.0, 10.0, 10.0).Shape();
    BRepFilletAPI_MakeFillet fillet(box);
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(box, TopAbs_EDGE, edges);
    for (int i = 1; i <= edges.Extent(); ++i) fillet.Add(1.5, TopoDS::Edge(edges(i)));
    return fillet.Shape();
}

TopoDS_Shape revolved() {
    BRepBuilderAPI_MakePolygon outline(gp_Pnt(2, 0, 0), gp_Pnt(5, 0, 0), gp_Pnt(5, 0, 3), gp_Pnt(2, 0, 1), true);
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(outline.Wire(), true).Face();
    return BRepPrimAPI_MakeRevol(face, gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1))).Shape();
}

// Each solid of its own, written by Open CASCADE's STEP writer in millimetres.
int write_all(const std::string& dir) {
    // The writer's statistics would go to standard output, between the lines of the report.
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
    const std::vector<std::pair<const char*, std::function<TopoDS_Shape()>>> shapes = {
        {"box", [] { return BRepPrimAPI_MakeBox(gp_Pnt(-1, -2, -3), 4.0, 5.0, 6.0).Shape(); }},
        {"cylinder",
         [] { return BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(1, 2, 3), gp_Dir(1, 1, 1)), 2.5, 7.0).Shape(); }},
        {"fused",
         [] {
             return BRepAlgoAPI_Fuse(BRepPrimAPI_MakeBox(4.0, 4.0, 4.0).Shape(),
                                     BRepPrimAPI_MakeBox(gp_Pnt(2, 2, 2), 4.0, 4.0, 4.0).Shape())
                 .Shape();
         }},
        {"cut",
         [] {
             const gp_Ax2 axis(gp_Pnt(5, 5, -1), gp_Dir(0, 0, 1));
             return BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(10.0, 10.0, 4.0).Shape(),
                                    BRepPrimAPI_MakeCylinder(axis, 2.0, 6.0).Shape())
                 .Shape();
         }},
        {"filleted", filleted_box},
        {"revolved", revolved},
    };
    for (const auto& [name, make] : shapes) {
        const std::string path = dir + "/" + name + ".step";
        const TopoDS_Shape shape = make();
        STEPControl_Writer writer;
        if (writer.Transfer(shape, STEPControl_AsIs) != IFSelect_RetDone ||
            writer.Write(path.c_str()) != IFSelect_RetDone) {
            std::printf("%s unwritable\n", path.c_str());
            continue;
        }
        report(path.c_str(), shape);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.step... | %s --write DIR\n", argv[0], argv[0]);
        return 2;
    }
    if (std::string(argv[1]) == "--write") {
        if (argc != 3) {
            std::fprintf(stderr, "usage: %s --write DIR\n", argv[0]);
            return 2;
        }
        return write_all(argv[2]);
    }
    for (int i = 1; i < argc; ++i) {
        STEPControl_Reader reader;
        if (reader.ReadFile(argv[i]) != IFSelect_RetDone || reader.TransferRoots() == 0) {
            std::printf("%s unreadable\n", argv[i]);
            continue;
        }
        report(argv[i], reader.OneShape());
    }
    return 0;
}
