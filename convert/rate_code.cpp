/*
 * Converts between rate codes and sample rates. The way back is a search that tries the forward
 * formula on each code.
 */
#include "convert/rate_code.h"

#include <cmath>

double nominal_rate_hz(int rate_code) { return double(timer_clock_hz) / double(257 - rate_code); }

int nominal_rate_whole_hz(int rate_code) {
  int period_clocks = 257 - rate_code;
  // Adding half the divisor rounds to the nearest: for code 132, (1193182 + 62) / 125 = 9545.
  return (timer_clock_hz + period_clocks / 2) / period_clocks;
}

int nearest_rate_code(double rate_hz) {
  int best = lowest_rate_code;
  for (int code = lowest_rate_code + 1; code <= highest_rate_code; ++code) {
    if (std::fabs(nominal_rate_hz(code) - rate_hz) < std::fabs(nominal_rate_hz(best) - rate_hz)) best = code;
  }
  return best;
}

bool parse_rate_code(const std::string& text, int& rate_code) {
  // Three digits at most keep `value` within 999, so it cannot overflow; "007" gives 7.
  if (text.empty() || text.size() > 3) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < lowest_rate_code || value > highest_rate_code) return false;
  rate_code = value;
  return true;
}
