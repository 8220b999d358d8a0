// The modified Bessel function of the first kind, order 0, that shapes the Kaiser windows of the
// audio filters.
#pragma once

inline double bessel_i0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; term > 1e-12 * sum; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}
