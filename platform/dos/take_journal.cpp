#include "platform/dos/take_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "files/file_replace.h"
#include "files/shown_name.h"
#include "files/take_register.h"
#include "platform/pc/memory.h"
#include "sound/sound_header.h"

namespace {

// A flush every quarter of a second: a kill or a crash loses what came since, the file holding what
// was written. A sync wakes the thread again several times as the disk works, so what is new is
// synced every other flush: a power cut loses at most three quarters of a second.
constexpr auto flush_interval = std::chrono::milliseconds(250);
constexpr int flushes_per_sync = 2;
constexpr uint32_t header_rate_offset = 9;

// What the program's thread has seen of the take, handed to the journal's thread.
struct Progress {
  bool started;    // a header has been written
  uint32_t start;  // linear address of the header
  uint32_t end;    // one past the last byte recorded
  uint8_t rate_code;
};

struct TakeJournal {
  TakeKeeping keeping;
  bool active;                  // a take's file is open
  MemoryWriteRun run_at_begin;  // the writes before the take, not taken for it
  Progress seen;                // the program's thread's own copy
  int fd;                       // the temporary file, owned by the replacement
  int folder_fd;                // its folder, synced with it
  TakeEntry entry;
  TakeRegistration registration;
  std::thread worker;
  std::mutex lock;  // guards what follows
  std::condition_variable wake;
  Progress shared;
  bool stopping;
} journal;

void absolute_path(const char* path, char* absolute) {
  char folder[PATH_MAX];
  if (path[0] == '/' || !getcwd(folder, sizeof folder) ||
      std::snprintf(absolute, PATH_MAX, "%s/%s", folder, path) >= PATH_MAX) {
    std::snprintf(absolute, PATH_MAX, "%s", path);
  }
}

int open_folder_of(const char* path) {
  char folder[PATH_MAX];
  std::snprintf(folder, sizeof folder, "%s", path);
  char* slash = std::strrchr(folder, '/');
  if (slash) *(slash == folder ? slash + 1 : slash) = 0;
  return open(slash ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool is_header_at(uint32_t linear) {
  SoundHeader expected = make_sound_header(memory_read8(linear + header_rate_offset));
  return linear + sound_header_bytes <= memory_size_bytes && expected.rate != 0 &&
         std::memcmp(&machine.memory[linear], &expected, sound_header_bytes) == 0;
}

void say_once(bool& said, const char* what, int error) {
  if (said) return;
  said = true;
  std::fprintf(stderr, "%s: %s: %s %s\n", program_invocation_short_name, shown_name(journal.entry.name).c_str(), what,
               std::strerror(error));
}

// The journal's thread: registers the take once it has begun, then copies what is new and syncs
// it, each interval, until told to stop.
void keep_on_disk() {
  bool registered = false, register_failed = false, write_failed = false, folder_synced = false;
  uint32_t flushed = 0, synced = 0;
  int flushes_unsynced = 0;
  std::unique_lock<std::mutex> held(journal.lock);
  for (;;) {
    journal.wake.wait_for(held, flush_interval);
    if (journal.stopping) return;
    Progress progress = journal.shared;
    if (!progress.started) continue;
    held.unlock();
    if (!registered && !register_failed) {
      journal.entry.rate_code = progress.rate_code;
      char folder[PATH_MAX] = "";
      int error = take_register_add(journal.entry, journal.registration, folder);
      registered = error == 0;
      if (!registered) {
        register_failed = true;
        std::fprintf(stderr, "%s: cannot register the take in %s (%s): should the program die, it stays in %s\n",
                     program_invocation_short_name, folder[0] ? shown_name(folder).c_str() : "the state folder",
                     std::strerror(error), shown_name(journal.entry.part_path).c_str());
      }
    }
    // Bytes below `end` are the recorder's for good: the program's thread writes past them only.
    uint32_t length = progress.end - progress.start;
    while (flushed < length) {
      ssize_t put = pwrite(journal.fd, &machine.memory[progress.start + flushed], length - flushed, flushed);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        say_once(write_failed, "the take cannot be kept on disk as it records:", put < 0 ? errno : ENOSPC);
        break;
      }
      flushed += uint32_t(put);
    }
    // The file's name in its folder needs keeping once; after that only what is new is synced.
    if (flushed != synced && ++flushes_unsynced >= flushes_per_sync) {
      fdatasync(journal.fd);
      synced = flushed;
      flushes_unsynced = 0;
    }
    if (!folder_synced) folder_synced = fsync(journal.folder_fd) == 0;
    held.lock();
  }
}

}  // namespace

void take_journal_enable(TakeKeeping keeping) { journal.keeping = keeping; }

void take_journal_begin(const FileReplacement& replacement, const char* name) {
  take_journal_end();
  if (journal.keeping == TakeKeeping::none || replacement.in_place) return;
  struct stat info;
  if (fstat(replacement.fd, &info) != 0) return;
  TakeEntry& entry = journal.entry;
  absolute_path(replacement.temp_path, entry.part_path);
  absolute_path(replacement.target_path, entry.target_path);
  std::snprintf(entry.name, sizeof entry.name, "%s", name);
  entry.pid = getpid();
  entry.process_start = process_start_time(entry.pid);
  entry.part_device = info.st_dev;
  entry.part_inode = info.st_ino;
  entry.mode = replacement.mode;
  journal.fd = replacement.fd;
  journal.folder_fd = journal.keeping == TakeKeeping::on_disk ? open_folder_of(entry.part_path) : -1;
  journal.registration.fd = -1;
  journal.run_at_begin = machine.newest_write_run;
  journal.seen = {};
  journal.shared = {};
  journal.stopping = false;
  journal.active = true;
  if (journal.keeping == TakeKeeping::on_disk) journal.worker = std::thread(keep_on_disk);
}

void take_journal_slice() {
  if (!journal.active || journal.stopping) return;
  MemoryWriteRun run = machine.newest_write_run;
  if (run.start == journal.run_at_begin.start && run.end == journal.run_at_begin.end) return;
  Progress& seen = journal.seen;
  if (!seen.started) {
    if (run.end - run.start < sound_header_bytes || !is_header_at(run.start)) return;
    seen = {true, run.start, run.end, memory_read8(run.start + header_rate_offset)};
  } else if (run.start >= seen.start && run.start <= seen.end && run.end > seen.end) {
    seen.end = run.end;  // the samples go on after a write elsewhere (a key in the BIOS's buffer)
  } else {
    return;
  }
  std::lock_guard<std::mutex> held(journal.lock);
  journal.shared = seen;
}

void take_journal_stop() {
  {
    std::lock_guard<std::mutex> held(journal.lock);
    journal.stopping = true;
  }
  if (!journal.worker.joinable()) return;
  journal.wake.notify_one();
  journal.worker.join();
}

bool take_journal_progress(const char*& target_path, uint32_t& start, uint32_t& length) {
  if (!journal.active || journal.stopping || !journal.seen.started) return false;
  target_path = journal.entry.target_path;
  start = journal.seen.start;
  length = journal.seen.end - journal.seen.start;
  return true;
}

bool take_journal_keep() {
  if (!journal.active) return false;
  take_journal_stop();
  bool kept = take_register_keep(journal.entry);
  take_journal_end();
  return kept;
}

void take_journal_end() {
  if (!journal.active) return;
  take_journal_stop();
  take_register_remove(journal.registration);
  if (journal.folder_fd >= 0) close(journal.folder_fd);
  journal.folder_fd = -1;
  journal.active = false;
}
