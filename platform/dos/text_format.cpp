/*
 * Reads decimal numbers and fills printf-like templates into bounded buffers. Both parsing
 * functions share read_decimal, which keeps a wrapping sum for the value and a capped magnitude
 * for the range check, so the check sees an overflow that the value has lost. Formatting walks the
 * template once and takes the typed values in order.
 */
#include "platform/dos/text_format.h"

#include <cstdio>
#include <cstring>

namespace {

// The number at the start of `text` as parse_int reads it: its sign, and its digits summed both
// in 32 bits, as the C library does, and whole, held at a bound no text of the program reaches.
struct Decimal {
  bool negative;
  uint32_t sum_32bit;
  uint64_t magnitude;
};

constexpr uint64_t magnitude_bound = uint64_t(1) << 40;

Decimal read_decimal(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  Decimal number{};
  if (*text == '+' || *text == '-') number.negative = *text++ == '-';
  for (; *text >= '0' && *text <= '9'; ++text) {
    uint32_t digit = uint32_t(*text - '0');
    number.sum_32bit = number.sum_32bit * 10 + digit;
    // Tested before multiplying, so the magnitude stays below ten times the bound and cannot
    // overflow 64 bits, however many digits follow.
    if (number.magnitude < magnitude_bound) number.magnitude = number.magnitude * 10 + digit;
  }
  return number;
}

struct TextOut {
  char* buffer;
  uint16_t capacity;
  uint16_t length;
  void put(const char* text, size_t count) {
    // Keeps one byte free for the terminator; text beyond that is cut.
    for (size_t i = 0; i < count && length + 1 < capacity; ++i) buffer[length++] = text[i];
  }
};

}  // namespace

uint16_t parse_int(const char* text) {
  Decimal number = read_decimal(text);
  // Keeps the low 16 bits: "-1" gives 0xFFFF and "70000" gives 4464.
  return uint16_t(number.negative ? 0u - number.sum_32bit : number.sum_32bit);
}

bool parse_int_within(const char* text, uint16_t highest) {
  Decimal number = read_decimal(text);
  // Text without digits counts as zero and passes, as does "-0"; "70000" fails even when `highest`
  // is 65535.
  return number.magnitude == 0 || (!number.negative && number.magnitude <= highest);
}

void format_text(char* buffer, uint16_t capacity, const char* template_text,
                 std::initializer_list<FormatValue> values) {
  if (capacity == 0) return;
  TextOut out{buffer, capacity, 0};
  const FormatValue* next = values.begin();
  auto take = [&](FormatValue::Kind kind) -> const FormatValue* {
    if (next == values.end()) return nullptr;
    // A value of the wrong kind is still used up and prints nothing, so later values stay matched
    // to their places.
    const FormatValue* value = next++;
    return value->kind == kind ? value : nullptr;
  };
  char digits[16];
  for (const char* at = template_text; *at;) {
    if (std::strncmp(at, "%7lu", 4) == 0) {
      if (const FormatValue* v = take(FormatValue::unsigned32)) {
        out.put(digits, size_t(std::snprintf(digits, sizeof digits, "%7lu", (unsigned long)v->number)));
      }
      at += 4;
    } else if (std::strncmp(at, "%3d", 3) == 0 || std::strncmp(at, "%d", 2) == 0) {
      bool padded = at[1] == '3';
      if (const FormatValue* v = take(FormatValue::signed16)) {
        int value = int(int32_t(v->number));
        out.put(digits, size_t(std::snprintf(digits, sizeof digits, padded ? "%3d" : "%d", value)));
      }
      at += padded ? 3 : 2;
    } else if (std::strncmp(at, "%s", 2) == 0) {
      if (const FormatValue* v = take(FormatValue::text)) out.put(v->string, std::strlen(v->string));
      at += 2;
    } else if (std::strncmp(at, "%%", 2) == 0) {
      out.put("%", 1);
      at += 2;
    } else {
      out.put(at++, 1);
    }
  }
  buffer[out.length] = '\0';
}
