// The register of takes in progress: one small file per take in the user's state folder
// ($XDG_STATE_HOME/sampler8, else ~/.local/state/sampler8), naming the take's temporary file and
// the file it is for, locked by its maker while the take runs. At the next start, a take whose
// maker has gone (a kill, a crash, a power cut) is kept as a sound file beside the name it was
// for, never over a file; an empty one is removed. Used by the program and by the converter.
#pragma once
#include <sys/types.h>

#include <climits>
#include <cstddef>
#include <ctime>

struct TakeEntry {
  char part_path[PATH_MAX];          // the take's temporary file, absolute
  char target_path[PATH_MAX];        // the file the take was to replace, absolute, symlinks followed
  char name[PATH_MAX];               // the name as the user gave it, for messages
  unsigned rate_code;                // 1..255, as the take's header holds it
  pid_t pid;                         // the maker, with its start in clock ticks after boot, which
  unsigned long long process_start;  // tells a reused process id from it
  dev_t part_device;                 // the temporary file itself, so that a take renamed over its name
  ino_t part_inode;                  // is told from one that is gone
  mode_t mode;                       // the permissions the take was to be given
};

// The entry as the register holds it: its fields as NUL-terminated text. Gives the bytes used, or
// 0 when they do not fit.
size_t take_entry_encode(const TakeEntry& entry, char* bytes, size_t capacity);
// False for anything but a whole entry with absolute paths, a rate code of 1..255 and a pid.
bool take_entry_decode(const char* bytes, size_t count, TakeEntry& entry);

// The name a recovered take is kept under, beside `base` (the name it was for, without its
// folder), for a take cut short at local time `when`: "keep (recovered 2026-12-24 10:41).snd",
// the stem cut short (at a character's boundary) to fit a file name's 255 bytes; `attempt` 2 and
// on, for a name already taken, add ", 2" and so on. False when no such name fits `capacity`.
bool recovered_take_name(const char* base, const std::tm& when, int attempt, char* name, size_t capacity);

// When process `pid` started, in clock ticks after boot; 0 when there is no such process.
unsigned long long process_start_time(pid_t pid);

// The maker of `entry` has ended: no process has its id with its start time.
bool take_maker_gone(const TakeEntry& entry);

// A take's registration, held by its maker: the entry's file, open and locked.
struct TakeRegistration {
  int fd;  // -1 when nothing is registered
  char path[PATH_MAX];
};

// Registers `entry` durably (the entry and its folder synced). Gives 0 or an errno value;
// `folder_used` gets the register's folder, for a message.
int take_register_add(const TakeEntry& entry, TakeRegistration& registration, char* folder_used);
// The take is written or given up by its maker: its entry goes.
void take_register_remove(TakeRegistration& registration);

// A take its maker could not put in its place (a full disk cut its writing short) is kept as a
// recovered one would be, with a line on stderr. False when it stays in its temporary file.
bool take_register_keep(const TakeEntry& entry);

struct TakeRecovery {
  int kept;                  // takes kept as sound files
  char last_kept[PATH_MAX];  // the last of them
};

// Every registered take whose maker has gone is kept as a sound file beside its name (or, where
// its folder is gone, beside the temporary file), with a line on stderr; its entry goes.
TakeRecovery take_register_recover();
