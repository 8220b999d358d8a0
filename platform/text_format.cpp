/*
 * Reads decimal integers from text and expands printf-like templates into a fixed-size buffer.
 * format_text walks the template once, taking the next listed value for each %7lu, %3d, %d or %s.
 * Output goes through TextOut, which drops what does not fit, and is terminated at the end.
 */
#include "platform/text_format.h"

#include <cstdio>
#include <cstring>

uint16_t parse_int(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  uint32_t sum = 0;
  for (; *text >= '0' && *text <= '9'; ++text) sum = sum * 10 + uint32_t(*text - '0');
  // Unsigned wraparound keeps the low 16 bits exact: "-1" gives 65535 and "70000" gives 4464.
  if (negative) sum = 0u - sum;
  return uint16_t(sum);
}

namespace {

struct TextOut {
  char* buffer;
  uint16_t capacity;
  uint16_t length;
  void put(const char* text, size_t count) {
    // One byte stays free for the terminator, so capacity 5 holds 4 characters.
    for (size_t i = 0; i < count && length + 1 < capacity; ++i) buffer[length++] = text[i];
  }
};

}  // namespace

void format_text(char* buffer, uint16_t capacity, const char* template_text,
                 std::initializer_list<FormatValue> values) {
  if (capacity == 0) return;
  TextOut out{buffer, capacity, 0};
  const FormatValue* next = values.begin();
  auto take = [&](FormatValue::Kind kind) -> const FormatValue* {
    if (next == values.end()) return nullptr;
    // A value of the wrong kind is used up but prints nothing, so later placeholders keep their
    // own values.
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
      // Unknown sequences such as %x are copied unchanged and take no value.
      out.put(at++, 1);
    }
  }
  buffer[out.length] = '\0';
}
