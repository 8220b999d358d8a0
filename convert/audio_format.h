// How the converter names an audio file's format to the user: its container and the kind of
// its samples, as libsndfile's format codes tell them.
#pragma once
#include <string>

// "WAV, 16-bit", "Sun/NeXT audio (.snd, .au), 8-bit u-law", ...; a code it has no name for is
// given in hex.
std::string audio_format_name(int sndfile_format);
// The file's container is Sun/NeXT audio, whose extension .snd sound files share.
bool is_sun_audio(int sndfile_format);
// A peak's magnitude (1 is full scale) in dBFS, "+6.0 dBFS"; silence is "-inf dBFS".
std::string level_dbfs(double peak);
