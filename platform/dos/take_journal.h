// Keeps a take on disk while it is recorded, so that a kill, a crash or a power cut loses at most
// its last half second: the bytes the recorder has put in memory, header first, are copied into
// the take's temporary file at least every quarter of a second and synced, and the take is
// registered (files/take_register.h) for the next start to recover. The recorder's own writes
// at the end then find the same bytes in place.
//
// How far the recorder has come is read from the memory watch (Machine::newest_write_run): the
// take starts with the run of writes that begins with a sound header, and grows by every run
// that continues it. Nothing of the emulated PC changes. Does not journal a file that is
// replaced in place, and only one take at a time.
#pragma once
#include <cstdint>

struct FileReplacement;

// How each file made by create_file from now on is kept as it records: not at all, on disk by the
// journal (the desktop), or by the host itself, which follows it through take_journal_progress
// (the browser, whose files live in the page's memory).
enum class TakeKeeping { none, on_disk, by_host };
void take_journal_enable(TakeKeeping keeping);

// A take's file was made; `name` is the name as the program gave it.
void take_journal_begin(const FileReplacement& replacement, const char* name);

// Once per slice: follows the recorder's writes. Cheap: the copying and syncing run on a thread
// of their own, so a slow disk never holds up the recording.
void take_journal_slice();

// The program writes the take itself now: the copying stops, but the take stays registered.
// Harmless when no take is journaled.
void take_journal_stop();

// The take in progress as far as it is recorded: the file it is for (absolute, symlinks followed)
// and where its bytes lie in the emulated memory, header first. False while no take records.
bool take_journal_progress(const char*& target_path, uint32_t& start, uint32_t& length);

// The take could not be put in its place, but what its file holds is a valid shorter sound: it is
// kept beside its name as a recovered take is, and its entry goes. False when nothing was kept,
// the temporary file left as it was.
bool take_journal_keep();

// The take is written and in its place, or given up: the copying stops and its entry goes.
void take_journal_end();
