// topo/derived.h
#pragma once
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "topo/id.h"

namespace norve::topo {

// What reads work out from a model's records, kept beside them until the model is next written,
// so that a query asked again of a body nothing has changed (a ray fire, ray after ray) need not
// work the same boxes out every time. A value is kept under its type, a body and a number (what
// it was worked out at, such as a tolerance's bits); it is the same value a read would work out
// again, so keeping it changes no answer. Every write of the model forgets everything, before it
// writes (ids come back after a rollback, so nothing kept may outlive one), and a copy of a model
// starts with nothing kept. Readers on several threads at once may ask and keep; a writer has the
// model to itself, as it always must. At most `kLimit` values are kept: the next one past it
// forgets the others first, so a model read body after body keeps no more than that.
class Derived {
public:
    static constexpr std::size_t kLimit = 16;

    Derived() = default;
    Derived(const Derived&) noexcept {}
    Derived& operator=(const Derived&) noexcept {
        forget();
        return *this;
    }
    ~Derived() = default;

    // The value of type T kept for (body, bits), else the one `make()` gives (a
    // `std::expected<T, E>`), kept when it is one; its error is returned as it is and nothing is
    // kept. `make` runs outside the lock (it may ask for other values); should two threads make
    // one value at once, both get the first kept, which has the same bits.
    template <class T, class Make>
    auto kept(BodyId body, std::uint64_t bits, Make&& make) const
        -> std::expected<std::shared_ptr<const T>, typename std::invoke_result_t<Make>::error_type> {
        const Key key{std::type_index(typeid(T)), body, bits};
        {
            const std::lock_guard lock(mutex_);
            if (const auto found = values_.find(key); found != values_.end())
                return std::static_pointer_cast<const T>(found->second);
        }
        auto made = std::forward<Make>(make)();
        if (!made) return std::unexpected(std::move(made.error()));
        std::shared_ptr<const T> value = std::make_shared<const T>(std::move(*made));
        const std::lock_guard lock(mutex_);
        if (values_.size() >= kLimit && !values_.contains(key)) values_.clear();
        const auto [at, inserted] = values_.emplace(key, std::move(value));
        filled_.store(true, std::memory_order_relaxed);
        return std::static_pointer_cast<const T>(at->second);
    }

    // Forgets every kept value: the model calls it on each write, which no read runs beside.
    void forget() noexcept {
        if (!filled_.load(std::memory_order_relaxed)) return;
        const std::lock_guard lock(mutex_);
        values_.clear();
        filled_.store(false, std::memory_order_relaxed);
    }

    // How many values are kept (for tests).
    std::size_t size() const {
        const std::lock_guard lock(mutex_);
        return values_.size();
    }

private:
    struct Key {
        std::type_index type;
        BodyId body;
        std::uint64_t bits;
        friend bool operator==(const Key&, const Key&) = default;
        friend std::strong_ordering operator<=>(const Key& a, const Key& b) {
            if (a.type != b.type) return a.type < b.type ? std::strong_ordering::less : std::strong_ordering::greater;
            if (const auto c = a.body <=> b.body; c != 0) return c;
            return a.bits <=> b.bits;
        }
    };

    mutable std::mutex mutex_;
    mutable std::map<Key, std::shared_ptr<const void>> values_;
    mutable std::atomic<bool> filled_{false};
};

}  // namespace norve::topo
