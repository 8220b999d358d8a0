// The window's title tells what the emulated screen does not: the file of the sound in memory,
// and while the sound driver runs whether it plays or records. It starts with "sampler8".
#pragma once
#include <string>

// Takes that an earlier run left cut short and this start kept, told after the file's name until
// the next recording begins.
void desktop_title_tell_recovered(int count, const char* last_kept);

// The sound file `cached` holds the conversion of the audio file `source`: while it is the file
// loaded, the title names the source ("speech.wav, converted").
void desktop_title_tell_converted(const char* cached, const char* source);

// A file given or dropped that could not be loaded, and why: told after the file's name until
// another file is loaded or converted, for whoever started the program from a menu and sees no
// standard error.
void desktop_title_tell_failed(const std::string& why);

// Once per slice, before the host takes the converter's writes.
void desktop_title_slice(bool sound_driver_running);
