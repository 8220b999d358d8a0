// The four ports the sampling card can be set to: device selectors 0..3 of the recorder and the
// player name them.
#pragma once
#include <cstdint>

constexpr uint16_t card_port_count = 4;
constexpr uint16_t card_ports[card_port_count] = {0x22F, 0x24F, 0x28F, 0x2CF};
