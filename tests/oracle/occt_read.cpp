// tests/oracle/occt_read.cpp: reads STEP files with Open CASCADE, a kernel no one here wrote,
// and prints what it found in each, one line per file:
//   <path> solids=<n> faces=<n> volume=<v> valid=<0|1>
// or "<path> unreadable" when the reader refuses the file. Used only by the tests, as an outside
// check of what the STEP writer produces; nothing of norve links it.
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <STEPControl_Reader.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.step...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        STEPControl_Reader reader;
        if (reader.ReadFile(argv[i]) != IFSelect_RetDone || reader.TransferRoots() == 0) {
            std::printf("%s unreadable\n", argv[i]);
            continue;
        }
        const TopoDS_Shape shape = reader.OneShape();
        TopTools_IndexedMapOfShape solids, faces;
        TopExp::MapShapes(shape, TopAbs_SOLID, solids);
        TopExp::MapShapes(shape, TopAbs_FACE, faces);
        GProp_GProps volume;
        BRepGProp::VolumeProperties(shape, volume);
        const bool valid = BRepCheck_Analyzer(shape).IsValid();
        std::printf("%s solids=%d faces=%d volume=%.17g valid=%d\n", argv[i], solids.Extent(), faces.Extent(),
                    volume.Mass(), valid ? 1 : 0);
    }
    return 0;
}
