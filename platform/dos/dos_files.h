// DOS file handles over the host's files: create, open read-only, read, write, close. Bytes move
// between a host file and the emulated memory at a far address. Models regular files only;
// devices, pipes and directories are refused as DOS would. A created file replaces the old one of
// its name only when it is closed with every write whole: until then, and for good if a write
// fell short or the program ends first, the old file stays as it was. What a full disk or the
// file-size limit let be written is kept: under a name that had no file, as that file; beside an
// old file, as a recovered take, when the take was journaled (platform/dos/take_journal.h).
#pragma once
#include <cstdint>

#include "platform/pc/memory.h"

constexpr uint16_t dos_error_file_not_found = 2;
constexpr uint16_t dos_error_path_not_found = 3;
constexpr uint16_t dos_error_too_many_open_files = 4;
constexpr uint16_t dos_error_access_denied = 5;
constexpr uint16_t dos_error_invalid_handle = 6;

// Each gives 0, or a DOS error code and leaves its out-values unchanged. A full disk or the
// file-size limit makes a write short, not failed; close_file fails for a file it could not put
// in the old one's place.
uint16_t create_file(const char* name, uint16_t attributes, uint16_t& handle);
uint16_t open_file(const char* name, uint16_t access, uint16_t& handle);
uint16_t read_file(uint16_t handle, FarPointer buffer, uint16_t count, uint16_t& bytes_read);
uint16_t write_file(uint16_t handle, FarPointer buffer, uint16_t count, uint16_t& bytes_written);
uint16_t close_file(uint16_t handle);

// Faults a test can make the file layer show, counted over read_file and write_file calls
// from 1; 0 means never.
struct DosFileFaults {
  int failing_read_call;                   // that read fails with access denied, storing nothing
  int failing_write_call;                  // that write fails with access denied
  int full_disk_from_write_call;           // from that write on, writes store 0 bytes without error
  uint32_t disk_free_bytes;                // when nonzero, writes store at most this much in all
  void (*before_first_write)() = nullptr;  // a test's change to the disk under the open file
};
void dos_files_set_faults(const DosFileFaults& faults);

// Closes every handle, leaving every file being replaced as it was, clears the faults and forgets
// the last name.
void dos_files_reset();

// The name of the file last opened or created, as the program gave it; empty before the first.
const char* dos_files_last_name();
