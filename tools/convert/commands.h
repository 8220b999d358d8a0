// The converter's three commands. `rate_code` is 0 when the command line gave none; a path "-"
// is standard input or output; a summary of a conversion, and its warnings, go to standard
// error unless `quiet`.
#pragma once
#include <string>

#include "convert/status.h"

// Any audio file to a sound file: mono, at the rate code's rate (given, or the one nearest the
// source's), 8 bits, cut to what a recording holds.
Status to_sound_command(const std::string& in_path, const std::string& out_path, int rate_code, bool quiet);
// A sound file, or raw samples with a rate code, to WAV or FLAC at the nominal rate. An audio
// file given without a rate code is refused, pointing to to-sound.
Status to_audio_command(const std::string& in_path, const std::string& out_path, int rate_code, bool quiet);
// Header, rate code, nominal rate, samples and duration, on standard output. A file is read only
// as far as it takes to tell, but an audio file (by its contents) to its end, for its peak.
Status info_command(const std::string& path, int rate_code);
