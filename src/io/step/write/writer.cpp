// io/step/write/writer.cpp
#include "io/step/write/writer.h"

#include <array>

#include "io/step/value.h"
#include "platform/fault.h"
#include "platform/try.h"

namespace norve::io::step {

namespace {

// Keeps a STEP document as a list of entity texts and joins them at the end. `make` fills in the
// fixed entities, after which the entity writers either `push` a finished text or `reserve` a
// number and `set` its text later. A number is a place in the list counted from 1, so entries must
// never be removed or reordered. `finish` refuses a list with an empty entry, then puts the
// header, the numbered entities and the footer into one string.
constexpr std::string_view kHeader =
    "ISO-10303-21;\n"
    "HEADER;\n"
    "FILE_DESCRIPTION(('Norve B-Rep'),'2;1');\n"
    "FILE_NAME('','',(''),(''),'Norve','Norve','');\n"
    "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\n"
    "ENDSEC;\n"
    "DATA;\n";

// The first ENDSEC closes the DATA section that `kHeader` leaves open.
constexpr std::string_view kFooter = "ENDSEC;\nEND-ISO-10303-21;\n";

}  // namespace

std::expected<Writer, StepError> Writer::make(const topo::Model& model, std::set<topo::FaceId> faces, topo::AnyId id,
                                              std::string_view product_name) {
    Writer w(model, std::move(faces));
    const std::string name = string(product_name);
    // The one number here that comes from the model, and so the one that can be non-finite; the
    // vectors below are constants.
    const std::string tolerance = NORVE_TRY(real(model.precision().default_tolerance, id));
    constexpr std::array<double, 3> origin{0.0, 0.0, 0.0}, z{0.0, 0.0, 1.0}, x{1.0, 0.0, 0.0};
    const std::string world_origin = NORVE_TRY(reals(origin, id));
    const std::string world_z = NORVE_TRY(reals(z, id));
    const std::string world_x = NORVE_TRY(reals(x, id));
    // Position is number, and the texts refer to each other by literal number: #14 names the units
    // #10 to #12 and the uncertainty #13. Inserting or removing an entry breaks these references
    // and the constants in the class. Adjacent literals without a comma between them form a single
    // entry.
    w.entities_ = {
        "APPLICATION_CONTEXT('core data for automotive mechanical design processes')",
        "APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000,#1)",
        "PRODUCT_CONTEXT('',#1,'mechanical')",
        "PRODUCT('" + name + "','" + name + "','',(#3))",
        "PRODUCT_DEFINITION_FORMATION('','',#4)",
        "PRODUCT_DEFINITION_CONTEXT('part definition',#1,'design')",
        "PRODUCT_DEFINITION('design','',#5,#6)",
        "PRODUCT_DEFINITION_SHAPE('','',#7)",
        "PRODUCT_RELATED_PRODUCT_CATEGORY('part',$,(#4))",
        "( LENGTH_UNIT() NAMED_UNIT(*) SI_UNIT(.MILLI.,.METRE.) )",
        "( NAMED_UNIT(*) PLANE_ANGLE_UNIT() SI_UNIT($,.RADIAN.) )",
        "( NAMED_UNIT(*) SI_UNIT($,.STERADIAN.) SOLID_ANGLE_UNIT() )",
        "UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(" + tolerance +
            "),#10,'distance_accuracy_value','confusion accuracy')",
        "( GEOMETRIC_REPRESENTATION_CONTEXT(3) GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#13)) "
        "GLOBAL_UNIT_ASSIGNED_CONTEXT((#10,#11,#12)) REPRESENTATION_CONTEXT('Context #1','3D Context with UNIT and "
        "UNCERTAINTY') )",
        "( GEOMETRIC_REPRESENTATION_CONTEXT(2) PARAMETRIC_REPRESENTATION_CONTEXT() REPRESENTATION_CONTEXT('2D "
        "SPACE','') )",
        "AXIS2_PLACEMENT_3D('',#17,#18,#19)",
        "CARTESIAN_POINT(''," + world_origin + ")",
        "DIRECTION(''," + world_z + ")",
        "DIRECTION(''," + world_x + ")",
        "",
        "SHAPE_DEFINITION_REPRESENTATION(#8,#20)",
    };
    return w;
}

std::size_t Writer::reserve() {
    entities_.emplace_back();
    // The size after appending is the new number, so the first one handed out after `make` is 22.
    return entities_.size();
}

std::size_t Writer::push(std::string text) {
    entities_.push_back(std::move(text));
    return entities_.size();
}

void Writer::set(std::size_t number, std::string text) {
    // Zero is tested on its own because `number - 1` would wrap around to a huge index.
    if (number == 0 || number > entities_.size())
        throw InternalFault("STEP entity #" + std::to_string(number) + " was never handed out");
    entities_[number - 1] = std::move(text);
}

std::string Writer::finish() && {
    std::size_t size = kHeader.size() + kFooter.size();
    // A first pass checks every entry before any output is built and adds up the size, so the
    // string is allocated once.
    for (std::size_t n = 1; n <= entities_.size(); ++n) {
        if (entities_[n - 1].empty())
            throw InternalFault("STEP entity #" + std::to_string(n) + " was reserved and never set");
        // The 26 covers what surrounds a text: one byte for the hash, three for the equals sign
        // with its spaces, two for the line's end, and up to 20 digits, the longest a 64-bit
        // number can be.
        size += entities_[n - 1].size() + 26;
    }
    std::string out;
    out.reserve(size);
    out += kHeader;
    for (std::size_t n = 1; n <= entities_.size(); ++n) {
        out += '#';
        out += std::to_string(n);
        out += " = ";
        out += entities_[n - 1];
        out += ";\n";
    }
    out += kFooter;
    return out;
}

}  // namespace norve::io::step
