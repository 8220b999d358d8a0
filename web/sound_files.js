// Sound files and today's audio files in the page: which one a file is, an audio file made into a
// sound file, and a sound file as the WAV that `sampler8-convert to-audio` writes for it. The
// browser decodes and resamples; the converter's own code, compiled in with the program, picks
// the rate code, mixes, quantises and cuts, and writes the WAV (platform/host/web/web_convert.cpp).
"use strict";

const sampler8SoundFiles = (() => {
  const signature = [0xff, 0x55, 0xff, 0xaa, 0xff, 0x55, 0xff, 0xaa];
  const header_bytes = 16;
  const format_8bit = 8;
  const default_rate_code = 132; // a header rate of 0 plays, and exports, at this code
  // A source whose header tells no rate (WebM) is most likely Opus, which decodes at 48 kHz.
  const unknown_rate_hz = 48000;
  // Only as much of a long source is decoded as the sound file can take: the browser decodes a
  // file whole, where the converter reads only what it keeps. Compressed audio of today carries
  // well under this many bytes a second; its metadata (tags, cover art) fits in the margin.
  const compressed_bytes_per_second = 1000000;
  const margin_bytes = 1 << 20;

  function text(bytes, at, count) {
    return String.fromCharCode(...bytes.subarray(at, at + count));
  }
  function u32le(bytes, at) {
    return (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0;
  }

  function hasHeader(bytes) {
    return bytes.length >= header_bytes && signature.every((value, i) => bytes[i] === value);
  }

  // The source's own rate, from its first bytes, for the converter's rule (the rate code nearest
  // it); `rate_hz` 0 where the header does not tell. `bytes_per_second` bounds how much of it is
  // needed for a given length; null for a file that is no audio file the page knows.
  function wavSource(bytes) {
    for (let at = 12; at + 8 <= bytes.length; at += 8 + u32le(bytes, at + 4) + (u32le(bytes, at + 4) & 1)) {
      if (text(bytes, at, 4) === "fmt " && at + 20 <= bytes.length) {
        return { rate_hz: u32le(bytes, at + 12), bytes_per_second: u32le(bytes, at + 16), head_bytes: 0 };
      }
    }
    return { rate_hz: 0, bytes_per_second: 0, head_bytes: 0 };
  }

  function flacRate(bytes, streaminfo_at) {
    const at = streaminfo_at + 10;
    return (bytes[at] << 12) | (bytes[at + 1] << 4) | (bytes[at + 2] >> 4);
  }

  function oggRate(bytes) {
    const packet = 27 + bytes[26];
    if (bytes[packet] === 1 && text(bytes, packet + 1, 6) === "vorbis") return u32le(bytes, packet + 12);
    if (text(bytes, packet, 8) === "OpusHead") return 48000; // Opus always decodes at 48 kHz
    if (text(bytes, packet, 5) === "\x7fFLAC") return flacRate(bytes, packet + 17);
    return 0;
  }

  function id3Bytes(bytes) {
    if (text(bytes, 0, 3) !== "ID3") return 0;
    const size = (bytes[6] << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9];
    return 10 + size + (bytes[5] & 0x10 ? 10 : 0);
  }

  function mp3Rate(bytes, from) {
    for (let at = from; at + 3 < Math.min(bytes.length, from + 4096); ++at) {
      if (bytes[at] !== 0xff || (bytes[at + 1] & 0xe0) !== 0xe0) continue;
      const version = (bytes[at + 1] >> 3) & 3;
      const layer = (bytes[at + 1] >> 1) & 3;
      const index = (bytes[at + 2] >> 2) & 3;
      if (version === 1 || layer === 0 || index === 3) continue;
      return [44100, 48000, 32000][index] / { 3: 1, 2: 2, 0: 4 }[version];
    }
    return 0;
  }

  function mp4Rate(bytes) {
    for (let at = 0; at + 30 < bytes.length; ++at) {
      if (bytes[at] === 0x6d && text(bytes, at, 4) === "mp4a") return (bytes[at + 28] << 8) | bytes[at + 29];
    }
    return 0;
  }

  function audioSource(name, bytes) {
    const compressed = (rate_hz, head_bytes = 0) => ({ rate_hz, bytes_per_second: compressed_bytes_per_second, head_bytes });
    if (text(bytes, 0, 4) === "RIFF" && text(bytes, 8, 4) === "WAVE") return wavSource(bytes);
    if (text(bytes, 0, 4) === "fLaC") return compressed(flacRate(bytes, 8));
    if (text(bytes, 0, 4) === "OggS") return compressed(oggRate(bytes));
    if (text(bytes, 4, 4) === "ftyp") return { rate_hz: mp4Rate(bytes), bytes_per_second: 0, head_bytes: 0 };
    if (text(bytes, 0, 4) === "\x1a\x45\xdf\xa3") return compressed(0);
    // MPEG audio has no signature of its own, only a frame's sync bits, which raw samples can
    // hold as well: without a tag it is known by its name.
    const tag = id3Bytes(bytes);
    if (tag || /\.mp[23]$/i.test(name)) {
      const rate_hz = mp3Rate(bytes, tag);
      if (rate_hz || tag) return compressed(rate_hz, tag);
    }
    return null;
  }

  // Room in the program's memory, which grows only to a limit: a file that needs more is refused.
  function programMemory(bytes) {
    const at = window.Module._malloc(bytes);
    if (!at && bytes > 0) throw new Error("too large for the page's memory");
    return at;
  }

  // `frames` frames of samples as read, mixed to one by the converter's mix: `put(at)` writes their
  // `bytes` into the program's memory, `mix(at, mono_at)` is the web host's call for them.
  function converterMix(bytes, frames, put, mix) {
    const values_bytes = Math.ceil(bytes / 4) * 4; // the mono floats after them, aligned
    const at = programMemory(values_bytes + frames * 4);
    const mono_at = at + values_bytes;
    put(at);
    mix(at, mono_at);
    const mono = HEAPF32.slice(mono_at >> 2, (mono_at >> 2) + frames);
    window.Module._free(at);
    return mono;
  }

  // Up to `most_frames` of the decoder's frames, its channels interleaved as the converter reads
  // them, and mixed.
  function decodedMono(decoded, most_frames) {
    const channels = decoded.numberOfChannels;
    const frames = Math.min(decoded.length, most_frames);
    const put = (at) => {
      const values = HEAPF32.subarray(at >> 2, (at >> 2) + frames * channels);
      for (let c = 0; c < channels; ++c) {
        const data = decoded.getChannelData(c);
        for (let i = 0; i < frames; ++i) values[i * channels + c] = data[i];
      }
    };
    return converterMix(frames * channels * 4, frames, put, (at, mono_at) =>
      window.Module._web_mix_floats(at, channels, frames, mono_at));
  }

  // A plain 8- or 16-bit PCM WAV, as the converter reads one itself: where its samples lie.
  function plainWav(head, file_size) {
    const program = window.Module;
    const length = Math.min(head.length, 4096);
    const at = program._malloc(length + 6 * 8);
    HEAPU8.set(head.subarray(0, length), at);
    const fields_at = at + length + ((8 - ((at + length) % 8)) % 8);
    const found = program._web_read_wav_layout(at, length, file_size, fields_at);
    const [channels, rate_hz, sample_bytes, data_at, frames] = HEAPF64.subarray(fields_at >> 3, (fields_at >> 3) + 5);
    program._free(at);
    return found ? { channels, rate_hz, sample_bytes, data_at, frames } : null;
  }

  // Up to `frames` of its frames as they are stored, mixed; 8-bit samples are widened to 16 bits
  // in the program's memory, which has room for them.
  function plainWavMono(bytes, wav, frames) {
    const frame_bytes = wav.channels * wav.sample_bytes;
    frames = Math.max(0, Math.min(frames, wav.frames, Math.floor((bytes.length - wav.data_at) / frame_bytes)));
    const stored = bytes.subarray(wav.data_at, wav.data_at + frames * frame_bytes);
    return converterMix(frames * wav.channels * 2, frames, (at) => HEAPU8.set(stored, at), (at, mono_at) =>
      window.Module._web_mix_wav_samples(at, wav.sample_bytes, wav.channels, frames, mono_at));
  }

  // A signal as a 32-bit float WAV, which the browser's decoder reads exactly and resamples.
  function floatWav(signal, rate_hz) {
    const wav = new Uint8Array(44 + signal.length * 4);
    const view = new DataView(wav.buffer);
    wav.set([..."RIFF"].map((c) => c.charCodeAt(0)), 0);
    view.setUint32(4, 36 + signal.length * 4, true);
    wav.set([..."WAVEfmt "].map((c) => c.charCodeAt(0)), 8);
    [16, 3, 1, rate_hz, rate_hz * 4, 4, 32].forEach((value, i) => {
      const [at, size] = [[16, 4], [20, 2], [22, 2], [24, 4], [28, 4], [32, 2], [34, 2]][i];
      if (size === 4) view.setUint32(at, value, true);
      else view.setUint16(at, value, true);
    });
    wav.set([..."data"].map((c) => c.charCodeAt(0)), 36);
    view.setUint32(40, signal.length * 4, true);
    new Float32Array(wav.buffer, 44).set(signal);
    return wav;
  }

  // The decoder resamples to its context's rate; at the source's own rate it leaves the samples.
  async function decode(bytes, rate_hz) {
    return new OfflineAudioContext(1, 1, rate_hz).decodeAudioData(bytes.slice().buffer);
  }

  function soundName(name) {
    const stem = name.replace(/\.[^.]*$/, "");
    return `${stem || "sound"}.snd`;
  }

  // The sound file of an audio file at the rate code nearest its rate, as `to-sound` makes it: a
  // source already at that code's rate in whole Hz is taken as it stands (so an exported sound
  // comes back byte for byte), any other is resampled by the browser's decoder to the code's rate.
  // Only as much of the source is read as the sound file takes.
  async function toSoundFile(file, head, source) {
    const program = window.Module;
    const read = async (count) => new Uint8Array(await file.slice(0, count).arrayBuffer());
    const wav = plainWav(head, file.size);
    const source_hz = wav ? wav.rate_hz : source.rate_hz || unknown_rate_hz;
    const rate_code = program._web_nearest_rate_code(source_hz);
    const code_hz = program._web_nominal_rate_hz(rate_code);
    const as_it_stands = source_hz === program._web_nominal_rate_whole_hz(rate_code);
    const most_samples = program._web_recording_max_samples();
    const seconds_needed = most_samples / code_hz + 1;
    // One sample beyond what a recording holds is all the converter's cut needs to tell it cut.
    const most_frames = most_samples + 1;
    let signal;
    if (wav) {
      const frames = Math.ceil(seconds_needed * source_hz);
      const bytes = await read(wav.data_at + frames * wav.channels * wav.sample_bytes);
      const mono = plainWavMono(bytes, wav, frames);
      signal = as_it_stands ? mono : decodedMono(await decode(floatWav(mono, source_hz), code_hz), most_frames);
    } else {
      const needed = source.head_bytes + margin_bytes + Math.ceil(seconds_needed * source.bytes_per_second);
      const bytes = await read(source.bytes_per_second ? needed : file.size);
      signal = decodedMono(await decode(bytes, as_it_stands ? source_hz : code_hz), most_frames);
    }
    const handed = signal.subarray(0, most_frames);
    const signal_at = programMemory(handed.length * 4);
    HEAPF32.set(handed, signal_at >> 2);
    const file_at = program._web_sound_file_of(signal_at, handed.length, rate_code);
    const sound = HEAPU8.slice(file_at, file_at + program._web_made_file_size());
    const cut = program._web_sound_file_cut() !== 0;
    program._free(signal_at);
    const seconds = (sound.length - header_bytes) / code_hz;
    return { name: soundName(file.name), bytes: sound, rate_code, seconds, cut };
  }

  // What a sound file holds, as the program plays it: the rate code its header says (0 plays at
  // 132), and its samples. A file without the header is raw samples, taken at 132 here. Format
  // bytes other than 8 cannot be played: no rate.
  function describe(bytes) {
    if (!hasHeader(bytes)) return { header: false, rate_code: default_rate_code, samples: bytes.length };
    if (bytes[8] !== format_8bit) return { header: true, rate_code: null, samples: bytes.length - header_bytes };
    return { header: true, rate_code: bytes[9] || default_rate_code, samples: bytes.length - header_bytes };
  }

  function seconds(sound) {
    return sound.samples / window.Module._web_nominal_rate_hz(sound.rate_code);
  }

  // The 8-bit unsigned mono WAV of a sound file, byte for byte what `to-audio` writes, at the rate
  // code's rate in whole Hz. Null for a format that cannot be played.
  function wavOf(bytes) {
    const sound = describe(bytes);
    if (sound.rate_code === null) return null;
    const samples = sound.header ? bytes.subarray(header_bytes) : bytes;
    const program = window.Module;
    const samples_at = programMemory(samples.length);
    HEAPU8.set(samples, samples_at);
    const wav_at = program._web_wav_file_of(samples_at, samples.length, sound.rate_code);
    const wav = HEAPU8.slice(wav_at, wav_at + program._web_made_file_size());
    program._free(samples_at);
    return wav;
  }

  return { hasHeader, audioSource, toSoundFile, describe, seconds, wavOf };
})();
