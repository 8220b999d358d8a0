// Spectra for the sound tests: a Blackman-Harris windowed FFT (side lobes 92 dB down) and the
// level of any frequency relative to the strongest one.
#pragma once
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

// Magnitudes of bins 0 .. n/2 of the windowed signal; n is the largest power of two that fits.
inline std::vector<double> magnitude_spectrum(const std::vector<double>& signal) {
  size_t n = 1;
  while (n * 2 <= signal.size()) n *= 2;
  std::vector<std::complex<double>> bins(n);
  const double pi = 3.14159265358979323846;
  for (size_t i = 0; i < n; ++i) {
    double x = 2.0 * pi * double(i) / double(n);
    double window = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
    size_t reversed = 0;
    for (size_t bit = 1, r = n >> 1; bit < n; bit <<= 1, r >>= 1) {
      if (i & bit) reversed |= r;
    }
    bins[reversed] = signal[i] * window;
  }
  for (size_t length = 2; length <= n; length *= 2) {
    std::complex<double> turn = std::polar(1.0, -2.0 * pi / double(length));
    for (size_t start = 0; start < n; start += length) {
      std::complex<double> w = 1.0;
      for (size_t k = 0; k < length / 2; ++k, w *= turn) {
        std::complex<double> a = bins[start + k], b = w * bins[start + k + length / 2];
        bins[start + k] = a + b;
        bins[start + k + length / 2] = a - b;
      }
    }
  }
  std::vector<double> magnitudes(n / 2 + 1);
  for (size_t k = 0; k <= n / 2; ++k) magnitudes[k] = std::abs(bins[k]);
  return magnitudes;
}

struct Spectrum {
  std::vector<double> magnitudes;
  double bin_hz;

  Spectrum(const std::vector<double>& signal, double rate_hz) : magnitudes(magnitude_spectrum(signal)) {
    bin_hz = rate_hz / double(2 * (magnitudes.size() - 1));
  }

  size_t bin_of(double hz) const { return size_t(std::lround(hz / bin_hz)); }

  // The strongest bin within `width_bins` of `hz`.
  double peak_near(double hz, size_t width_bins = 6) const {
    size_t centre = bin_of(hz), from = centre > width_bins ? centre - width_bins : 0;
    double peak = 0.0;
    for (size_t k = from; k <= centre + width_bins && k < magnitudes.size(); ++k) peak = std::max(peak, magnitudes[k]);
    return peak;
  }

  // The frequency of the strongest bin at or above `from_hz`.
  double strongest_hz(double from_hz = 0.0) const {
    size_t best = bin_of(from_hz);
    for (size_t k = best; k < magnitudes.size(); ++k) {
      if (magnitudes[k] > magnitudes[best]) best = k;
    }
    return double(best) * bin_hz;
  }
};

inline double decibels(double ratio) { return 20.0 * std::log10(ratio); }
