// Body streams from outside: the first byte chooses binary (even) or JSON (odd), the rest is the
// stream. A read imports the body or is refused with a message, leaving the reading model exactly
// as it was; an imported body writes again, and that stream reads back.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/round_trip.h"
#include "io/body/stream.h"
#include "io/native/native.h"
#include "ops/construct/primitive_box.h"

namespace {

using norve::topo::Model;
namespace body = norve::io::body;

// A reading model with free slots between live ones (three boxes, the middle one discarded), so
// a read that fails after reusing them must give them back.
const Model& reading_model() {
    static const Model m = [] {
        Model out;
        norve::math::Meter meter;
        norve::topo::Body middle{};
        for (int i = 0; i < 3; ++i)
            if (auto made = norve::ops::primitive_box(out, {3.0 * i, 0, 0}, {3.0 * i + 1, 1, 1}, meter); made && i == 1)
                middle = made->body;
        (void)out.discard_unshared(middle);
        return out;
    }();
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using norve::fuzz::broken;
    if (size == 0 || size > (1u << 20)) return 0;
    const bool json = (data[0] & 1) != 0;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);
    const std::string_view text(reinterpret_cast<const char*>(stream.data()), stream.size());

    Model reading = reading_model().clone();
    const auto before = norve::io::native::to_bytes(reading);
    const auto lengths = reading.lengths();
    norve::math::Meter meter(5000);
    auto got = json ? body::from_json(reading, text, meter) : body::read(reading, stream, meter);
    if (!got) {
        if (got.error().message().empty()) broken("a refusal without a message");
        if (norve::io::native::to_bytes(reading) != before || !(reading.lengths() == lengths))
            broken("a refused read changed the model");
        return 0;
    }
    (void)got->foreign();
    (void)got->translated({});
    const auto again = body::write(reading, got->body, got->provenance);
    if (!again) broken("an imported body does not write");
    Model second;
    norve::math::Meter unlimited;
    if (!body::read(second, *again, unlimited)) broken("a written stream does not read back");
    return 0;
}
