// The minimal page's output: plays the frames it is handed, oldest first; null empties the queue.
class MinimalOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.offset = 0;
    this.port.onmessage = (message) => {
      if (message.data === null) this.queue = [];
      else this.queue.push(message.data);
      if (message.data === null || this.queue.length === 1) this.offset = 0;
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let at = 0;
    while (at < out.length && this.queue.length) {
      const chunk = this.queue[0];
      const take = Math.min(out.length - at, chunk.length - this.offset);
      out.set(chunk.subarray(this.offset, this.offset + take), at);
      at += take;
      this.offset += take;
      if (this.offset === chunk.length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    out.fill(0, at);
    return true;
  }
}

registerProcessor("minimal-output", MinimalOutput);
