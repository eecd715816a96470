// topo/kept.h
#pragma once
#include <expected>
#include <map>

#include "topo/error.h"

namespace norve::topo {

// Geometry values read from a model once per id and kept at fixed addresses, for code that
// borrows them by pointer (region pieces, arrangements): a model hands out copies (`Held`), so
// something must own the value a pointer names. One id gives one address for the keeper's
// life, the keeper moved into a new or empty keeper included (move-assigning over a keeper
// that holds values drops those), so pointers compared for identity still tell ids apart. Not
// copyable: a copy would leave the borrowers pointing into the original.
template <class T, class IdT>
class Kept {
public:
    Kept() = default;
    Kept(Kept&&) = default;
    Kept& operator=(Kept&&) = default;
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;

    // The value of `id`, read from the model the first time; `NotFound` when it does not resolve.
    template <class Model>
    std::expected<const T*, NotFound> get(const Model& model, IdT id) {
        auto at = kept_.find(id);
        if (at == kept_.end()) {
            auto value = model.read(id);
            if (!value) return std::unexpected(value.error());
            at = kept_.emplace(id, *std::move(*value)).first;
        }
        return &at->second;
    }
    // The value kept for `id`: `value` when none is kept yet, else the one kept before.
    const T* keep(IdT id, T&& value) { return &kept_.try_emplace(id, std::move(value)).first->second; }
    // The value kept for `id`, or null when it was never read.
    const T* find(IdT id) const {
        const auto at = kept_.find(id);
        return at == kept_.end() ? nullptr : &at->second;
    }

private:
    std::map<IdT, T> kept_;
};

}  // namespace norve::topo
