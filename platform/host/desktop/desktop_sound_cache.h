// Where the desktop host puts an audio file it converted for the load: the user's cache folder
// ($XDG_CACHE_HOME/sampler8, or ~/.cache/sampler8), private to the user, under the source's base
// name made safe and a hash of its canonical path ("tone.wav-3f09c2a1b7d4.snd"). A later
// conversion of the same source replaces the file: a cached sound is never reused, so a source
// changed since always loads as it is now.
#pragma once
#include <string>

// The path that the conversion of `source` is written to, one that the load prompt holds as typed
// (desktop_file_argument_fit): the folder made if need be and checked to be the
// user's own, not a symlink, and mode 0700; a file of that name that is not a regular file (a
// symlink above all) removed, so that the write can follow nothing. False with `error` saying why.
bool desktop_sound_cache_path(const char* source, std::string& path, std::string& error);
