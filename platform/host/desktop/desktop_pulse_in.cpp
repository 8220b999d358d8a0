#include "platform/host/desktop/desktop_pulse_in.h"

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/host/audio/output_clock.h"

namespace {

// Packets that have come are taken a few at a time, however many wait.
constexpr int dispatches_per_read = 8;
// Between the host's waits for a fragment, which take what comes while it sleeps, a read looks at
// the connection no more often than this: a look is a few system calls, and the reads come in
// bursts of a hundred milliseconds of virtual time within a millisecond of the wall.
constexpr pa_usec_t look_interval_us = 20'000;

struct PulseIn {
  pa_mainloop* loop;
  pa_context* context;
  pa_stream* stream;
  const int16_t* fragment;  // the one being read (nullptr: a hole, read as silence)
  size_t fragment_read, fragment_left;
  pa_usec_t looked_us;  // when a read last looked at the connection
  bool drained;         // the last look found no fragment waiting
} pulse;

enum class Progress { waiting, ready, failed };

Progress progress() {
  pa_context_state_t context = pa_context_get_state(pulse.context);
  if (!PA_CONTEXT_IS_GOOD(context)) return Progress::failed;
  if (context != PA_CONTEXT_READY) return Progress::waiting;
  if (pulse.stream == nullptr) return Progress::ready;
  pa_stream_state_t stream = pa_stream_get_state(pulse.stream);
  if (!PA_STREAM_IS_GOOD(stream)) return Progress::failed;
  return stream == PA_STREAM_READY ? Progress::ready : Progress::waiting;
}

// Runs the loop until the connection (and the stream, once asked for) is ready, or fails, or the
// server has not answered within the limit.
bool wait_ready(pa_usec_t deadline) {
  for (;;) {
    Progress now = progress();
    if (now != Progress::waiting) return now == Progress::ready;
    pa_usec_t at = pa_rtclock_now();
    if (at >= deadline) return false;
    if (pa_mainloop_prepare(pulse.loop, int(deadline - at)) < 0 || pa_mainloop_poll(pulse.loop) < 0 ||
        pa_mainloop_dispatch(pulse.loop) < 0) {
      return false;
    }
  }
}

// A connection or stream that has failed (the server gone) is closed, and said once.
bool lost() {
  if (progress() == Progress::ready) return false;
  std::fprintf(stderr, "sampler8: sound input lost: %s\n", pa_strerror(pa_context_errno(pulse.context)));
  desktop_pulse_in_close();
  return true;
}

// The next fragment the server has sent, looking at the connection once if none waits and a look
// is due. Once the queue was found empty it is not looked at again until a wait has seen a
// fragment come or a look is due: even a look at the queue alone is a system call. A wait may have
// found the connection failed already.
bool next_fragment() {
  pa_usec_t now = pa_rtclock_now();
  bool look_due = now - pulse.looked_us >= look_interval_us;
  if ((pulse.drained && !look_due) || lost()) return false;
  const void* data = nullptr;
  size_t bytes = 0;
  if (pa_stream_peek(pulse.stream, &data, &bytes) == 0 && bytes == 0 && look_due) {
    pulse.looked_us = now;
    for (int i = 0; i < dispatches_per_read && pa_mainloop_iterate(pulse.loop, 0, nullptr) > 0; ++i) {
    }
    if (lost() || pa_stream_peek(pulse.stream, &data, &bytes) < 0) return false;
  }
  pulse.drained = bytes == 0;
  if (bytes == 0) return false;
  pulse.fragment = static_cast<const int16_t*>(data);
  pulse.fragment_read = 0;
  pulse.fragment_left = bytes / sizeof(int16_t);
  return true;
}

}  // namespace

bool desktop_pulse_in_open(uint64_t answer_limit_us) {
  pa_usec_t deadline = pa_rtclock_now() + answer_limit_us;
  pulse = {};
  pulse.loop = pa_mainloop_new();
  if (pulse.loop == nullptr) return false;
  pulse.context = pa_context_new(pa_mainloop_get_api(pulse.loop), "sampler8");
  if (pulse.context == nullptr || pa_context_connect(pulse.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
      !wait_ready(deadline)) {
    desktop_pulse_in_close();
    return false;
  }
  pa_sample_spec spec{PA_SAMPLE_S16NE, sound_rate_hz, 1};
  pulse.stream = pa_stream_new(pulse.context, "sampler8 input", &spec, nullptr);
  // Fragments this long, and the source's latency with them: the server and this client each wake
  // about 5 times a second while a recording runs (unless another stream keeps the source faster).
  pa_buffer_attr buffer;
  buffer.maxlength = uint32_t(-1);
  buffer.tlength = buffer.prebuf = buffer.minreq = uint32_t(-1);
  buffer.fragsize = pulse_in_fragment_frames * sizeof(int16_t);
  if (pulse.stream == nullptr ||
      pa_stream_connect_record(pulse.stream, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY) < 0 || !wait_ready(deadline)) {
    desktop_pulse_in_close();
    return false;
  }
  return true;
}

bool desktop_pulse_in_connected() { return pulse.stream != nullptr; }

size_t desktop_pulse_in_read(int16_t* frames, size_t most) {
  if (pulse.stream == nullptr) return 0;
  if (pulse.fragment_left == 0 && !next_fragment()) return 0;
  size_t count = std::min(most, pulse.fragment_left);
  if (pulse.fragment != nullptr) {
    std::memcpy(frames, pulse.fragment + pulse.fragment_read, count * sizeof(int16_t));
  } else {
    std::fill(frames, frames + count, int16_t(0));
  }
  pulse.fragment_read += count;
  pulse.fragment_left -= count;
  if (pulse.fragment_left == 0) pa_stream_drop(pulse.stream);
  return count;
}

bool desktop_pulse_in_wait(uint64_t limit_us) {
  pa_usec_t deadline = pa_rtclock_now() + limit_us;
  while (pulse.stream != nullptr && pulse.fragment_left == 0 && pa_stream_readable_size(pulse.stream) == 0) {
    pa_usec_t at = pa_rtclock_now();
    if (at >= deadline || progress() != Progress::ready || pa_mainloop_prepare(pulse.loop, int(deadline - at)) < 0 ||
        pa_mainloop_poll(pulse.loop) < 0 || pa_mainloop_dispatch(pulse.loop) < 0) {
      return false;
    }
  }
  pulse.drained = false;
  return pulse.stream != nullptr;
}

void desktop_pulse_in_close() {
  if (pulse.stream != nullptr) {
    pa_stream_disconnect(pulse.stream);
    pa_stream_unref(pulse.stream);
  }
  if (pulse.context != nullptr) {
    pa_context_disconnect(pulse.context);
    pa_context_unref(pulse.context);
  }
  if (pulse.loop != nullptr) pa_mainloop_free(pulse.loop);
  pulse = {};
}
