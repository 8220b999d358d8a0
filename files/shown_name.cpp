#include "files/shown_name.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr uint32_t last_code_point = 0x10FFFF;
constexpr uint32_t first_surrogate = 0xD800;
constexpr uint32_t last_surrogate = 0xDFFF;
constexpr uint32_t first_c1_control = 0x80;
constexpr uint32_t last_c1_control = 0x9F;

// The length of the valid UTF-8 character of a printable code point at `at`, or 0 for a
// control character, a byte that is not valid UTF-8 there, or one of ASCII's own.
size_t printable_character_bytes(std::string_view name, size_t at) {
  const uint8_t lead = uint8_t(name[at]);
  size_t length = 0;
  uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (at + length > name.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    const uint8_t next = uint8_t(name[at + i]);
    if ((next & 0xC0u) != 0x80u) return 0;
    code = code << 6 | (next & 0x3Fu);
  }
  // Shortest form only: an overlong one could hide a control byte.
  const uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < shortest[length] || code > last_code_point) return 0;
  if (code >= first_surrogate && code <= last_surrogate) return 0;
  if (code >= first_c1_control && code <= last_c1_control) return 0;
  return length;
}

void append_escape(std::string& shown, uint8_t byte) {
  switch (byte) {
    case '\n':
      shown += "\\n";
      return;
    case '\t':
      shown += "\\t";
      return;
    case '\r':
      shown += "\\r";
      return;
    case '\\':
      shown += "\\\\";
      return;
    default:
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", unsigned(byte));
      shown += octal;
  }
}

}  // namespace

std::string shown_name(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (size_t at = 0; at < name.size();) {
    const uint8_t byte = uint8_t(name[at]);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      shown += char(byte);
      ++at;
    } else if (const size_t length = byte >= 0x80 ? printable_character_bytes(name, at) : 0; length > 0) {
      shown.append(name.substr(at, length));
      at += length;
    } else {
      append_escape(shown, byte);
      ++at;
    }
  }
  return shown;
}
