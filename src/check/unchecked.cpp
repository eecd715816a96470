// check/unchecked.cpp
#include "check/unchecked.h"

#include "platform/overload.h"

namespace norve::check {
namespace {

std::string pair_text(const std::pair<topo::FaceId, topo::FaceId>& faces,
                      const std::pair<geom::SurfaceKind, geom::SurfaceKind>& kinds) {
    return faces.first.text() + " (" + std::string(geom::text(kinds.first)) + ") against " + faces.second.text() +
           " (" + std::string(geom::text(kinds.second)) + ")";
}

}  // namespace

// Every alternative but FacesMeet falls under B1, Volume included, although an unknown volume
// leaves B2 open too. A new alternative would also get B1 here without a compile error.
std::string_view Unchecked::code() const { return std::holds_alternative<FacesMeet>(value_) ? "S5" : "B1"; }

// Only FacesMeet is reported on its shell; the others are reported on the body. The visitor has no
// catch-all, so a new alternative must be given a case before this compiles.
topo::EntityId Unchecked::entity() const {
    return std::visit(platform::Overload{
                          [](const FacesMeet& e) { return topo::EntityId(e.shell); },
                          [](const NoRay& e) { return topo::EntityId(e.body); },
                          [](const ShellsMeet& e) { return topo::EntityId(e.body); },
                          [](const Volume& e) { return topo::EntityId(e.body); },
                      },
                      value_);
}

// The question mark after the code marks an open question, as in "B1? " followed by the entity and
// the reason.
std::string Unchecked::text() const {
    std::string out = std::string(code()) + "? " + entity().text() + ": ";
    std::visit(platform::Overload{
                   [&](const FacesMeet& e) { out += pair_text(e.faces, e.kinds) + " is not decided"; },
                   [&](const NoRay& e) { out += "no ray from " + e.shell.text() + " could be classified"; },
                   [&](const ShellsMeet& e) { out += pair_text(e.faces, e.kinds) + ", of two shells, is not decided"; },
                   [&](const Volume& e) { out += "the volume " + e.shell.text() + " encloses cannot be integrated"; },
               },
               value_);
    return out;
}

// Orders by entity, then by code, then by the variant itself, which compares the alternative's
// index before its contents. Entries of different kinds on one body therefore still have a fixed
// order.
std::strong_ordering operator<=>(const Unchecked& a, const Unchecked& b) {
    if (auto c = a.entity() <=> b.entity(); c != 0) return c;
    if (auto c = a.code().compare(b.code()) <=> 0; c != 0) return c;
    return a.value_ <=> b.value_;
}

}  // namespace norve::check
