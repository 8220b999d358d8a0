/*
 * Keeps one path for a signal handler to unlink; removal_set tells the handler whether that path
 * is complete and may be used.
 */
#include "convert/break_removal.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>

namespace {

constexpr int break_signals[] = {SIGINT, SIGTERM, SIGHUP};

char removed_on_break[PATH_MAX];
volatile sig_atomic_t removal_set;

void on_break(int number) {
  if (removal_set) unlink(removed_on_break);
  // Blocked while this runs, the signal ends the run once it returns.
  signal(number, SIG_DFL);
  raise(number);
}

}  // namespace

void break_removal_catch() {
  struct sigaction action {};
  action.sa_handler = on_break;
  sigemptyset(&action.sa_mask);
  for (int number : break_signals) sigaddset(&action.sa_mask, number);
  for (int number : break_signals) {
    struct sigaction before;
    // A signal that is ignored or already handled keeps its disposition.
    if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_DFL) sigaction(number, &action, nullptr);
  }
}

void break_removal_set(const char* temp_path) {
  // The flag drops before the path changes and rises after it is whole, so a signal in between
  // never unlinks a half-copied name.
  removal_set = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (!temp_path || std::strlen(temp_path) >= sizeof removed_on_break) return;
  std::strcpy(removed_on_break, temp_path);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  removal_set = 1;
}
