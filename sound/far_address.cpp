/*
 * Converts between segment:offset pairs and linear addresses; advancing adds in linear form, so
 * its result always comes out normalised.
 */
#include "sound/far_address.h"

uint32_t linear_address(FarPointer address) { return uint32_t(address.segment) * 16 + address.offset; }

FarPointer normalize_address(uint32_t linear) { return {uint16_t(linear >> 4), uint16_t(linear & 15)}; }

FarPointer advance_address(FarPointer address, uint32_t length) {
  return normalize_address(linear_address(address) + length);
}
