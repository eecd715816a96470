#include "geom/trace/torus/tracer.h"

namespace norve::geom::trace::torus {

using platform::Vec3;

std::optional<Tracer> Tracer::make(const Surface& torus, const Surface& other, const math::Tolerance& tolerance) {
    const Torus* walked = std::get_if<Torus>(&torus);
    const auto form = Implicit::of(other);
    if (!walked || !form) return std::nullopt;
    const math::Frame& local = form->frame();
    const Vec3 o = local.to_local(walked->frame.origin());
    PatchedSection section = PatchedSection::make(*form, walked->major_radius, walked->minor_radius, o,
                                                  local.vec_to_local(walked->frame.x()),
                                                  local.vec_to_local(walked->frame.y()),
                                                  local.vec_to_local(walked->frame.z()));
    section.bounded(o.norm(), walked->major_radius, walked->minor_radius, tolerance.linear);
    return Tracer{Walker{std::nullopt, torus, other, {}, {}}, std::move(section), {}, {}, tolerance};
}

}  // namespace norve::geom::trace::torus
