// check/classify/face_tree.h
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "math/boxes/aabb.h"
#include "platform/vec.h"
#include "topo/error.h"
#include "topo/handle.h"
#include "topo/model.h"

namespace norve::check {

// A bounding-box tree over the faces of a body. It answers which faces a ray may meet, in the
// order the ray enters their boxes, and which faces lie near a box, closest box first. Both
// queries look at boxes only: they give candidates, which callers test against the faces.
// A face without a box is a candidate of every query. The tree owns its lists and holds no
// reference to the model.
class FaceTree {
public:
    // A node's box is the union of the boxes of the items below it. A branch names its two
    // children (stored after it); a leaf names a run of 1 to 4 items.
    struct Node {
        math::Aabb box;
        bool leaf = false;
        std::uint32_t first = 0;  // a leaf's first item, or a branch's left child
        std::uint32_t second = 0; // a leaf's item count, or a branch's right child
    };
    struct Item {
        topo::FaceId face;
        math::Aabb box;
    };

    // The tree over the boxes of every face `body` reaches, the box of a face being the bounds of
    // its domain at the model's parametric tolerance (none when the domain cannot be built or has
    // no bounds); or the body's `NotFound`.
    static std::expected<FaceTree, topo::NotFound> of_body(const topo::Model& model, topo::Body body);
    // The tree over (face, box) pairs; never fails.
    static FaceTree of_boxes(std::span<const std::pair<topo::FaceId, std::optional<math::Aabb>>> pairs);

    // Where the ray origin + t·direction enters `box` within [t_min, t_max], as `entries` finds
    // it, or none when it misses.
    static std::optional<double> enters(const math::Aabb& box, platform::Vec3 origin, platform::Vec3 direction,
                                        double t_min, double t_max);
    // Whether entry (t, face) comes before (u, other) in the order of `entries`' hits.
    static bool entry_before(const std::pair<double, topo::FaceId>& a, const std::pair<double, topo::FaceId>& b);

    // The faces whose boxes the ray origin + t·direction crosses for some t in [t_min, t_max],
    // each with the parameter where the ray enters its box: the unboxed faces first (at t_min),
    // then the hits by entry parameter, ties by face id. `direction` is used as given.
    std::vector<std::pair<double, topo::FaceId>> entries(platform::Vec3 origin, platform::Vec3 direction,
                                                         double t_min, double t_max) const;
    // The faces of `entries`, in its order.
    std::vector<topo::FaceId> along(platform::Vec3 origin, platform::Vec3 direction, double t_min,
                                    double t_max) const;
    // The faces whose boxes lie within `limit` of `query`, each with its box distance: the
    // unboxed faces first (at 0), then the hits by distance, ties by face id. A negative or NaN
    // limit gives the unboxed faces only.
    std::vector<std::pair<double, topo::FaceId>> nearest(const math::Aabb& query, double limit) const;

    // The faces without a box, ascending.
    const std::vector<topo::FaceId>& unboxed() const { return unboxed_; }
    // The faces with a box, in tree order: every leaf covers a contiguous run.
    const std::vector<Item>& items() const { return items_; }
    // Node 0 is the root when there is any node; a parent precedes its children.
    const std::vector<Node>& nodes() const { return nodes_; }

private:
    std::uint32_t build(std::uint32_t lo, std::uint32_t hi);

    std::vector<topo::FaceId> unboxed_;
    std::vector<Item> items_;
    std::vector<Node> nodes_;
};

}  // namespace norve::check
