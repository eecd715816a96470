// io/step/read/part21_error.cpp
#include "io/step/read/part21_error.h"

#include "platform/overload.h"

namespace norve::io::step::part21 {

// Puts the refusal of a Part 21 text into words: the kind gives the bare reason, and the error
// sets the place in front of it.
std::string Part21ErrorKind::message() const {
    return std::visit(
        platform::Overload{
            [](const Syntax& e) { return e.message; },
            [](const StringNotClosed&) { return std::string("a string is not closed"); },
            [](const CommentNotClosed&) { return std::string("a comment is not closed"); },
            [](const UnexpectedEnd&) { return std::string("the file ends before END-ISO-10303-21"); },
            [](const DefinedTwice& e) { return "#" + std::to_string(e.instance) + " is defined twice"; },
            [](const HeaderMissing& e) { return "the header has no " + std::string(e.entity); },
            [](const NotRead& e) { return std::string(e.what) + " is not read"; },
        },
        value_);
}

std::string Part21Error::message() const {
    std::string out = "line " + std::to_string(line) + ", column " + std::to_string(column);
    if (instance) out += ", in #" + std::to_string(*instance);
    out += ": ";
    out += kind.message();
    return out;
}

}  // namespace norve::io::step::part21
