// Replacing a file so that it is never lost: the new contents go to a temporary file and take
// the old file's place whole, only once they are complete and flushed. Used by the program's
// record command and by the converter for every file they write.
//
// - A regular file is replaced by renaming a temporary file from its own folder over it; the
//   file keeps its permissions (and, where allowed, its owner).
// - A symlink is written through: its target is replaced, the link stays.
// - A file with other hard links, or one in a folder that cannot take the temporary file, is
//   copied into in place at commit, from a complete temporary file made in TMPDIR (or /tmp), so
//   that its links and its place stay; until the commit it is untouched. Should that copy fail
//   part-way, the temporary file is kept with the whole new contents.
// - A device or FIFO is never renamed over: it is refused, or written in place, as the caller
//   asks.
// - Temporary files are hidden and end in ".part", so one left by a crash is not taken for the
//   user's file.
#pragma once
#include <sys/types.h>

#include <climits>

enum class NonRegularTarget {
  refuse,          // a device, FIFO or directory is refused with EACCES (EISDIR for a directory)
  write_in_place,  // a device or FIFO is opened and written as it is; a directory is refused
};

struct FileReplacement {
  int fd;                      // where the new contents go; -1 when nothing is open
  int target_fd;               // the target, held open for a copy at commit; -1 otherwise
  bool in_place;               // writes go straight to a device or FIFO: commit only closes
  mode_t mode;                 // permissions the new file takes
  char target_path[PATH_MAX];  // the file replaced, symlinks followed
  char temp_path[PATH_MAX];    // the temporary file; empty when there is none
};

// Starts replacing `name`. Gives 0, or an errno value with nothing created or changed. Opening
// fails at once for a name that cannot be written (a read-only folder for a new file, a file
// without write permission, a directory, a path through a missing folder).
int replacement_begin(const char* name, NonRegularTarget non_regular, FileReplacement& replacement);

// Flushes and closes the new contents and puts them in the target's place. Gives 0, or an errno
// value with the target as it was and the temporary file removed (but for a failed copy, above).
int replacement_commit(FileReplacement& replacement);

// Closes and removes the temporary file; the target stays as it was. Harmless when nothing is
// open.
void replacement_abandon(FileReplacement& replacement);
