#include "platform/host/desktop/desktop_pulse_out.h"

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/host/audio/output_clock.h"

namespace {

constexpr uint32_t bytes_per_ms = sound_rate_hz / 1000 * sizeof(int16_t);
// The server asks its sink to hold about half of what is asked for here beyond two requests:
// about 70 ms, so that it wakes seldom while a sound plays. A key's cut reaches back into what
// the sink holds (the server rewinds it).
constexpr uint32_t target_bytes = 160 * bytes_per_ms;
constexpr uint32_t request_bytes = 10 * bytes_per_ms;
// The server starts a stream once it holds its target less a request (its own default), so that a
// sink waking from rest, which renders what has queued at once, finds the sound's start there.
// A sound shorter than that starts with the drain that follows its end.
constexpr uint32_t start_bytes = target_bytes - request_bytes;
constexpr int exit_drain_limit_ms = 3000;
constexpr pa_usec_t shortest_timing_wait_us = 10'000;
// A server that has not answered a connection or a stream's start in this long is taken for none.
constexpr pa_usec_t answer_limit_us = 1'000'000;

struct PulseOut {
  pa_threaded_mainloop* loop;
  pa_context* context;
  pa_stream* stream;  // only while a sound is heard
  // Written by the host and not yet asked for by the server. The server is given only what it
  // asks for, as a player reading a file would: frames written beyond that to a sink that had
  // rendered far ahead (an idle null sink runs a second ahead of its clock) each ended an underrun
  // of the stream, and up to 0.9 s of a sound's start was lost at the sink's monitor.
  std::vector<int16_t> pending;
  pa_operation* drain;
  pa_operation* timing;      // an update of the stream's timing, asked for while it drains
  pa_usec_t next_timing_us;  // when to ask for the next
  bool answer_overdue;
  bool play_left;  // a play the server failed to start stays silent until the next rest
} pulse;

// With the loop locked (the loop's own thread calls it at each request of the server's).
void feed_stream(pa_stream* stream, size_t, void*) {
  size_t frames = std::min(pa_stream_writable_size(stream) / sizeof(int16_t), pulse.pending.size());
  if (frames == 0) return;
  pa_stream_write(stream, pulse.pending.data(), frames * sizeof(int16_t), nullptr, 0, PA_SEEK_RELATIVE);
  pulse.pending.erase(pulse.pending.begin(), pulse.pending.begin() + std::ptrdiff_t(frames));
}

void signal_loop(void*) { pa_threaded_mainloop_signal(pulse.loop, 0); }
void signal_on_context(pa_context*, void* data) { signal_loop(data); }
void signal_on_stream(pa_stream*, void* data) { signal_loop(data); }

bool context_ready() { return pulse.context && pa_context_get_state(pulse.context) == PA_CONTEXT_READY; }

enum class Progress { waiting, ready, failed };

Progress context_progress() {
  pa_context_state_t state = pa_context_get_state(pulse.context);
  if (state == PA_CONTEXT_READY) return Progress::ready;
  return PA_CONTEXT_IS_GOOD(state) ? Progress::waiting : Progress::failed;
}

Progress stream_progress() {
  pa_stream_state_t state = pa_stream_get_state(pulse.stream);
  if (state == PA_STREAM_READY) return Progress::ready;
  return PA_STREAM_IS_GOOD(state) ? Progress::waiting : Progress::failed;
}

void mark_overdue(pa_mainloop_api*, pa_time_event*, const timeval*, void*) {
  pulse.answer_overdue = true;
  pa_threaded_mainloop_signal(pulse.loop, 0);
}

// With the loop locked: waits until the server has answered, or the limit has passed (a server
// stopped, or one that takes the socket and never replies).
bool wait_answer(Progress (*progress)()) {
  pulse.answer_overdue = false;
  pa_time_event* limit =
      pa_context_rttime_new(pulse.context, pa_rtclock_now() + answer_limit_us, mark_overdue, nullptr);
  if (!limit) return false;
  Progress now = progress();
  for (; now == Progress::waiting && !pulse.answer_overdue; now = progress()) pa_threaded_mainloop_wait(pulse.loop);
  pa_threaded_mainloop_get_api(pulse.loop)->time_free(limit);
  return now == Progress::ready;
}

void drop_context() {
  if (!pulse.context) return;
  pa_context_disconnect(pulse.context);
  pa_context_unref(pulse.context);
  pulse.context = nullptr;
}

// With the loop locked: a new connection, as the first did it or after the server went away.
bool connect_context() {
  drop_context();
  pa_proplist* properties = pa_proplist_new();
  pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "sampler8");
  pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "sampler8");
  pulse.context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(pulse.loop), "sampler8", properties);
  pa_proplist_free(properties);
  if (!pulse.context) return false;
  pa_context_set_state_callback(pulse.context, signal_on_context, nullptr);
  if (pa_context_connect(pulse.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
      !wait_answer(context_progress)) {
    drop_context();
    return false;
  }
  return true;
}

void cancel(pa_operation*& operation) {
  if (!operation) return;
  pa_operation_cancel(operation);
  pa_operation_unref(operation);
  operation = nullptr;
}

// Whether the sink has played every frame written, by the stream's timing: the drain's own answer
// may come a second after that (a sink that renders far ahead tells it late), and the sink would
// wait that much longer to suspend. The timing is asked for again once what it left to play should
// have played, not at every look: each asking wakes the server.
bool played_out() {
  pa_usec_t now = pa_rtclock_now();
  const pa_timing_info* timing = pa_stream_get_timing_info(pulse.stream);
  pa_usec_t played = 0;
  bool known = timing && !timing->write_index_corrupt && pa_stream_get_time(pulse.stream, &played) == 0;
  pa_usec_t written =
      known ? pa_bytes_to_usec(uint64_t(timing->write_index), pa_stream_get_sample_spec(pulse.stream)) : 0;
  if (pulse.timing && pa_operation_get_state(pulse.timing) != PA_OPERATION_RUNNING) {
    pa_operation_unref(pulse.timing);
    pulse.timing = nullptr;
    pulse.next_timing_us = now + std::max(known && written > played ? written - played : 0, shortest_timing_wait_us);
  }
  if (!pulse.timing && now >= pulse.next_timing_us) {
    pulse.timing = pa_stream_update_timing_info(pulse.stream, nullptr, nullptr);
  }
  return known && played >= written;
}

void close_stream() {
  cancel(pulse.drain);
  cancel(pulse.timing);
  pulse.pending.clear();
  if (!pulse.stream) return;
  pa_stream_disconnect(pulse.stream);
  pa_stream_unref(pulse.stream);
  pulse.stream = nullptr;
}

// With the loop locked: a playback stream that the server has taken, or none.
bool open_stream() {
  if (!context_ready() && !connect_context()) return false;
  pa_sample_spec spec{PA_SAMPLE_S16NE, sound_rate_hz, 1};
  pulse.stream = pa_stream_new(pulse.context, "sound", &spec, nullptr);
  if (!pulse.stream) return false;
  pa_stream_set_state_callback(pulse.stream, signal_on_stream, nullptr);
  pa_stream_set_write_callback(pulse.stream, feed_stream, nullptr);
  pa_buffer_attr buffer{uint32_t(-1), target_bytes, start_bytes, request_bytes, uint32_t(-1)};
  if (pa_stream_connect_playback(pulse.stream, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0 ||
      !wait_answer(stream_progress)) {
    close_stream();
    // A stream the server has not yet answered for cannot be withdrawn alone; left, it would be
    // taken once the server answers again and keep its sink awake.
    drop_context();
    return false;
  }
  return true;
}

}  // namespace

PulseServer pulse_out_connect() {
  pulse.loop = pa_threaded_mainloop_new();
  if (!pulse.loop) return PulseServer::none;
  if (pa_threaded_mainloop_start(pulse.loop) < 0) {
    pa_threaded_mainloop_free(pulse.loop);
    pulse.loop = nullptr;
    return PulseServer::none;
  }
  pa_threaded_mainloop_lock(pulse.loop);
  bool connected = connect_context();
  bool overdue = pulse.answer_overdue;
  pa_threaded_mainloop_unlock(pulse.loop);
  if (connected) return PulseServer::answered;
  pulse_out_disconnect();
  return overdue ? PulseServer::silent : PulseServer::none;
}

void pulse_out_write(const int16_t* frames, size_t count) {
  if (count == 0) return;
  pa_threaded_mainloop_lock(pulse.loop);
  cancel(pulse.drain);
  if (pulse.stream && pa_stream_get_state(pulse.stream) != PA_STREAM_READY) close_stream();
  // A server that cannot be reached now is tried again at the next play, not at every write of
  // this one, each of which would wait for it; until then, silence.
  if (!pulse.play_left && !pulse.stream) pulse.play_left = !open_stream();
  if (pulse.stream) {
    pulse.pending.insert(pulse.pending.end(), frames, frames + count);
    feed_stream(pulse.stream, 0, nullptr);
  }
  pa_threaded_mainloop_unlock(pulse.loop);
}

void pulse_out_cut() {
  pa_threaded_mainloop_lock(pulse.loop);
  close_stream();
  pa_threaded_mainloop_unlock(pulse.loop);
}

void pulse_out_wind_down() {
  pa_threaded_mainloop_lock(pulse.loop);
  pulse.play_left = false;
  if (pulse.stream && pa_stream_get_state(pulse.stream) != PA_STREAM_READY) {
    close_stream();
  } else if (pulse.stream && !pulse.drain && pulse.pending.empty()) {
    // A drain plays what the server holds however little, and tells when it has.
    pulse.drain = pa_stream_drain(pulse.stream, nullptr, nullptr);
    if (!pulse.drain) close_stream();
  } else if (pulse.drain && (pa_operation_get_state(pulse.drain) != PA_OPERATION_RUNNING || played_out())) {
    close_stream();
  }
  pa_threaded_mainloop_unlock(pulse.loop);
}

bool pulse_out_stream_open() { return pulse.stream != nullptr; }

void pulse_out_disconnect() {
  if (!pulse.loop) return;
  pa_threaded_mainloop_lock(pulse.loop);
  // What is queued is heard out before the program ends, a stream cut short ending in a click
  // (a server may take a second or two to tell it has played all); but a server that stopped
  // answering holds the end no longer than this.
  cancel(pulse.drain);
  for (int waited_ms = 0;
       pulse.stream && pa_stream_get_state(pulse.stream) == PA_STREAM_READY && waited_ms < exit_drain_limit_ms;
       waited_ms += 5) {
    if (!pulse.drain && pulse.pending.empty()) pulse.drain = pa_stream_drain(pulse.stream, nullptr, nullptr);
    if (pulse.drain && pa_operation_get_state(pulse.drain) != PA_OPERATION_RUNNING) break;
    pa_threaded_mainloop_unlock(pulse.loop);
    usleep(5000);
    pa_threaded_mainloop_lock(pulse.loop);
  }
  close_stream();
  drop_context();
  pa_threaded_mainloop_unlock(pulse.loop);
  pa_threaded_mainloop_stop(pulse.loop);
  pa_threaded_mainloop_free(pulse.loop);
  pulse.loop = nullptr;
}
