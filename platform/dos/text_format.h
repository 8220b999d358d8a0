// The C library's text conversions as the system uses them: a decimal reader and a
// formatter that knows only the conversions the system's templates hold.
#pragma once
#include <cstdint>
#include <initializer_list>

// Skips blanks and tabs, takes one optional sign and the decimal digits after it, sums them in
// 32 bits and gives the low 16 bits; 0 when there are no digits.
uint16_t parse_int(const char* text);

// Whether the number parse_int reads from `text`, taken as typed rather than as 16 bits, lies
// from 0 to `highest`: "65536" and "-65535" do not, though their 16-bit values would.
bool parse_int_within(const char* text, uint16_t highest);

// One value for a conversion of format_text: an unsigned 32-bit number (%7lu), a signed 16-bit
// number (%d, %3d) or a text (%s).
struct FormatValue {
  enum Kind { unsigned32, signed16, text } kind;
  uint32_t number;
  const char* string;
  FormatValue(uint32_t value) : kind(unsigned32), number(value), string(nullptr) {}
  FormatValue(int16_t value) : kind(signed16), number(uint32_t(int32_t(value))), string(nullptr) {}
  FormatValue(const char* value) : kind(text), number(0), string(value) {}
};

// Writes `template_text` with its conversions %7lu, %d, %3d and %s filled from `values` in
// order, and %% as a percent sign; anything else stands as written. A conversion whose value is
// missing or of another kind writes nothing. The text is cut to capacity - 1 characters and
// always ends in a NUL when capacity is at least 1. Templates are the program's own, never typed.
void format_text(char* buffer, uint16_t capacity, const char* template_text, std::initializer_list<FormatValue> values);
