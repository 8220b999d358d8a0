// libsndfile's decoding, run in a child process that hands its frames to the caller through a
// socket. Some crafted WAVs (a short LIST chunk of 0xFF bytes, found by fuzzing) make libsndfile 1.2 loop
// for ever inside sf_open, taking no input; only a process of its own can be stopped there. A
// child that answers nothing for decoder_silence_ms is killed and the input refused, so no input
// can hang the converter or the desktop program.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "convert/sndfile_library.h"
#include "convert/status.h"

// Far more than any block of any format takes, on a machine busy with other work.
constexpr int decoder_silence_ms = 10000;

struct SndfileDecoder {
  pid_t pid = -1;
  int channel = -1;  // to the child how many frames to decode next; from it what it opened, each block
  bool shorts = false;
  bool unrecognised = false;  // after a failed open: libsndfile knows no format in it
  bool silent = false;        // after a failure: it answered nothing in time
};

// Opens `fd` (read from its current offset, which the child moves) in a new child. A failure
// names `path`; `info` is libsndfile's. Samples of up to 16 bits come as shorts, others as floats.
Status decoder_open(int fd, const std::string& path, SndfileDecoder& decoder, SF_INFO& info);
bool decoder_running(const SndfileDecoder& decoder);
// Up to `frames` frames of `info.channels` values into `values` (shorts or floats); fewer only at
// the end.
Status decoder_read(SndfileDecoder& decoder, const std::string& path, void* values, size_t frames, size_t channels,
                    size_t& got);
// Ends the child, whatever it is doing.
void decoder_close(SndfileDecoder& decoder);
