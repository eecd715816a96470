// platform/serial/write.h
#pragma once
#include "platform/serial/forms.h"

// Writing a value in JSON text and in binary, from its serial description.
namespace norve::platform {

// The chain of tests runs at compile time and the first match wins, so a type that fits several
// branches is written by the earliest. Containers, records and wrappers recurse until they reach a
// scalar.
template <class T>
void write_json(JsonWriter& w, const T& v) {
    using namespace serial_detail;
    if constexpr (std::same_as<T, double>) {
        w.number(v);
    } else if constexpr (std::same_as<T, bool>) {
        // bool also satisfies std::unsigned_integral, so it has to be tested first or it would be
        // written as an integer.
        w.boolean(v);
    } else if constexpr (std::unsigned_integral<T>) {
        w.integer(v);
    } else if constexpr (std::same_as<T, std::int64_t>) {
        w.signed_integer(v);
    } else if constexpr (std::same_as<T, std::string>) {
        w.string(v);
    } else if constexpr (std::same_as<T, Vec3>) {
        w.begin_array();
        w.number(v.x);
        w.number(v.y);
        w.number(v.z);
        w.end_array();
    } else if constexpr (std::same_as<T, Vec2>) {
        w.begin_array();
        w.number(v.x);
        w.number(v.y);
        w.end_array();
    } else if constexpr (IsVector<T>::value || IsStdArray<T>::value) {
        w.begin_array();
        for (const auto& e : v) write_json(w, e);
        w.end_array();
    } else if constexpr (IsOptional<T>::value) {
        if (v) write_json(w, *v);
        else w.null();
    } else if constexpr (IsPair<T>::value) {
        w.begin_array();
        write_json(w, v.first);
        write_json(w, v.second);
        w.end_array();
    } else if constexpr (IsBoxed<T>::value) {
        write_json(w, v.get());
    } else if constexpr (SerialRecord<T>) {
        w.begin_object();
        // The fold visits the fields in tuple order and writes each key just before its value,
        // read through the member pointer.
        std::apply([&](const auto&... f) { ((w.key(f.name), write_json(w, v.*(f.member))), ...); },
                   Serial<T>::fields);
        w.end_object();
    } else if constexpr (SerialValidated<T>) {
        write_json(w, Serial<T>::to_repr(v));
    } else if constexpr (SerialUnitEnum<T>) {
        // The enumerator's value indexes the name table, so enumerators must count up from 0 in
        // the order of the names.
        w.string(Serial<T>::variants[static_cast<std::size_t>(v)]);
    } else if constexpr (SerialVariant<T>) {
        w.begin_object();
        // The object has one key, the name of the alternative held: index 1 writes variants[1],
        // then the content. The names must follow the order of the alternatives.
        w.key(Serial<T>::variants[v.index()]);
        std::visit([&](const auto& content) { write_json(w, content); }, v);
        w.end_object();
    } else if constexpr (SerialCustom<T>) {
        Serial<T>::write_json(w, v);
    } else {
        // The condition depends on T, so it fails only when an unsupported type reaches this
        // branch.
        static_assert(sizeof(T) == 0, "no serial form for this type");
    }
}

// No field names or type tags are written, so a reader must already know T and take the parts in
// this same order.
template <class T>
void write_binary(BinaryWriter& w, const T& v) {
    using namespace serial_detail;
    if constexpr (std::same_as<T, double>) {
        w.f64(v);
    } else if constexpr (std::same_as<T, bool>) {
        w.boolean(v);
    } else if constexpr (std::unsigned_integral<T> && sizeof(T) == 1) {
        // An 8-bit value also fits the next branch, so this narrower test must stay ahead of it.
        w.byte(v);
    } else if constexpr (std::unsigned_integral<T>) {
        w.varint(v);
    } else if constexpr (std::same_as<T, std::int64_t>) {
        w.zigzag(v);
    } else if constexpr (std::same_as<T, std::string>) {
        w.string(v);
    } else if constexpr (std::same_as<T, Vec3>) {
        w.f64(v.x);
        w.f64(v.y);
        w.f64(v.z);
    } else if constexpr (std::same_as<T, Vec2>) {
        w.f64(v.x);
        w.f64(v.y);
    } else if constexpr (IsVector<T>::value) {
        // Nothing marks the end of the elements, so the count goes first; an empty vector is just
        // the count 0. A std::array writes no count because its length is part of T.
        w.varint(v.size());
        for (const auto& e : v) write_binary(w, e);
    } else if constexpr (IsStdArray<T>::value) {
        for (const auto& e : v) write_binary(w, e);
    } else if constexpr (IsOptional<T>::value) {
        w.marker(v.has_value());
        if (v) write_binary(w, *v);
    } else if constexpr (IsPair<T>::value) {
        write_binary(w, v.first);
        write_binary(w, v.second);
    } else if constexpr (IsBoxed<T>::value) {
        write_binary(w, v.get());
    } else if constexpr (SerialRecord<T>) {
        // Tuple order is the layout here: moving a field in Serial<T>::fields changes the bytes,
        // whereas in JSON it only moves a key.
        std::apply([&](const auto&... f) { (write_binary(w, v.*(f.member)), ...); }, Serial<T>::fields);
    } else if constexpr (SerialValidated<T>) {
        write_binary(w, Serial<T>::to_repr(v));
    } else if constexpr (SerialUnitEnum<T>) {
        // The number is stored, not the name, so renaming a variant keeps the bytes but
        // renumbering the enumerators changes them.
        w.varint(static_cast<std::uint32_t>(v));
    } else if constexpr (SerialVariant<T>) {
        // The index precedes the content so that a reader knows which type to decode next.
        w.varint(static_cast<std::uint32_t>(v.index()));
        std::visit([&](const auto& content) { write_binary(w, content); }, v);
    } else if constexpr (SerialCustom<T>) {
        Serial<T>::write_binary(w, v);
    } else {
        static_assert(sizeof(T) == 0, "no serial form for this type");
    }
}

}  // namespace norve::platform
