// The microphone's processor, on the audio thread, which browsers do not hold up as they hold up
// a hidden or frozen page: each block of frames is posted to the page as 16-bit values, which the
// page keeps until the program takes them.

class Sampler8Microphone extends AudioWorkletProcessor {
  process(inputs, outputs) {
    const channel = inputs[0][0];
    if (channel) {
      const frames = new Int16Array(channel.length);
      for (let i = 0; i < channel.length; ++i) frames[i] = Math.max(-32768, Math.min(32767, Math.round(channel[i] * 32768)));
      this.port.postMessage(frames, [frames.buffer]);
    }
    outputs[0][0].fill(0);
    return true;
  }
}

registerProcessor("sampler8-microphone", Sampler8Microphone);
