// Replacing a file so that it is never lost: the new contents go to a temporary file and take
// the old file's place whole, only once they are complete and flushed. Used by the program's
// record command and by the converter for every file they write.
//
// - A regular file is replaced by renaming a temporary file from its own folder over it; the
//   file keeps its permissions, its extended attributes and access control list, and (where
//   allowed) its owner. A file with other hard links is replaced the same way: the name given
//   gets the new contents, its other names keep the old ones.
// - A symlink is written through: its target is replaced, the link stays. Another user's link in
//   a sticky folder open to all is refused (EACCES), as the kernel refuses to follow it there, and
//   so is a link whose text leads to another file than the one it opens (a /proc/self/fd link).
// - Where no rename can be made (a folder that takes no new file, or a sticky folder that lets
//   only a file's owner rename over it), a file that may be written is copied into at commit,
//   from a complete temporary file (beside it, or in TMPDIR or /tmp), and so keeps its links
//   and attributes. Room for the new contents is reserved first, so that a full disk leaves
//   the old file as it was. Should the copy fail part-way, or the name no longer lead to the
//   file, the temporary file is kept with the whole new contents, and named to the caller. A
//   kill during the copy leaves the file part new, part old, beside that temporary file.
// - A device or FIFO is never renamed over: it is refused, or written in place, as the caller
//   asks.
// - Temporary files are hidden and named ".sampler8-XXXXXX.part", so that one left by a kill is
//   not taken for the user's file; each is locked while its maker runs. An empty one that no
//   live run holds is removed by the next replacement in its folder, and by
//   replacement_sweep_leftovers; one that holds data is never removed, but named on stderr.
#pragma once
#include <sys/types.h>

#include <climits>

enum class NonRegularTarget {
  refuse,          // a device, FIFO or directory is refused with EACCES (EISDIR for a directory)
  write_in_place,  // a device or FIFO is opened and written as it is; a directory is refused
};

struct FileReplacement {
  int fd;                      // where the new contents go; -1 when nothing is open
  int target_fd;               // the file replaced, held open to the commit; -1 for a new name
  bool in_place;               // writes go straight to a device or FIFO: commit only closes
  bool copy_into;              // the folder takes no new file: commit copies into the target
  mode_t mode;                 // permissions the new file takes
  char target_path[PATH_MAX];  // the file replaced, symlinks followed
  char temp_path[PATH_MAX];    // the temporary file; after a failed commit, see there
};

// Starts replacing `name`. Gives 0, or an errno value with nothing created or changed. Opening
// fails at once for a name that cannot be written (a read-only folder for a new file, a file
// without write permission, a directory, a path through a missing folder).
int replacement_begin(const char* name, NonRegularTarget non_regular, FileReplacement& replacement);

// What a failed commit does with new contents that the target could not take.
enum class FailedCommit {
  remove_new,  // removed, where they can be made again (a conversion's source is still there)
  keep_new,    // kept in the temporary file, where they exist nowhere else (a take)
};

// Flushes and closes the new contents and puts them in the target's place. Gives 0, or an errno
// value with the target as it was and the temporary file removed as `on_failure` says; but when
// a copy failed part-way or found the name gone, `temp_path` still names the temporary file,
// which holds the whole new contents and is left for the user.
int replacement_commit(FileReplacement& replacement, FailedCommit on_failure = FailedCommit::remove_new);

// Closes and removes the temporary file; the target stays as it was. Harmless when nothing is
// open.
void replacement_abandon(FileReplacement& replacement);

// Sweeps the working folder and the temporary folder as a replacement sweeps its own: for a
// program's start.
void replacement_sweep_leftovers();
