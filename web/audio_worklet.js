// The page's sound processor, on the audio thread: the program's output, played from a queue of
// the frames the host hands over.

// Before playing, and again after the queue ran dry, this much is gathered first: while sound
// plays the host hands frames over 20 to 300 ms ahead, and at once after a rest or a key, so the
// queue keeps enough to bridge a late wake-up of the page.
const prime_frames = 1200; // 25 ms at 48 kHz
// Beyond this the queue has drifted (the page's clock against the sound card's): the oldest frames
// are dropped back to the prime level. It holds the host's lead (300 ms) and the slowest start of a
// browser's sound from rest, late rather than lost: Firefox takes up to 2 s to resume a suspended
// context, and WebKit's output stalls for 1.3 s once it has started.
const most_queued_frames = prime_frames + 3 * 48000;

class Sampler8Output extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = []; // Float32Array chunks, oldest first
    this.offset = 0;  // frames of chunks[0] already played
    this.queued = 0;
    this.priming = true;
    // "drop": a key came, or the host has rested; what is queued is not to be heard.
    this.port.onmessage = (message) => (message.data === "drop" ? this.dropAll() : this.push(message.data));
  }

  dropAll() {
    Object.assign(this, { chunks: [], offset: 0, queued: 0, priming: true });
  }

  push(frames) {
    this.chunks.push(frames);
    this.queued += frames.length;
    if (this.queued > most_queued_frames) this.drop(this.queued - prime_frames);
  }

  drop(count) {
    while (count > 0) {
      const take = Math.min(count, this.chunks[0].length - this.offset);
      this.take(take);
      count -= take;
    }
  }

  take(count) {
    this.offset += count;
    this.queued -= count;
    if (this.offset === this.chunks[0].length) {
      this.chunks.shift();
      this.offset = 0;
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (this.priming && this.queued < prime_frames) {
      out.fill(0);
      return true;
    }
    this.priming = false;
    let at = 0;
    while (at < out.length && this.queued > 0) {
      const chunk = this.chunks[0];
      const take = Math.min(out.length - at, chunk.length - this.offset);
      out.set(chunk.subarray(this.offset, this.offset + take), at);
      at += take;
      this.take(take);
    }
    if (at < out.length) {
      out.fill(0, at);
      this.priming = true;
    }
    return true;
  }
}

registerProcessor("sampler8-output", Sampler8Output);
