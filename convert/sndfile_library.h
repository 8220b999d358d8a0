// libsndfile, loaded the first time a conversion needs it. With the seven codec libraries it
// links, loading it took half a millisecond of every run, while the usual input, a plain PCM WAV,
// needs none of them.
#pragma once
#include <sndfile.h>

#include "convert/status.h"

struct Sndfile {
  decltype(&sf_open_fd) open_fd;
  decltype(&sf_close) close;
  decltype(&sf_error) error;
  decltype(&sf_error_number) error_number;
  decltype(&sf_strerror) strerror;
  decltype(&sf_readf_short) readf_short;
  decltype(&sf_readf_float) readf_float;
  decltype(&sf_write_short) write_short;
  decltype(&sf_version_string) version_string;
};

// The library's functions, loaded on the first call; a later call gives the same table, or
// the same failure.
Status load_sndfile(const Sndfile*& library);
