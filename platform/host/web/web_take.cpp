#include "platform/host/web/web_take.h"

#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "files/take_register.h"
#include "platform/dos/take_journal.h"
#include "platform/host/web/web_page.h"
#include "platform/pc/machine.h"

namespace {

constexpr size_t file_name_bytes = 256;  // a file name's 255 bytes and its end

char recovered_name[file_name_bytes];

}  // namespace

void web_take_start() { take_journal_enable(TakeKeeping::by_host); }

void web_take_follow() { take_journal_slice(); }

void web_take_tell_page() {
  const char* target_path;
  uint32_t start, length;
  if (take_journal_progress(target_path, start, length))
    web_page_take_progress(target_path, &machine.memory[start], length);
}

extern "C" {

// The name a take to `base` cut short at that local time is kept under, beside it: "keep (recovered
// 2026-12-24 10:41).snd", `attempt` 2 and on adding ", 2" and so on; null when none fits.
EMSCRIPTEN_KEEPALIVE const char* web_recovered_take_name(const char* base, int year, int month, int day, int hour,
                                                         int minute, int attempt) {
  std::tm when{};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  return recovered_take_name(base, when, attempt, recovered_name, sizeof recovered_name) ? recovered_name : nullptr;
}
}
