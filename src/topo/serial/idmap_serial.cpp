/*
 * Words the refusal of an id list that does not rise strictly.
 */
#include "topo/serial/idmap_serial.h"

namespace norve::topo::pairs {

std::string out_of_order(std::string_view key_text) { return "keys out of order at " + std::string(key_text); }

}  // namespace norve::topo::pairs

NORVE_SERIAL_INSTANTIATE(norve::topo::IdMap);
