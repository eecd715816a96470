// tests/io/native/native_hostile_test.cpp: models whose records name what does not exist, or name it
// twice, loaded from the native format and handed to every operation on a body. Each operation
// returns a value or an error value; none throws, crashes or reads out of bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "check/classify/domain/face_domain.h"
#include "geom/region/integral/face_integral.h"
#include "io/native/native.h"
#include "math/axis.h"
#include "math/isometry.h"
#include "math/reflection.h"
#include "mesh/tessellate.h"
#include "ops/construct/mirror.h"
#include "ops/construct/primitive_box.h"
#include "ops/construct/primitive_cylinder.h"
#include "ops/construct/transform.h"
#include "ops/edit/body_view.h"
#include "topo/walk.h"
#include "support/io/model_slots.h"

namespace norve::io::native {
namespace NORVE_TEST_NAMESPACE {

using topo::IdKind;
using topo::Model;
namespace record = topo::record;

using testing::Slots;
using testing::slots;

// The model the slots describe, written and read back through the native binary form.
Model loaded(Slots s) { return from_bytes(to_bytes(testing::pushed(std::move(s))).value()).value(); }

// A box and a cylinder, the source of every bent model.
Model sources() {
    // The box is built first, into an empty model, and the cases below depend on that order:
    // front() reaches the box's records, edge slots 0 to 11 are the box's, and the last surface
    // slot is one of the cylinder's.
    Model m;
    math::Meter meter;
    (void)ops::primitive_box(m, {0, 0, 0}, {1, 2, 3}, meter).value();
    (void)ops::primitive_cylinder(m, math::Axis::make({5, 0, 0}, {0, 0, 1}).value(), 1.0, 2.0, meter).value();
    return m;
}

// Runs every operation that takes a body on each live body of `m`. Failures are fine; each
// result is only looked at, so that a bad value in it would surface under the sanitizers.
void operate(const Model& source) {
    // Handles are collected from the arena's slots rather than by walking the topology, so bodies
    // and faces are found even when the references between them are broken. A free slot is visited
    // with a null record and skipped.
    std::vector<topo::Body> bodies;
    source.arena<IdKind::Body>().slots([&](std::uint32_t i, std::uint32_t g, const record::Body* b) {
        if (b) bodies.push_back({{i, g}, topo::Orientation::Forward});
    });
    // These are the faces of the whole model. Each body is therefore also handed faces that belong
    // to the other one.
    std::vector<topo::FaceId> all_faces;
    source.arena<IdKind::Face>().slots([&](std::uint32_t i, std::uint32_t g, const record::Face* f) {
        if (f) all_faces.push_back({i, g});
    });
    for (const topo::Body body : bodies) {
        // A fresh copy for each body, so that whatever the operations below add to the model for
        // one body is not seen by the next.
        Model m = source;
        (void)topo::walk(m, body);
        (void)topo::closure(m, body);
        (void)topo::faces(m, body);

        // The view is used only if it could be built; a refusal is an accepted outcome for a bent
        // model.
        if (auto view = ops::edit::BodyView::of(m, body)) {
            for (const auto& [edge, uses] : view->uses) {
                (void)view->convex(m, edge);
                (void)view->tangent_at(m, edge, 0.5, 1.0, 1e-7, 1e-9);
                for (const ops::edit::UseAt& use : uses) (void)view->outward(m, use.face, {0.25, 0.25});
                // The tolerance is asked for a pair of faces, so edges with one use or more than
                // two are passed over.
                if (uses.size() == 2) (void)ops::edit::faces_tolerance(m, uses[0].face, uses[1].face);
            }
        }
        for (const topo::FaceId f : all_faces) {
            if (auto domain = check::FaceDomain::of(m, f, 1e-6)) {
                (void)domain->side({0.25, 0.25});
                (void)domain->winds_around({0.25, 0.25});
                (void)domain->boundary_entity(m, {0, 0, 0});
            }
            const auto face = m.face(f);
            if (!face) continue;
            const auto surface = m.surface((*face)->surface);
            std::vector<std::vector<geom::region::Piece>> loops;
            // Declared outside the loop below because the integrals read the pieces after it has
            // ended; a holder made anew for each loop would be gone by then.
            check::KeptPcurves pcurves;  // what the pieces borrow
            bool usable = true;
            for (const record::Loop& loop : (*face)->loops) {
                const auto pieces = check::bounded_pieces(m, loop, pcurves);
                // There are two ways to have no pieces: the outer result can fail, or it can
                // succeed and hold nothing. Both must be ruled out before the double dereference
                // that follows.
                if (!pieces || !*pieces) {
                    usable = false;
                    break;
                }
                loops.push_back(**pieces);
            }
            // One loop without pieces rules out the whole face, since area and volume are taken
            // over its complete set of loops.
            if (surface && usable) {
                (void)geom::region::face_area(**surface, loops);
                (void)geom::region::face_volume(**surface, loops, {0, 0, 0});
            }
        }
        (void)check::discretise_faces(m, all_faces);
        {
            // The step budget bounds the tessellation of bent geometry; running out of it ends the
            // call with an error value, which is as acceptable here as a mesh.
            math::Meter meter(100000);
            (void)mesh::tessellate(m, body, 0.05, meter);
        }
        {
            math::Meter meter(100000);
            (void)mesh::tessellate_faces(m, body, all_faces, {0.05, true}, meter);
        }
        {
            math::Meter meter;
            (void)ops::transform(m, body, math::Isometry::from_translation({1, 2, 3}), meter);
        }
        {
            math::Meter meter;
            (void)ops::mirror(m, body, math::Reflection::make({0, 0, 0}, {1, 0, 0}).value(), meter);
        }
        {
            // Importing into an empty model has to follow the body's references to copy them,
            // including those that lead nowhere.
            Model target;
            (void)target.import(m, body);
        }
        {
            // A sound box added to the bent model: construction has to cope with the broken
            // records already stored there.
            math::Meter meter;
            (void)ops::primitive_box(m, {-1, -1, -1}, {0, 0, 0}, meter);
        }
    }
}

TEST(NativeHostile, DanglingAndRepeatedReferencesAreErrorValues) {
    const Model source = sources();
    // Index 999 lies past the end of each arena, as a box and a cylinder fill far fewer slots.
    const topo::VertexId nowhere_v{999, 0};
    const topo::EdgeId nowhere_e{999, 0};
    const topo::Curve2Id nowhere_p{999, 0};
    struct Case {
        const char* name;
        // Edits the slots in place, before they are written and read back, so the model under test
        // is a loaded one rather than one altered in memory.
        std::function<void(Slots&)> bend;
    };
    // Dereferences without a check: a model that was just built has a live record in its first
    // face slot. The same holds for the other uses of front() in the cases.
    auto first_face = [](Slots& s) -> record::Face& { return *s.faces.front().value; };
    auto first_coedge = [&](Slots& s) -> record::Coedge& { return first_face(s).loops.front().coedges.front(); };
    auto each_edge = [](Slots& s, auto f) {
        for (auto& slot : s.edges)
            if (slot.value) f(*slot.value);
    };
    // Most cases break one kind of reference, either at a single place or throughout the model,
    // because a lookup that fails once can take another path than one that fails everywhere. A
    // generation of 7 on a valid index tests that the generation is compared as well as the index.
    const Case cases[] = {
        {"face surface past the arena", [&](Slots& s) { first_face(s).surface = {999, 0}; }},
        {"face surface of another generation", [&](Slots& s) { first_face(s).surface.generation = 7; }},
        {"every face surface missing",
         [&](Slots& s) {
             for (auto& f : s.faces)
                 if (f.value) f.value->surface = {999, 0};
         }},
        {"coedge edge missing", [&](Slots& s) { first_coedge(s).edge = nowhere_e; }},
        {"coedge pcurve missing", [&](Slots& s) { first_coedge(s).pcurve = nowhere_p; }},
        {"every pcurve missing",
         [&](Slots& s) {
             for (auto& f : s.faces)
                 if (f.value)
                     for (auto& l : f.value->loops)
                         for (auto& c : l.coedges) c.pcurve = nowhere_p;
         }},
        {"edge vertices missing",
         [&](Slots& s) { each_edge(s, [&](record::Edge& e) { e.start = nowhere_v, e.end = nowhere_v; }); }},
        {"edge curves missing",
         [&](Slots& s) {
             each_edge(s, [&](record::Edge& e) {
                 // Only edges that already have a curve are redirected; the others keep their
                 // geometry as it is.
                 if (e.geometry.curve()) e.geometry.set_curve({999, 0});
             });
         }},
        // The box's edges only: on the cylinder's circles such a range costs minutes of sampling.
        {"box edge ranges huge",
         [&](Slots& s) {
             // A box has 12 edges, all live, so the slots are read without a check for free ones.
             for (std::size_t i = 0; i < 12; ++i)
                 s.edges[i].value->geometry.range() = math::Interval::make(-1e300, 1e300).value();
         }},
        {"edge ranges empty",
         [&](Slots& s) {
             each_edge(s, [&](record::Edge& e) {
                 // Start and end coincide, so the range has zero length and a division by its
                 // length would divide by zero.
                 e.geometry.range() = math::Interval::make(0.5, 0.5).value();
             });
         }},
        {"tolerances not numbers",
         [&](Slots& s) {
             // NaN makes every ordered comparison false, so a tolerance test written as "less
             // than" and one written as "not greater than" take different branches. Faces get -1
             // instead, an ordinary number that is out of range.
             const double nan = std::numeric_limits<double>::quiet_NaN();
             each_edge(s, [&](record::Edge& e) { e.tolerance = nan; });
             for (auto& f : s.faces)
                 if (f.value) f.value->tolerance = -1.0;
             for (auto& v : s.vertices)
                 if (v.value) v.value->tolerance = nan;
         }},
        {"vertex points not finite",
         [&](Slots& s) {
             // Infinity and NaN have no JSON number form, which the binary round trip in loaded()
             // avoids.
             for (auto& v : s.vertices)
                 if (v.value) v.value->point = {std::numeric_limits<double>::infinity(), 0, 0};
         }},
        {"shell face missing", [&](Slots& s) { s.shells.front().value->faces.front().id = {999, 0}; }},
        {"shell lists a face twice",
         [&](Slots& s) { s.shells.front().value->faces.push_back(s.shells.front().value->faces.front()); }},
        {"body lists its shell twice",
         [&](Slots& s) { s.bodies.front().value->shells.push_back(s.bodies.front().value->shells.front()); }},
        {"body shell missing", [&](Slots& s) { s.bodies.front().value->shells.front().id = {999, 0}; }},
        {"body free entities missing",
         [&](Slots& s) {
             // The body keeps its shells and also lists a free edge and a free vertex that do not
             // exist.
             s.bodies.front().value->free_edges.push_back({nowhere_e, topo::Orientation::Forward});
             s.bodies.front().value->free_vertices.push_back(nowhere_v);
         }},
        {"a wire body holding shells", [&](Slots& s) { s.bodies.front().value->kind = record::BodyKind::Wire; }},
        {"faces without loops and loops without coedges",
         [&](Slots& s) {
             // Two different kinds of emptiness: face 0 has no loop at all, while face 1 has a
             // loop with nothing in it.
             s.faces[0].value->loops.clear();
             s.faces[1].value->loops.front().coedges.clear();
         }},
        {"a loop naming one edge twice",
         [&](Slots& s) {
             auto& coedges = first_face(s).loops.front().coedges;
             // The copy repeats edge, pcurve and direction, so the loop no longer closes and its
             // face uses that edge twice.
             coedges.push_back(coedges.front());
         }},
        {"pcurves of the box on the cylinder",
         [&](Slots& s) {
             for (auto& f : s.faces)
                 if (f.value)
                     for (auto& l : f.value->loops)
                         for (auto& c : l.coedges) c.pcurve = {0, 0};
         }},
        {"box faces on the cylinder's surfaces",
         [&](Slots& s) {
             // The last slot was filled by the cylinder, which is built second; all faces, its own
             // as well, then lie on that one surface.
             const std::uint32_t last = static_cast<std::uint32_t>(s.surfaces.size() - 1);
             for (auto& f : s.faces)
                 if (f.value) f.value->surface = {last, 0};
         }},
        {"every curve, surface and pcurve slot free",
         [&](Slots& s) {
             // The slots are emptied but not removed, so indices stay within the arenas and
             // lookups meet a free slot instead of running past the end.
             for (auto& c : s.curves) c.value.reset();
             for (auto& c : s.surfaces) c.value.reset();
             for (auto& c : s.curve2s) c.value.reset();
         }},
        {"every vertex and edge slot free",
         [&](Slots& s) {
             // The same for topology: coedges still name edges, and nothing live answers to those
             // names.
             for (auto& v : s.vertices) v.value.reset();
             for (auto& e : s.edges) e.value.reset();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew from the untouched source, so the damage of one case does not carry over into
        // the next.
        Slots s = slots(source);
        c.bend(s);
        // The load stands outside the no-throw check, and its value() calls throw on an error.
        // Each case therefore also requires that the native format can write and read the bent
        // model.
        const Model m = loaded(std::move(s));
        EXPECT_NO_THROW(operate(m));
    }
}

}  // namespace
}  // namespace norve::io::native
