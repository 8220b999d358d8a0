#include "platform/host/desktop/desktop_break_signals.h"

#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

namespace {

// Every signal whose default ends the process, but for the two ignored below and those the kernel
// raises for an instruction of the program itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP,
// SIGSYS) or that it raises on itself (SIGABRT): a handler of those could not return to where the
// program was, and they are left to end it.
constexpr int break_signals[] = {SIGINT,    SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,  SIGALRM,
                                 SIGVTALRM, SIGPROF, SIGPWR, SIGIO,   SIGXCPU, SIGSTKFLT};
// A write to a closed pipe or socket (standard error, the display's connection) then fails with
// EPIPE, and a write past the file-size limit with EFBIG as on a full disk, instead of killing
// the program.
constexpr int ignored_signals[] = {SIGPIPE, SIGXFSZ};

// Set by whichever thread the kernel delivers the signal to.
std::atomic<int> first_signal;
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may touch only lock-free atomics");

// Posted by the handler (sem_post may be called from one): a thread of its own then wakes the
// host, which may be blocked until a window event, without the host polling for the signal.
sem_t break_posted;
void (*wake_host)();

void on_break_signal(int number) {
  int none = 0;
  if (first_signal.compare_exchange_strong(none, number)) sem_post(&break_posted);
}

void pass_breaks_on() {
  for (;;) {
    if (sem_wait(&break_posted) == 0) wake_host();
  }
}

void catch_if_default(int number, const struct sigaction& action) {
  struct sigaction before;
  if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_DFL) sigaction(number, &action, nullptr);
}

}  // namespace

void desktop_break_signals_catch() {
  sem_init(&break_posted, 0, 0);
  struct sigaction action {};
  action.sa_handler = on_break_signal;
  // Calls interrupted by a signal are restarted, so that a storm of them fails no read or write.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int number : break_signals) catch_if_default(number, action);
  // glibc keeps the real-time signals below SIGRTMIN for its threads; neither SDL nor the sound
  // and display libraries use any of the others.
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) catch_if_default(number, action);
  action.sa_handler = SIG_IGN;
  for (int number : ignored_signals) catch_if_default(number, action);
}

void desktop_break_signals_wake(void (*wake)()) {
  wake_host = wake;
  std::thread(pass_breaks_on).detach();
}

bool desktop_break_signal_waiting() { return first_signal.load() != 0; }

int desktop_break_signal_take() { return first_signal.exchange(0); }
