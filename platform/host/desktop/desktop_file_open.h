// A file named on the command line or dropped on the window, loaded by the program's own load
// command (platform/host/desktop/desktop_file_argument.h). A sound file, or any file that is not
// audio by its contents, is typed at the load prompt as it is. An audio file (WAV, FLAC, Ogg, MP3,
// AIFF, Sun/NeXT, ...) is first converted as the converter's to-sound converts it, into the
// user's cache folder, and that sound file is typed instead; the title names the source, and
// stderr tells in one line what was done.
#pragma once

// `name` as the converter's code takes a file of that name: "./-" for "-", which it would take
// for standard input.
const char* desktop_file_path(const char* name);

// Starts loading `path`; says on stderr why, if it cannot.
void desktop_file_open(const char* path);

// A file dropped on the window: taken only while the program waits for a command, with no key
// waiting and no name being typed; the first of the files a drop brings.
void desktop_file_open_drop_begins();
void desktop_file_open_dropped(const char* path);
