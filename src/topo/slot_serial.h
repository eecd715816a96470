// topo/slot_serial.h
#pragma once
#include "platform/serial.h"
#include "topo/model_serial.h"

// One stored slot: {"generation":g,"value":v}, a free slot's value null (or left out when read);
// binary: the generation, the presence byte, the value.
template <class T>
struct norve::platform::Serial<norve::topo::SlotRepr<T>> {
    using Form = RecordForm;
    static constexpr std::string_view expecting = "struct SlotRepr";
    static constexpr auto fields = std::tuple{field("generation", &norve::topo::SlotRepr<T>::generation),
                                              field("value", &norve::topo::SlotRepr<T>::value)};
};

