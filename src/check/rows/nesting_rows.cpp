// check/rows/nesting_rows.cpp: the full level's B block, rows B2 (the solid's total volume) and
// B1 (how its shells nest).
#include "check/rows/rows.h"

#include <utility>

namespace norve::check {

void nesting_rows(const BodyFaces& faces, Findings& out) {
    const topo::Body body = faces.body();
    auto b = faces.model().body(body.id);
    if (!b || (*b)->kind != topo::record::BodyKind::Solid) return;
    const auto& shells = (*b)->shells;
    if (shells.empty()) {
        out.violations.push_back(Violation::ShellNesting{body.id, {ShellNestingFault::NoShells{}}});
        return;
    }
    // Under the check's meter, the volumes and the nesting ask its poll (uncharged) shell by shell:
    // the nesting takes every two shells, and a fuse of thousands of operands has hundreds.
    std::expected<std::vector<ShellVolume>, topo::ShellId> volumes;
    if (out.meter == nullptr) {
        volumes = faces.shell_volumes(shells);
    } else {
        auto asked = faces.shell_volumes(shells, *out.meter);
        if (!asked) {
            out.stop = asked.error();
            return;
        }
        volumes = std::move(*asked);
    }
    if (!volumes) {
        // Neither the total nor the nesting can be judged: say so rather than pass the body.
        out.unchecked.push_back(Unchecked::Volume{body.id, volumes.error()});
        return;
    }

    // B2, before the B1 rows: a zero, negative, infinite or NaN total is a row.
    double total = 0.0;
    for (const ShellVolume& s : *volumes) total += s.volume;
    if (!volume_passes(total)) out.violations.push_back(Violation::NonPositiveVolume{body.id, total});

    // B1; the lumps are not needed here.
    Nesting nested;
    if (out.meter == nullptr) {
        nested = faces.nesting(*volumes);
    } else {
        auto asked = faces.nesting(*volumes, *out.meter);
        if (!asked) {
            out.stop = asked.error();
            return;
        }
        nested = std::move(*asked);
    }
    for (ShellNestingFault& fault : nested.faults)
        out.violations.push_back(Violation::ShellNesting{body.id, std::move(fault)});
    for (Unchecked& entry : nested.unchecked) out.unchecked.push_back(std::move(entry));
}

}  // namespace norve::check
