// Keeps a take on disk while it is recorded, so that a kill, a crash or a power cut loses at most
// its last half second: the bytes the recorder has put in memory, header first, are copied into
// the take's temporary file at least every quarter of a second and synced, and the take is
// registered (platform/take_register.h) for the next start to recover. The recorder's own writes
// at the end then find the same bytes in place.
//
// How far the recorder has come is read from the memory watch (Machine::newest_write_run): the
// take starts with the run of writes that begins with a sound header, and grows by every run
// that continues it. Nothing of the emulated PC changes. Does not journal a file that is
// replaced in place, and only one take at a time.
#pragma once

struct FileReplacement;

// From now on, each file made by create_file is journaled as a take, or no longer: the desktop
// asks for it, other hosts keep their takes their own way.
void take_journal_enable(bool enabled);

// A take's file was made; `name` is the name as the program gave it.
void take_journal_begin(const FileReplacement& replacement, const char* name);

// Once per slice: follows the recorder's writes. Cheap: the copying and syncing run on a thread
// of their own, so a slow disk never holds up the recording.
void take_journal_slice();

// The program writes the take itself now: the copying stops, but the take stays registered.
// Harmless when no take is journaled.
void take_journal_stop();

// The take could not be put in its place, but what its file holds is a valid shorter sound: it is
// kept beside its name as a recovered take is, and its entry goes. False when nothing was kept,
// the temporary file left as it was.
bool take_journal_keep();

// The take is written and in its place, or given up: the copying stops and its entry goes.
void take_journal_end();
