// The microphone's frames for the page, as 48 kHz 16-bit values, kept whatever holds the page up.
// Where the browser hands a track's frames to the page itself (MediaStreamTrackProcessor), they
// queue while the page is hidden, throttled or frozen, and come once it runs again; a browser
// freezes a page's audio graph with it, so the processor on the audio thread (capture_worklet.js)
// is only where the browser has nothing else, and keeps frames while the page is hidden alone.
"use strict";

const sampler8Microphone = (() => {
  const rate_hz = 48000;
  // The track's chunks held while the page is held up: a minute of the 10 ms chunks they come in.
  const most_queued_chunks = 6000;

  // A track's frames at its own rate made 48 kHz frames: a cubic (Catmull-Rom) through the four
  // frames around each one made. `history` holds the last three frames of the chunk before.
  function resampler(from_hz) {
    const step = from_hz / rate_hz;
    let history = new Float32Array(3);
    let position = 1; // in the frames of history + chunk; the cubic needs one frame before
    return (chunk) => {
      const frames = new Float32Array(history.length + chunk.length);
      frames.set(history);
      frames.set(chunk, history.length);
      const made = new Int16Array(Math.max(0, Math.ceil((frames.length - 2 - position) / step)));
      let count = 0;
      for (; position < frames.length - 2; position += step) {
        const at = Math.floor(position);
        const t = position - at;
        const [a, b, c, d] = [frames[at - 1], frames[at], frames[at + 1], frames[at + 2]];
        const value = b + 0.5 * t * (c - a + t * (2 * a - 5 * b + 4 * c - d + t * (3 * (b - c) + d - a)));
        made[count++] = Math.max(-32768, Math.min(32767, Math.round(value * 32768)));
      }
      history = frames.slice(frames.length - 3);
      position -= frames.length - 3;
      return made.subarray(0, count);
    };
  }

  // The mean of an AudioData's channels.
  function monoOf(data) {
    const mono = new Float32Array(data.numberOfFrames);
    const plane = new Float32Array(data.numberOfFrames);
    for (let c = 0; c < data.numberOfChannels; ++c) {
      data.copyTo(plane, { planeIndex: c, format: "f32-planar" });
      for (let i = 0; i < plane.length; ++i) mono[i] += plane[i] / data.numberOfChannels;
    }
    return mono;
  }

  function readTrack(track, keep, lost) {
    const reader = new MediaStreamTrackProcessor({ track, maxBufferSize: most_queued_chunks }).readable.getReader();
    let resample = null;
    let closed = false;
    (async () => {
      for (;;) {
        const { value, done } = await reader.read().catch(() => ({ done: true }));
        if (done) break;
        resample ||= resampler(value.sampleRate);
        keep(resample(monoOf(value)));
        value.close();
      }
      if (!closed) lost();
    })();
    return () => {
      closed = true;
      reader.cancel();
    };
  }

  // A track stopped by a script tells no event, and its source goes on in silence: its state
  // tells, looked at with each block. Until the microphone's sound has reached it, the source of a
  // stream just opened gives exact zeros (Firefox's for over a second while its audio starts from
  // rest): they are not the microphone's, and the host waits for its first frames instead.
  async function listenByWorklet(stream, context, worklet_url, keep, lost) {
    await context.audioWorklet.addModule(worklet_url);
    const source = context.createMediaStreamSource(stream);
    const node = new AudioWorkletNode(context, "sampler8-microphone", { outputChannelCount: [1] });
    const track = stream.getAudioTracks()[0];
    let sounding = false;
    node.port.onmessage = (message) => {
      sounding ||= message.data.some((value) => value !== 0);
      if (sounding) keep(message.data);
      if (track.readyState === "ended") lost();
    };
    source.connect(node);
    node.connect(context.destination);
    return () => {
      source.disconnect();
      node.disconnect();
    };
  }

  // Hands each run of frames of `stream`'s microphone to `keep` until the returned function is
  // called; `lost()` when the track ends by itself (unplugged, or stopped by a script). The
  // worklet's code, where it is needed, is at `worklet_url`.
  async function listen(stream, context, worklet_url, keep, lost) {
    const track = stream.getAudioTracks()[0];
    track.addEventListener("ended", lost);
    if (typeof MediaStreamTrackProcessor === "function") return readTrack(track, keep, lost);
    return listenByWorklet(stream, context, worklet_url, keep, lost);
  }

  return { listen };
})();
