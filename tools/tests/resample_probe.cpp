// The converter's resampler alone, without dither: 32-bit float mono samples from standard input
// at one rate to standard output at another, so that sox can judge what resampling alone does.
// Usage: resample_probe INPUT_HZ OUTPUT_HZ
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "convert/resample.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: resample_probe INPUT_HZ OUTPUT_HZ\n", stderr);
    return 2;
  }
  Resampler resampler;
  Status status = resampler_begin(std::atof(argv[1]), std::atof(argv[2]), resampler);
  std::vector<float> in(8192);
  std::vector<float> out(in.size() * 300);
  while (status.ok) {
    size_t got = std::fread(in.data(), sizeof(float), in.size(), stdin);
    size_t taken = 0;
    size_t produced = 0;
    status = resample_block(resampler, got > 0 ? in.data() : nullptr, got, out.data(), out.size(), taken, produced);
    std::fwrite(out.data(), sizeof(float), produced, stdout);
    if (got == 0) break;
  }
  resampler_end(resampler);
  if (!status.ok) std::fprintf(stderr, "resample_probe: %s\n", status.message.c_str());
  return status.ok ? 0 : 1;
}
