// Where the samples of a plain PCM WAV lie, told from its first bytes. The converter reads such
// a file itself; every other file, and every WAV it is not sure of, it leaves to libsndfile.
#pragma once
#include <cstddef>
#include <cstdint>

// The first bytes looked at: a plain WAV's chunks before its samples fit many times over.
constexpr size_t wav_layout_bytes = 4096;

struct WavLayout {
  int channels = 0;
  int rate_hz = 0;
  int bytes_per_sample = 0;  // 1 (unsigned) or 2 (signed, little-endian)
  int64_t data_offset = 0;   // from the file's start
  int64_t frames = 0;
};

// `start` holds the first `length` bytes of a file of `file_size` bytes. False unless the file
// is RIFF/WAVE with a PCM format chunk of 8 or 16 bits, then its data chunk, and before the data
// only chunks that libsndfile passes over by their even sizes ("fact", an INFO "LIST", "JUNK"):
// what this reader takes, libsndfile reads alike from a pipe.
bool read_wav_layout(const uint8_t* start, size_t length, int64_t file_size, WavLayout& layout);
