// Rate codes and the sample rates they stand for: code r paces one sample every 257 - r clocks of
// the 1,193,182 Hz timer, so 1 gives about 4,661 Hz, 132 about 9,545 Hz and 255 about 596,591 Hz.
#pragma once
#include <string>

constexpr int timer_clock_hz = 1193182;
constexpr int lowest_rate_code = 1;
constexpr int highest_rate_code = 255;
// A header whose rate byte is 0 plays at this code.
constexpr int default_rate_code = 132;

double nominal_rate_hz(int rate_code);
// The nominal rate rounded to a whole number of Hz, as audio files store it.
int nominal_rate_whole_hz(int rate_code);
// The code whose nominal rate lies nearest `rate_hz`.
int nearest_rate_code(double rate_hz);
// A decimal number from 1 to 255 and nothing else; false leaves `rate_code` alone.
bool parse_rate_code(const std::string& text, int& rate_code);
