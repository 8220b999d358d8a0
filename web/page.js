// The page around sampler8's browser build: the canvas, keys and pointer, Web Audio out and in,
// the program's working folder in memory, and its end. The web host calls `sampler8Page`.
"use strict";

const sampler8Page = (() => {
  const folder = "/sampler8"; // the program's working directory, in the page's memory
  const event_kind = { key: 1, text: 2, pointer_move: 3, button_down: 4, button_up: 5, console_break: 6 };
  const capture_state = { closed: 0, pending: 1, running: 2, unavailable: 3 };
  // Keys the program reads; every other key stays the browser's (F5 reloads, Tab moves focus).
  const program_keys = new Set([
    "Enter", "Backspace", "Escape", "F1", "F2", "F3", "F4", "Home", "End", "ArrowUp", "ArrowDown",
    "ArrowLeft", "ArrowRight", "PageUp", "PageDown", "Insert", "Delete",
  ]);
  // With a shift key the program's keys give codes of their own, but these combinations switch
  // tabs and go back and forth in the history, and stay the browser's.
  const browser_combinations = new Set([
    "Control+PageUp", "Control+PageDown", "Alt+ArrowLeft", "Alt+ArrowRight", "Alt+Home",
  ]);
  // Ctrl with these letters gives the control characters that pick menu items; Ctrl-C is the break.
  const menu_control_letters = "abdef";
  // The microphone's frames wait here for the host, which takes them at the pace of its own clock
  // and catches up on a page held up (hidden, throttled, frozen) for as long as this: a minute,
  // longer than the longest take (55 s at rate code 1). Beyond it the oldest frames go.
  const most_captured_frames = 60 * 48000;

  const canvas = document.getElementById("screen");
  const context2d = canvas.getContext("2d");
  const image = context2d.createImageData(640, 480);
  const about = document.getElementById("about");
  const layout = document.getElementById("layout");
  const sound_note = document.getElementById("sound-note");
  const microphone_note = document.getElementById("microphone-note");
  const take_note = document.getElementById("take-note");
  const file_note = document.getElementById("file-note");
  const written_list = document.getElementById("written");
  const ended = document.getElementById("ended");
  const line_field = document.getElementById("line");
  const view = document.getElementById("view");
  const view2d = view.getContext("2d");
  const controls = document.getElementById("controls");

  const events = [];
  const output_starts_key = "sampler8-output-starts";
  // The sound rests (its context suspended, so that neither the browser's audio thread nor the
  // sound server wakes) while the host sends nothing and the microphone is closed.
  const sound = { context: null, output: null, starting: null, running: false, resting: true, awake: true, silenced: false,
                  suspending: null, suspended: false, held: null, watch: 0,
                  starts: (localStorage.getItem(output_starts_key) || "").replace(/[^c]/g, "") };
  const capture = { state: capture_state.closed, attempt: 0, stream: null, stop_listening: null, frames: [], queued: 0, lost: false };
  // The files the program writes, noticed as it closes them (the page keeps its own writes itself),
  // and the list of every kept file.
  const written = { nodes: new Set(), links: new Map(), unstored: new Set(), scheduled: false, page_writing: false };
  let pointer_visible = true;
  // The converter's code in the program's module is there to call once the runtime has started.
  let runtimeReady;
  const runtime_ready = new Promise((resolve) => (runtimeReady = resolve));
  let first_frame_ms = null;

  // Zero-wait yields go through a message, which a browser does not hold back as it does timers.
  // A wait ends early at the next input event, which the program is to see at once, and a wait
  // for the microphone at its next frames too.
  const immediate = new MessageChannel();
  let resume_now = null;
  let resume_at_event = null;
  let resume_at_capture = false;
  immediate.port1.onmessage = () => resume_now();

  function yieldFor(wait_ms, until_captured = false) {
    resume_at_capture = until_captured;
    return new Promise((resolve) => {
      if (wait_ms > 0) {
        const timer = setTimeout(() => {
          resume_at_event = null;
          resolve();
        }, wait_ms);
        resume_at_event = () => (clearTimeout(timer), resolve());
        return;
      }
      resume_now = resolve;
      immediate.port2.postMessage(0);
    });
  }

  function waitForEvent() {
    resume_at_capture = false;
    if (events.length) return yieldFor(0);
    return new Promise((resolve) => (resume_at_event = resolve));
  }

  function resumeAtEvent() {
    const resume = resume_at_event;
    resume_at_event = null;
    if (resume) resume();
  }

  function present(rgba) {
    image.data.set(rgba);
    context2d.putImageData(image, 0, 0);
    if (!view.hidden) paintView();
    if (first_frame_ms === null) {
      first_frame_ms = performance.now();
      console.log(`sampler8: first frame at ${first_frame_ms.toFixed(1)} ms`);
    }
  }

  function showPointer(visible, keys_waiting) {
    if (visible !== pointer_visible) canvas.style.cursor = visible ? "default" : "none";
    const changed = visible !== pointer_visible;
    pointer_visible = visible;
    if (changed) showPrompt();
    if (line.prompting && line.entered && visible && !keys_waiting && events.length === 0) endLine();
  }

  // The screen as large as it fits, 4:3, in whichever layout gives the larger: beside the page's
  // controls (their column at least `side_px` wide) or above them, under the heading. In full
  // screen only the bar (and the line field while a prompt is up) stays, below the screen. At a
  // whole factor of device pixels the canvas shows each pixel as a square; between two, the screen
  // is painted at the next whole factor up and smoothed down. Filling can be turned off: the
  // screen then takes the largest whole factor that fits, or the fraction that fits below 1.
  const side_px = 300;
  const widest_side_px = 560;
  const gaps_px = 12; // the gap between the columns

  function scaleFor(width, height) {
    return Math.max(0.1, Math.min(width / 640, height / 480));
  }

  function fit() {
    const full = document.fullscreenElement === layout;
    document.body.classList.toggle("fullscreen", full);
    if (full) document.body.classList.add("stacked"); // so that the bar's height below is its own there
    document.getElementById("fullscreen").textContent = full ? "Leave full screen" : "Full screen";
    const width = document.documentElement.clientWidth;
    const height = window.innerHeight;
    const beside = scaleFor(width - side_px - gaps_px, height);
    const above = scaleFor(width, height - (full ? controls.offsetHeight : about.offsetHeight));
    const stacked = full || above > beside;
    document.body.classList.toggle("stacked", stacked);
    let scale = stacked ? above : beside;
    const ratio = window.devicePixelRatio || 1;
    const whole = Math.floor(scale * ratio);
    if (!options.fill && whole >= ratio) scale = whole / ratio;
    canvas.style.width = view.style.width = `${640 * scale}px`;
    canvas.style.height = view.style.height = `${480 * scale}px`;
    const factor = Math.ceil(scale * ratio - 1e-6);
    view.hidden = Math.abs(scale * ratio - factor) < 1e-6 || factor < 1;
    document.body.classList.toggle("viewed", !view.hidden);
    if (!view.hidden && view.width !== 640 * factor) {
      view.width = 640 * factor;
      view.height = 480 * factor;
    }
    if (!view.hidden) paintView();
    // The column beside the screen keeps its width whatever its notes say, so the screen stays put.
    const side = Math.max(side_px, Math.min(widest_side_px, width - 640 * scale - gaps_px));
    layout.style.gridTemplateColumns = stacked ? "" : `auto ${side}px`;
  }

  function paintView() {
    view2d.imageSmoothingEnabled = false;
    view2d.drawImage(canvas, 0, 0, view.width, view.height);
  }

  // The page's additions, each of which can be turned off, and the choice kept in this browser.
  const options = { marks: true, fill: true, take: true, speak: true };

  function loadOptions() {
    for (const name of Object.keys(options)) {
      const kept = localStorage.getItem(`sampler8 option ${name}`);
      if (kept !== null) options[name] = kept === "on";
      document.getElementById(`option-${name}`).setAttribute("aria-checked", String(options[name]));
    }
    applyOptions();
  }

  function toggleOption(event) {
    const name = event.currentTarget.id.slice("option-".length);
    options[name] = !options[name];
    event.currentTarget.setAttribute("aria-checked", String(options[name]));
    try {
      localStorage.setItem(`sampler8 option ${name}`, options[name] ? "on" : "off");
    } catch (error) {} // a browser that keeps nothing still toggles for this visit
    applyOptions();
  }

  function applyOptions() {
    document.getElementById("screen-text").setAttribute("aria-live", options.speak ? "polite" : "off");
    if (!options.take) document.getElementById("take-show").hidden = true;
    fit();
    showMarks();
  }

  // What the screen shows as text, told by the host as it changes: mirrored for a screen reader,
  // and read for the marks, the prompt's hint and a prompt's room in full screen.
  const shown = { status: "", message: "" };
  const status_pattern = /Left:\s*(\d+)\s+Right:\s*(\d+)\s+Block:\s*(\d+)\s+Section:\s*(\d+)/;
  // As the screen's text has them: a row's trailing blanks are not told.
  const prompts = ["File to load:", "File to record:", "Rate:", "Press <ENTER> to begin recording"];
  const prompt_hints = {
    "Rate:": "Type a rate code from 1 to 255, higher is faster; Enter alone is 132, about 9.5 kHz.",
    "Press <ENTER> to begin recording": "Enter starts the recording; any key stops it.",
  };

  function showText(status, message) {
    const spoken = (text) => text.replace(/\s+/g, " ").trim();
    if (status !== shown.status) document.getElementById("status-text").textContent = spoken(status);
    if (message !== shown.message) document.getElementById("message-text").textContent = spoken(message);
    Object.assign(shown, { status, message });
    showMarks();
    showPrompt();
  }

  // A prompt is up while the message box shows one and the program does not wait for a command.
  function promptShown() {
    if (pointer_visible) return null;
    return prompts.find((prompt) => shown.message.trimStart().startsWith(prompt)) || null;
  }

  function showPrompt() {
    const prompt = promptShown();
    const hint = document.getElementById("prompt-hint");
    hint.textContent = prompt_hints[prompt] || "";
    hint.hidden = !prompt_hints[prompt];
    const prompting = prompt !== null || line.prompting;
    if (prompting === document.body.classList.contains("prompting")) return;
    document.body.classList.toggle("prompting", prompting);
    if (document.body.classList.contains("fullscreen")) fit();
  }

  // The marks as the status line tells them, in the window the trace shows: block x 64000 +
  // section x 640 on, one sample a column zoomed, every 100th whole. A mark beyond the window is
  // not drawn; the shade covers what of the span from the left mark to the right lies in it.
  const block_samples = 64000;
  const section_samples = 640;

  function showMarks() {
    const layer = document.getElementById("marks");
    const found = status_pattern.exec(shown.status);
    layer.hidden = !options.marks || !found || !ended.hidden;
    if (layer.hidden) return;
    const [left, right, block, section] = found.slice(1).map(Number);
    const step = window.Module && window.Module._web_view_zoomed && window.Module._web_view_zoomed() ? 1 : 100;
    const start = block * block_samples + section * section_samples;
    const column = (mark) => (mark - start) / step;
    for (const [id, mark] of [["mark-left", left], ["mark-right", right]]) {
      const line = document.getElementById(id);
      line.hidden = mark < start || mark > start + 640 * step;
      line.style.left = `${(100 * Math.min(639, Math.floor(column(mark)))) / 640}%`;
    }
    const span = document.getElementById("marks-span");
    const [from, to] = [Math.max(0, column(left)), Math.min(640, column(right))];
    span.hidden = to <= from;
    span.style.left = `${(100 * from) / 640}%`;
    span.style.width = `${(100 * (to - from)) / 640}%`;
  }

  // A file loaded as a user would load it: F4, its name and Enter, typed while the program waits
  // for a command, as a file dropped on the desktop's window is.
  function waitsForCommand() {
    return pointer_visible && events.length === 0 && !line.prompting && ended.hidden && promptShown() === null;
  }

  function loadByName(name) {
    if (!waitsForCommand()) {
      const note = `${name} was not loaded: sampler8 is busy with a prompt, a play or a recording.`;
      file_note.append(Object.assign(document.createElement("span"), { textContent: note }));
      return false;
    }
    startSound();
    pushKey(event_kind.key, "F4");
    for (const character of name) pushKey(event_kind.text, character);
    pushKey(event_kind.key, "Enter");
    focusScreen();
    return true;
  }

  // A take as it records, told by the host: its time and the level of its last tenth of a second,
  // beside the screen, and "recording" in the page's title; once written, what it holds.
  const take_shown = { name: "", updated_ms: 0 };
  const take_show_interval_ms = 100;
  const level_span_s = 0.1;

  function showTakeProgress(name, start, length) {
    if (name !== take_shown.name) document.title = "sampler8 - recording";
    take_shown.name = name;
    const now = performance.now();
    if (!options.take || now - take_shown.updated_ms < take_show_interval_ms || length <= sound_header_bytes) return;
    take_shown.updated_ms = now;
    const header = sampler8SoundFiles.describe(HEAPU8.subarray(start, start + sound_header_bytes));
    const rate_hz = 1193182 / (257 - (header.rate_code || 132));
    const samples = HEAPU8.subarray(Math.max(start + sound_header_bytes, start + length - Math.ceil(rate_hz * level_span_s)), start + length);
    let peak = 0;
    for (const sample of samples) peak = Math.max(peak, Math.abs(sample - 128));
    document.getElementById("take-text").textContent = `Recording ${((length - sound_header_bytes) / rate_hz).toFixed(1)} s to ${name} `;
    document.getElementById("take-level").value = peak;
    document.getElementById("take-show").hidden = false;
  }

  function showTakeDone(name, bytes) {
    document.title = "sampler8";
    take_shown.name = "";
    if (!options.take) return;
    const seconds = sampler8SoundFiles.seconds(sampler8SoundFiles.describe(bytes)).toFixed(1);
    document.getElementById("take-text").textContent = `Recorded ${seconds} s to ${name}`;
    document.getElementById("take-level").value = 0;
  }

  function push(event) {
    const last = events[events.length - 1];
    if (event.kind === event_kind.pointer_move && last && last.kind === event_kind.pointer_move) {
      events[events.length - 1] = event;
    } else {
      events.push(event);
    }
    resumeAtEvent();
  }

  // A key stops a play: what the output has queued beyond it is dropped at once, rather than heard
  // to its end, as if the key had come when the sound now heard was played.
  function pushKey(kind, name, shift = 0) {
    if (!sound.resting) silence();
    push({ kind, x: 0, y: 0, button: 0, shift, name });
  }

  // The shift state as the BIOS ranks it, Alt over Ctrl over Shift: KeyShift's values.
  function shiftOf(event) {
    return event.altKey ? 3 : event.ctrlKey ? 2 : event.shiftKey ? 1 : 0;
  }

  function onKeyDown(event) {
    startSound();
    const letter = event.key.length === 1 ? event.key.toLowerCase() : "";
    if (event.key === "Cancel" || (event.ctrlKey && letter === "c")) {
      pushKey(event_kind.console_break, "");
    } else if (program_keys.has(event.key) && !event.metaKey) {
      const modifier = event.altKey ? "Alt+" : event.ctrlKey ? "Control+" : "";
      if (browser_combinations.has(modifier + event.key)) return;
      pushKey(event_kind.key, event.key, shiftOf(event));
    } else if (event.ctrlKey && !event.altKey && !event.metaKey) {
      if (!menu_control_letters.includes(letter) || letter === "") return;
      pushKey(event_kind.text, String.fromCharCode(letter.charCodeAt(0) - 96));
    } else if ([...event.key].length === 1 && !event.metaKey) {
      pushKey(event_kind.text, event.key);
    } else {
      return;
    }
    event.preventDefault();
  }

  // The screen pixel under the pointer, clamped to the frame; its last column gives x 640, as
  // the mouse driver allows when the mouse is pushed against the right edge.
  function screenPixel(event) {
    const rect = canvas.getBoundingClientRect();
    let x = Math.floor(((event.clientX - rect.left) * 640) / rect.width);
    const y = Math.floor(((event.clientY - rect.top) * 480) / rect.height);
    if (event.clientX + 1 >= rect.right) x = 640;
    return { x: Math.min(Math.max(x, 0), 640), y: Math.min(Math.max(y, 0), 479) };
  }

  // Where the program takes a press (its own layout of the screen): above the trace's end a press
  // sets a mark, in the menu band below it a left press picks the item at x / 90.
  const trace_end_y = 300;
  const menu_end_y = 350;
  const menu_item_width = 90;
  const prompting_menu_items = [3, 4]; // <recrd> and <load> ask for a line

  // One pointer at a time works the mouse: the first mouse, pen or finger down on the screen, until
  // it leaves; a second finger is no second button. A mouse's buttons are its own (PointerEvent's
  // bits are the driver's: 1 left, 2 right, 4 middle); a finger or a pen tip is the left button,
  // or the right one on the trace while the bar's mark switch says so.
  const pointer = { id: null, touch_bit: 1, held: 0 };
  let right_marks = false;
  let last_pointer_type = "mouse";

  function heldBits(event) {
    if (event.pointerType === "mouse") return event.buttons & 7;
    return (event.buttons & 1 ? pointer.touch_bit : 0) | (event.buttons & 2);
  }

  function pushButtons(event, bits) {
    const at = screenPixel(event);
    for (const bit of [1, 2, 4]) {
      if ((bits & bit) === (pointer.held & bit)) continue;
      const kind = bits & bit ? event_kind.button_down : event_kind.button_up;
      push({ kind, ...at, button: bit, shift: 0, name: "" });
    }
    pointer.held = bits;
  }

  function onPointerDown(event) {
    if (pointer.id !== null && pointer.id !== event.pointerId) return;
    const at = screenPixel(event);
    pointer.id = event.pointerId;
    pointer.touch_bit = right_marks && at.y < trace_end_y ? 2 : 1;
    canvas.setPointerCapture(event.pointerId);
    startSound();
    const opens_prompt = at.y >= trace_end_y && at.y < menu_end_y && prompting_menu_items.includes(Math.floor(at.x / menu_item_width));
    // Pressed where it was tapped: in full screen the line field opening moves the screen up.
    pushButtons(event, heldBits(event));
    if (event.pointerType !== "mouse" && opens_prompt && event.button === 0) beginLine();
    else focusScreen();
    event.preventDefault();
  }

  function onPointerMove(event) {
    if (pointer.id !== null && event.pointerId !== pointer.id) return;
    if (pointer.id === null && (event.pointerType !== "mouse" || event.buttons)) return;
    const bits = heldBits(event);
    if (bits !== pointer.held) pushButtons(event, bits);
    else push({ kind: event_kind.pointer_move, ...screenPixel(event), button: 0, shift: 0, name: "" });
  }

  function onPointerUp(event) {
    if (event.pointerId !== pointer.id) return;
    pushButtons(event, event.type === "pointerup" ? heldBits(event) : 0);
    if (pointer.held === 0) pointer.id = null;
  }

  // The line the program is reading at a prompt, typed in the page's text field: a phone's
  // keyboard shows only for a text field. An editable span, not an input: a browser's form filler
  // sends every page's inputs to its server for predictions, and retries while it cannot reach it,
  // waking the browser every few seconds of a rest. The field is focused by the tap that opens a prompt,
  // and let go once the program is back at its commands: an Enter sent, every key taken, and its
  // pointer shown (it hides it from taking a command until its next one). What is typed reaches
  // the program as keys, edits as Backspaces, however the device's keyboard made them.
  const line = { prompting: false, entered: false, sent: "" };
  const encoder = new TextEncoder();

  function beginLine() {
    Object.assign(line, { prompting: true, entered: false });
    clearLine();
    showPrompt(); // in full screen the field shows only while a prompt is up
    line_field.focus();
  }

  function endLine() {
    line.prompting = false;
    clearLine();
    if (document.activeElement === line_field) focusScreen();
    showPrompt();
  }

  function clearLine() {
    line_field.textContent = "";
    line.sent = "";
  }

  // What the field holds, on one line as an input keeps it.
  function lineText() {
    return line_field.textContent.replace(/[\r\n]/g, "");
  }

  function onLineInput() {
    const sent = [...line.sent];
    const typed = [...lineText()];
    let same = 0;
    while (same < sent.length && same < typed.length && sent[same] === typed[same]) ++same;
    const erased = encoder.encode(sent.slice(same).join("")).length; // the program keeps bytes
    for (let i = 0; i < erased; ++i) pushKey(event_kind.key, "Backspace");
    for (const character of typed.slice(same)) pushKey(event_kind.text, character);
    line.sent = typed.join("");
  }

  // Escape clears the program's line, as it clears the field; Backspace in an empty field still
  // takes back what was typed at the prompt some other way.
  function onLineKeyDown(event) {
    if (event.key === "Escape") {
      pushKey(event_kind.key, "Escape");
      clearLine();
    } else if (event.key === "Enter" && !event.isComposing) {
      onLineSubmit(event);
    } else if (event.key === "Backspace" && lineText() === "") {
      pushKey(event_kind.key, "Backspace");
    } else if (event.key !== "Enter" && event.key !== "Backspace" && program_keys.has(event.key)) {
      onKeyDown(event);
    }
  }

  // Enter, or a keyboard's new line (some phones' keyboards send no Enter key), sends the line.
  function onLineBeforeInput(event) {
    if (event.inputType === "insertParagraph" || event.inputType === "insertLineBreak") onLineSubmit(event);
  }

  function onLineSubmit(event) {
    event.preventDefault();
    onLineInput();
    pushKey(event_kind.key, "Enter");
    line.entered = true;
    clearLine();
  }

  // The bar's keys send what the keyboard's would. A press on the bar leaves focus where it was,
  // so that a phone's keyboard stays up while a prompt is answered.
  function onBarKey(event) {
    const name = event.currentTarget.dataset.key;
    startSound();
    pushKey(event_kind.key, name);
    if (name === "Enter" || name === "Escape") clearLine();
    if (name === "Enter") line.entered = true;
    if ((name === "F3" || name === "F4") && last_pointer_type !== "mouse") beginLine();
  }

  function toggleMarkSide(event) {
    right_marks = !right_marks;
    event.currentTarget.setAttribute("aria-pressed", String(right_marks));
    event.currentTarget.textContent = right_marks ? "Tap: right mark" : "Tap: left mark";
  }

  // The audio threads' code is taken as the page starts, as every other file of its build: taken
  // at the first sound or take, it could come from a newer build that took over in another tab
  // meanwhile. Where it cannot be held (no network, no worker), it is fetched as it is needed.
  const worklets = { audio: null, capture: null };

  function holdWorklets() {
    const hold = (name) =>
      fetch(name).then((response) => (response.ok ? response.blob() : Promise.reject()))
        .then((blob) => URL.createObjectURL(blob), () => name);
    worklets.audio = hold("audio_worklet.js");
    worklets.capture = hold("capture_worklet.js");
  }

  // Browsers start sound only from a click or key: the first one starts it.
  function startSound() {
    if (!sound.starting) sound.starting = openSound();
    return sound.starting;
  }

  async function openSound() {
    try {
      const context = new AudioContext({ sampleRate: 48000, latencyHint: "interactive" });
      sound.context = context;
      await context.audioWorklet.addModule(await worklets.audio);
      sound.output = new AudioWorkletNode(context, "sampler8-output", { numberOfInputs: 0, outputChannelCount: [1] });
      sound.output.connect(context.destination);
      watchStart(false); // a device's first opening may be slow in any engine: not judged
      await context.resume();
      sound.running = context.state === "running";
      sound_note.hidden = sound.running;
      settleSound();
    } catch (error) {
      sound_note.textContent = `No sound: ${error.message}`;
    }
  }

  function play(frames) {
    if (!sound.running) return;
    if (sound.held) sound.held.push(frames);
    else sound.output.port.postMessage(frames, [frames.buffer]);
  }

  function silence() {
    if (sound.running) sound.output.port.postMessage("drop");
    if (sound.held) sound.held = [];
    sound.silenced = true;
  }

  // Some engines' output stalls as it starts from rest: WebKit's clock stops for a second once
  // resumed, and what its audio thread rendered meanwhile is never heard; Firefox's resume can
  // take 2 s. The context's clock is watched as it starts, and a play from rest is held in the page
  // until the clock has kept the page's pace for steady_ms, so that it starts late instead of cut
  // short; an engine whose output has started clean clean_starts times since it last stalled plays
  // at once, and is still watched (the run of clean starts, a "c" each, is kept in the browser; a
  // stall ends it). One stall, as Chromium's after minutes at rest on a busy machine, is not held
  // against an engine for good.
  const steady_ms = 150;
  // A stall: a clock that has not kept pace this long after the start, or that kept it and then
  // stood this long; Chromium's, woken with a sink at rest, only stumbles for less.
  const late_ms = 500;
  const stop_ms = 300;
  const pace_ms = 50; // the clock's pace over this long (it moves by its callbacks' 10 to 20 ms)
  const look_ms = 10;
  const longest_hold_ms = 2500; // within the output's queue, which then drops
  const clean_starts = 2;

  function watchStart(judged = true) {
    const context = sound.context;
    const watch = ++sound.watch; // a later start takes over the watch
    const began_ms = performance.now();
    const seen = [[began_ms, context.currentTime]];
    let steady_since = null;
    let lost_since = null; // since when a clock that kept pace no longer does
    let stalled = false;
    if (!judged || sound.starts.length < clean_starts) sound.held = [];
    const look = () => {
      if (watch !== sound.watch) return;
      if (!sound.awake) return (sound.held = null);
      const now = [performance.now(), context.currentTime];
      seen.push(now);
      while (now[0] - seen[1][0] >= pace_ms) seen.shift();
      const then = seen[0];
      const pace = ((now[1] - then[1]) * 1000) / (now[0] - then[0]);
      const keeping = context.state === "running" && now[0] - then[0] >= pace_ms && pace > 0.5 && pace < 2;
      if (keeping) lost_since = null;
      else if (steady_since !== null || lost_since !== null) lost_since ??= now[0];
      const late = steady_since === null && lost_since === null && now[0] - began_ms > late_ms;
      if (!stalled && (late || (lost_since !== null && now[0] - lost_since >= stop_ms))) {
        stalled = true;
        if (judged) noteStart("stalls");
      }
      steady_since = keeping ? steady_since ?? then[0] : null;
      const steady = steady_since !== null && now[0] - steady_since >= steady_ms;
      if (steady || now[0] - began_ms >= longest_hold_ms) return started(judged, stalled);
      setTimeout(look, look_ms);
    };
    setTimeout(look, look_ms);
  }

  function noteStart(seen) {
    sound.starts = seen === "stalls" ? "" : (sound.starts + seen).slice(0, clean_starts);
    localStorage.setItem(output_starts_key, sound.starts);
  }

  function started(judged, stalled) {
    if (judged && !stalled) noteStart("c");
    const held = sound.held || [];
    sound.held = null;
    for (const frames of held) sound.output.port.postMessage(frames, [frames.buffer]);
  }

  function takeSilenced() {
    const silenced = sound.silenced;
    sound.silenced = false;
    return silenced;
  }

  // The context is suspended once the sound has rested this long: Firefox takes 2 s to resume one
  // suspended less than 2 s before, so a take or a play soon after another would start that late.
  const rest_linger_ms = 2000;

  function settleSound() {
    const awake = !sound.resting || capture.state === capture_state.pending || capture.state === capture_state.running;
    if (!sound.running || awake === sound.awake) return;
    sound.awake = awake;
    clearTimeout(sound.suspending);
    if (awake) {
      sound.context.resume();
      if (sound.suspended) watchStart();
      sound.suspended = false;
    } else {
      sound.held = null;
      ++sound.watch;
      sound.suspending = setTimeout(() => {
        sound.context.suspend();
        sound.suspended = true;
      }, rest_linger_ms);
    }
  }

  function soundWake() {
    sound.resting = false;
    settleSound();
  }

  // What is queued is silence by now: dropped, so that the next sound starts from an empty queue.
  function soundRest() {
    sound.resting = true;
    if (sound.running) sound.output.port.postMessage("drop");
    if (sound.held) sound.held = [];
    settleSound();
  }

  function refuseMicrophone(why) {
    capture.state = capture_state.unavailable;
    settleSound();
    microphone_note.textContent = `Recordings are silent: ${why}.`;
    microphone_note.hidden = false;
  }

  async function openCapture(attempt) {
    if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
      return refuseMicrophone("this browser gives the page no microphone (it needs https or localhost)");
    }
    let stream;
    try {
      stream = await navigator.mediaDevices.getUserMedia({
        audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false, channelCount: 1 },
      });
    } catch (error) {
      if (attempt !== capture.attempt) return;
      const why = {
        NotAllowedError: "the microphone was refused",
        NotFoundError: "no microphone was found",
        NotReadableError: "the microphone is busy",
      }[error.name];
      return refuseMicrophone(why || error.message);
    }
    await startSound();
    if (attempt !== capture.attempt || !sound.running) return stream.getTracks().forEach((track) => track.stop());
    capture.stream = stream;
    capture.stop_listening = await sampler8Microphone.listen(stream, sound.context, await worklets.capture, keepCaptured, () => {
      if (attempt === capture.attempt) noteLostMicrophone();
    });
    capture.state = capture_state.running;
  }

  function keepCaptured(frames) {
    capture.frames.push(frames);
    capture.queued += frames.length;
    while (capture.queued > most_captured_frames) capture.queued -= capture.frames.shift().length;
    if (resume_at_capture) {
      resume_at_capture = false;
      resumeAtEvent();
    }
  }

  // A microphone unplugged, or its track stopped, ends its frames: the take goes on in silence,
  // and the page says so at once.
  function noteLostMicrophone() {
    if (capture.lost) return;
    capture.lost = true;
    microphone_note.textContent = "The microphone went away during the recording: the rest of it is silent.";
    microphone_note.hidden = false;
  }

  function captureOpen() {
    if (capture.state !== capture_state.closed) return;
    capture.state = capture_state.pending;
    if (capture.lost) microphone_note.hidden = true;
    capture.lost = false;
    settleSound();
    openCapture(++capture.attempt);
  }

  function captureClose() {
    if (capture.state === capture_state.unavailable) return;
    ++capture.attempt;
    if (capture.stream) {
      capture.stop_listening();
      capture.stream.getTracks().forEach((track) => track.stop());
    }
    Object.assign(capture, { state: capture_state.closed, stream: null, stop_listening: null, frames: [], queued: 0 });
    settleSound();
  }

  function takeCapture(into) {
    let count = 0;
    while (count < into.length && capture.frames.length) {
      const chunk = capture.frames[0];
      const take = Math.min(into.length - count, chunk.length);
      into.set(chunk.subarray(0, take), count);
      count += take;
      capture.queued -= take;
      if (take === chunk.length) capture.frames.shift();
      else capture.frames[0] = chunk.subarray(take);
    }
    return count;
  }

  // The browser's storage keeps what the program wrote across reloads (database "sampler8", by
  // name), and each take as it records ("sampler8-takes", by when it began) until it is written: a
  // database of its own, so that a page of an earlier build still open holds up no upgrade. Each
  // use opens its own connection, closed once its transaction ends: an open one keeps the
  // browser's storage tending the database every few seconds while the program waits.
  const databases = { files: "sampler8", takes: "sampler8-takes" };

  function openStore(store_name) {
    return new Promise((resolve, reject) => {
      const request = indexedDB.open(databases[store_name], 1);
      request.onupgradeneeded = () => request.result.createObjectStore(store_name);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  async function changeStore(store_name, change) {
    const database = await openStore(store_name);
    const transaction = database.transaction(store_name, "readwrite");
    change(transaction.objectStore(store_name));
    database.close();
    return new Promise((resolve, reject) => {
      transaction.oncomplete = resolve;
      transaction.onabort = () => reject(transaction.error);
    });
  }

  // A file put in the store; the take it was recorded as, if any, is let go once the file is kept,
  // so that whatever ends the page the take is in one or the other.
  async function storeFile(name, bytes, take_id = null) {
    try {
      await changeStore("files", (files) => files.put(bytes, name));
      written.unstored.delete(name);
      announce({ stored: name });
      if (take_id !== null) await changeStore("takes", (takes) => takes.delete(take_id));
    } catch (error) {
      tellUnstored(name, error);
    }
  }

  function tellUnstored(name, error) {
    written.unstored.add(name);
    tellUnkept(`${name} could not be kept in this browser (${whyUnstored(error)}): download it before you leave the page.`);
  }

  // The page's tabs share one folder, as programs on the desktop share one: a file one tab keeps
  // is put in the others' folders and lists at once, so that none of them takes its name unseen,
  // and one it forgets leaves their lists. A file of that name that a tab could not store stays.
  const kept_channel = typeof BroadcastChannel === "function" ? new BroadcastChannel("sampler8-files") : null;

  function announce(message) {
    if (kept_channel) kept_channel.postMessage(message);
  }

  async function onKept({ data }) {
    if (data.forgot) return unlistFile(data.forgot);
    if (written.unstored.has(data.stored)) return;
    const [entry] = (await storedEntries("files", data.stored)) || [];
    if (!entry) return;
    writeFile(data.stored, entry[1]);
    listFile(data.stored, entry[1]);
  }

  function whyUnstored(error) {
    if (error && error.name === "QuotaExceededError") return "its storage for this page is full";
    return (error && (error.message || error.name)) || "its storage refused it";
  }

  // What the browser's storage would not keep is said beside the takes kept, not only to the console.
  function tellUnkept(text) {
    console.warn(`sampler8: ${text}`);
    take_note.append(Object.assign(document.createElement("span"), { textContent: text }));
    take_note.hidden = false;
  }

  // Every entry of a store, or the one of `key`.
  async function storedEntries(store_name, key = undefined) {
    try {
      const database = await openStore(store_name);
      const store = database.transaction(store_name).objectStore(store_name);
      database.close();
      const [keys, values] = await Promise.all(
        [store.getAllKeys(key), store.getAll(key)].map((request) => new Promise((resolve) => (request.onsuccess = () => resolve(request.result)))),
      );
      return keys.map((key, i) => [key, values[i]]);
    } catch (error) {
      return [];
    }
  }

  // The take in progress, as the host tells it before each yield (where its bytes start in the
  // program's memory, and how many there are so far): they are copied into the store every
  // quarter of a second, and whenever the page may be left, hidden or frozen, so that at most its
  // last half second is lost however the page ends.
  const take_store_interval_ms = 250;
  const sound_header_bytes = 16;
  const take = { id: null, name: "", start: 0, length: 0, stored_ms: 0, release: null, unkept: false };

  // A take is held by a lock while its page lives, so that another page does not take it for one
  // cut short.
  function takeLock(id) {
    return `sampler8 take ${id}`;
  }

  function takeProgress(target_path, start, length) {
    const name = nameInFolder(target_path);
    if (!name) return;
    if (name !== take.name || start !== take.start || length < take.length) {
      letTakeGo();
      Object.assign(take, { id: Date.now(), name, start, stored_ms: 0, unkept: false });
      navigator.locks?.request(takeLock(take.id), () => new Promise((resolve) => (take.release = resolve)));
    }
    take.length = length;
    showTakeProgress(name, start, length);
    if (performance.now() - take.stored_ms >= take_store_interval_ms) storeTake();
  }

  function letTakeGo() {
    if (take.release) take.release();
    Object.assign(take, { id: null, name: "", length: 0, release: null });
  }

  async function storeTake() {
    if (take.id === null) return;
    take.stored_ms = performance.now();
    const [id, entry] = [take.id, { name: take.name, bytes: HEAPU8.slice(take.start, take.start + take.length), at: Date.now() }];
    try {
      await changeStore("takes", (takes) => takes.put(entry, id));
    } catch (error) {
      if (take.id !== id || take.unkept) return;
      take.unkept = true;
      tellUnkept(`The recording to ${entry.name} cannot be kept in this browser as it records (${whyUnstored(error)}).`);
    }
  }

  // A take the page did not live to write, found at the next visit: kept beside the name it was
  // for, never over a file, as "NAME (recovered DATE TIME).snd" by the program's own rule, at the
  // time of its last store. A take with no sample is let go.
  function recoverTakes(takes) {
    const notes = [];
    for (const [id, entry] of takes) {
      if (entry.bytes.length <= sound_header_bytes) {
        changeStore("takes", (store) => store.delete(id));
        continue;
      }
      const kept = recoveredName(entry.name, new Date(entry.at));
      if (!kept) continue;
      writeFile(kept, entry.bytes);
      listFile(kept, entry.bytes);
      storeFile(kept, entry.bytes, id);
      const seconds = sampler8SoundFiles.seconds(sampler8SoundFiles.describe(entry.bytes)).toFixed(1);
      notes.push(`A recording to ${entry.name} was cut short at ${seconds} s: it is kept as ${kept}`);
    }
    take_note.replaceChildren(...notes.map((note) => Object.assign(document.createElement("span"), { textContent: note })));
    take_note.hidden = notes.length === 0;
  }

  const recovered_name_attempts = 100; // as the desktop tries

  function recoveredName(name, when) {
    const program = window.Module;
    const base = allocateUTF8(name);
    let kept = null;
    for (let attempt = 1; attempt <= recovered_name_attempts && !kept; ++attempt) {
      const made = program._web_recovered_take_name(base, when.getFullYear(), when.getMonth() + 1, when.getDate(),
                                                    when.getHours(), when.getMinutes(), attempt);
      if (!made) break;
      const candidate = UTF8ToString(made);
      if (!FS.analyzePath(`${folder}/${candidate}`).exists) kept = candidate;
    }
    program._free(base);
    return kept;
  }

  // The files kept in this browser, each offered as the sound file and as a WAV at its own rate,
  // with what it holds.
  function blobUrl(bytes, type) {
    return URL.createObjectURL(new Blob([bytes], { type }));
  }

  function wavName(name) {
    const stem = name.replace(/\.[^.]*$/, "");
    return stem && `${stem}.wav` !== name ? `${stem}.wav` : `${name}.wav`;
  }

  function aboutSound(bytes) {
    const sound = sampler8SoundFiles.describe(bytes);
    if (sound.rate_code === null) return ` (format ${bytes[8]}: not a sound the program plays) `;
    const raw = sound.header ? "" : ", raw samples";
    return ` ${sampler8SoundFiles.seconds(sound).toFixed(1)} s at rate code ${sound.rate_code}${raw} `;
  }

  async function listFile(name, bytes) {
    await runtime_ready;
    let item = written.links.get(name);
    if (!item) {
      item = { li: document.createElement("li"), sound: document.createElement("a"), about: document.createElement("span"),
               wav: document.createElement("a") };
      item.sound.download = item.sound.textContent = name;
      item.wav.download = wavName(name);
      item.wav.textContent = "WAV";
      const load = document.createElement("button");
      load.type = "button";
      load.textContent = "Load";
      load.setAttribute("aria-label", `Load ${name}`);
      load.addEventListener("click", () => loadByName(name));
      const forget = document.createElement("button");
      forget.type = "button";
      forget.textContent = "Forget";
      forget.addEventListener("click", () => forgetFile(name));
      forget.setAttribute("aria-label", `Forget ${name}`);
      item.li.append(item.sound, item.about, item.wav, " ", load, " ", forget);
      written_list.append(item.li);
      written.links.set(name, item);
      if (written.links.size === 1) keepSafe();
    } else {
      URL.revokeObjectURL(item.sound.href);
      URL.revokeObjectURL(item.wav.href);
    }
    item.sound.href = blobUrl(bytes, "application/octet-stream");
    item.about.textContent = aboutSound(bytes);
    const wav = sampler8SoundFiles.wavOf(bytes);
    item.wav.hidden = !wav;
    item.wav.href = wav ? blobUrl(wav, "audio/wav") : "";
    written_list.parentElement.hidden = false;
  }

  // A kept file is no longer kept: it stays in the program's folder until the page is left.
  async function forgetFile(name) {
    if (!confirm(`Forget ${name}? It will be gone from this browser once the page is left.`)) return focusScreen();
    unlistFile(name);
    try {
      await changeStore("files", (files) => files.delete(name));
      announce({ forgot: name });
    } catch (error) {
      console.warn(`sampler8: ${name} could not be forgotten: ${error.message}`);
    }
    focusScreen();
  }

  function unlistFile(name) {
    const item = written.links.get(name);
    if (!item) return;
    URL.revokeObjectURL(item.sound.href);
    URL.revokeObjectURL(item.wav.href);
    item.li.remove();
    written.links.delete(name);
  }

  // Asks the browser to keep the stored files through its clean-up when space runs short.
  async function keepSafe() {
    if (!navigator.storage || !navigator.storage.persist) return;
    const safe = (await navigator.storage.persisted()) || (await navigator.storage.persist());
    document.getElementById("kept-note").textContent = safe
      ? "Files kept in this browser, safe from its clean-up:"
      : "Files kept in this browser (it may clear them when it runs short of space):";
  }

  function offerWritten() {
    written.scheduled = false;
    for (const node of written.nodes) {
      const path = FS.getPath(node);
      const name = nameInFolder(path);
      const found = FS.analyzePath(path);
      if (!name || !found.exists || found.object !== node) continue; // removed, or moved away
      const bytes = FS.readFile(path);
      listFile(name, bytes);
      const written_take = name === take.name ? take.id : null;
      if (written_take !== null) {
        letTakeGo();
        showTakeDone(name, bytes);
      }
      storeFile(name, bytes, written_take);
    }
    written.nodes.clear();
  }

  function nameInFolder(path) {
    return path.startsWith(`${folder}/`) && !path.slice(folder.length + 1).includes("/") ? path.slice(folder.length + 1) : null;
  }

  // The program writes a new file beside the old one and renames it over: a file it closed after
  // writing is known by its node, and offered under the name it has once the page runs again.
  function watchWrites() {
    const close = FS.close;
    FS.close = (stream) => {
      const node = stream.node;
      const writing = (stream.flags & 3) !== 0 && !written.page_writing;
      const result = close(stream);
      if (writing && node && FS.isFile(node.mode)) noteWritten(node);
      return result;
    };
  }

  function noteWritten(node) {
    written.nodes.add(node);
    if (!written.scheduled) setTimeout(offerWritten, 0);
    written.scheduled = true;
  }

  // Written beside the name and renamed over it, as the program replaces a file: a file of another
  // tab written over one the program is reading leaves it the whole old file, not a cut one.
  function writeFile(name, bytes) {
    written.page_writing = true;
    const part = `${folder}/.${name}.part`;
    FS.writeFile(part, bytes);
    FS.rename(part, `${folder}/${name}`);
    written.page_writing = false;
  }

  // An added file never replaces one kept: a name taken is kept beside it by the desktop's rule,
  // "voice (2).snd", then " (3)" and on, its stem cut at a character so that it fits a file name's
  // 255 bytes. Taken means in the folder or in the browser's storage, where another tab may have
  // kept it, and names that differ only in case count as one: a download to Windows or macOS
  // would make them one file.
  const file_name_bytes_max = 255;
  const extension_bytes_max = 16; // a longer tail after a dot is no extension
  const beside_name_attempts = 1000;

  function utf8Length(text) {
    return encoder.encode(text).length;
  }

  // A name split into its stem and its extension, the stem cut at a character so that the stem,
  // `mark` and the extension fit a file name.
  function fittedName(name, mark) {
    const dot = name.lastIndexOf(".");
    const split = dot > 0 && utf8Length(name.slice(dot)) <= extension_bytes_max ? dot : name.length;
    const tail = mark + name.slice(split);
    const stem = [...name.slice(0, split)];
    while (stem.length && utf8Length(stem.join("") + tail) > file_name_bytes_max) stem.pop();
    return stem.join("") + tail;
  }

  function besideName(name, attempt) {
    return fittedName(name, ` (${attempt})`);
  }

  // A name the load prompt takes as it is: no control character (a file picked on Linux may have
  // one, which the prompt would act on), and no trailing dot or space, which a DOS name and a
  // download to Windows both lose.
  function addedName(name) {
    return fittedName(name.replace(/[\x00-\x1f\x7f]/g, "_").replace(/[. ]+$/, "") || "sound", "");
  }

  function folded(name) {
    return name.toLowerCase().replace(/[. ]+$/, "");
  }

  function freeName(wanted, stored_names) {
    const taken = new Set([...FS.readdir(folder), ...stored_names].map(folded));
    for (let attempt = 1; attempt <= beside_name_attempts; ++attempt) {
      const name = attempt === 1 ? wanted : besideName(wanted, attempt);
      if (!taken.has(folded(name))) return name;
    }
    return null;
  }

  // The name is chosen and the file stored in one transaction, so that two tabs adding at once
  // never take one name. A store that refuses the file (its quota) still leaves it a name no
  // other kept file has, and the file is kept in the folder for this visit.
  function claimName(wanted, bytes) {
    return new Promise((resolve) => {
      let name = null;
      const unstored = (error) => resolve({ name: name || freeName(wanted, []), error });
      openStore("files").then((database) => {
        const transaction = database.transaction("files", "readwrite");
        const files = transaction.objectStore("files");
        let refused = null;
        files.getAllKeys().onsuccess = (event) => {
          name = freeName(wanted, event.target.result);
          try {
            if (name) files.put(bytes, name);
          } catch (error) {
            refused = error;
            transaction.abort();
          }
        };
        database.close();
        transaction.oncomplete = () => resolve({ name, error: null });
        transaction.onabort = () => unstored(refused || transaction.error);
      }, unstored);
    });
  }

  async function keepAdded(wanted, bytes) {
    const { name, error } = await claimName(wanted, bytes);
    if (!name) return null;
    writeFile(name, bytes);
    listFile(name, bytes);
    if (error) tellUnstored(name, error);
    else announce({ stored: name });
    return name;
  }

  function keptAs(name, wanted) {
    return name === wanted ? name : `${name} (${wanted} is taken)`;
  }

  // A sound file, with its header or raw, is added as it is; an audio file is made into one first,
  // read only as far as the sound file takes. Sniffed from its first bytes.
  const head_bytes = 65536;
  const most_raw_bytes = 64 << 20; // far beyond the 256,000 bytes a load reads

  async function addFile(file, added) {
    const no_name = `${file.name}: every name beside it is taken: nothing was added`;
    try {
      const head = new Uint8Array(await file.slice(0, head_bytes).arrayBuffer());
      const source = sampler8SoundFiles.hasHeader(head) ? null : sampler8SoundFiles.audioSource(file.name, head);
      if (!source) {
        if (file.size > most_raw_bytes) return `${file.name} is no audio file and too large to be a sound file: nothing was added`;
        const wanted = addedName(file.name);
        const name = await keepAdded(wanted, new Uint8Array(await file.arrayBuffer()));
        if (!name) return no_name;
        added.push(name);
        return name === file.name ? `Added ${name}: load it with F4` : `Added ${file.name} as ${keptAs(name, wanted)}: load it with F4`;
      }
      await runtime_ready;
      const sound = await sampler8SoundFiles.toSoundFile(file, head, source);
      const wanted = addedName(sound.name);
      const name = await keepAdded(wanted, sound.bytes);
      if (!name) return no_name;
      added.push(name);
      const cut = sound.cut ? " (cut to the 255,968 samples a sound file holds)" : "";
      return `${file.name} was converted to ${keptAs(name, wanted)}: ${sound.seconds.toFixed(1)} s at rate code ${sound.rate_code}${cut}; load it with F4`;
    } catch (error) {
      return `${file.name} could not be read as audio (${error.message || error}): nothing was added`;
    }
  }

  // Files dropped on the page are added, and the first of them loaded, as a drop on the desktop's
  // window loads it; picked files are only added.
  async function addFiles(files, load_first = false) {
    const notes = [];
    const added = [];
    for (const file of files) notes.push(await addFile(file, added));
    if (notes.length) file_note.replaceChildren(...notes.map((note) => Object.assign(document.createElement("span"), { textContent: note })));
    if (load_first && added.length) loadByName(added[0]);
    focusScreen();
  }

  // Every folder but the program's takes no new file, so that a name outside it, which the page
  // could not keep, is refused when the program makes it ("Could not open %s"). (/proc/self
  // is listed but cannot be looked at.)
  function closeOtherFolders(path) {
    for (const entry of FS.readdir(path)) {
      const inside = `${path === "/" ? "" : path}/${entry}`;
      if (entry === "." || entry === ".." || inside === folder) continue;
      let mode = 0;
      try {
        mode = FS.lstat(inside).mode;
      } catch (error) {}
      if (FS.isDir(mode)) closeOtherFolders(inside);
    }
    if (path !== folder) FS.chmod(path, 0o555);
  }

  // Before the program starts: its folder with the demo sound and the files kept from before; the
  // takes cut short before, but not those another page still records, are kept once the program's
  // code can name them.
  const takes_cut_short = [];

  async function prepareFolder() {
    FS.mkdir(folder);
    closeOtherFolders("/");
    FS.chdir(folder);
    const demo = await fetch("demo.snd");
    if (demo.ok) writeFile("demo.snd", new Uint8Array(await demo.arrayBuffer()));
    for (const [name, bytes] of await storedEntries("files")) {
      writeFile(name, bytes);
      listFile(name, bytes);
    }
    const held = new Set(navigator.locks ? (await navigator.locks.query()).held.map((lock) => lock.name) : []);
    takes_cut_short.push(...(await storedEntries("takes")).filter(([id]) => !held.has(takeLock(id))));
    watchWrites();
    if (kept_channel) kept_channel.onmessage = onKept;
  }

  // A normal quit ends with the console's row count (FIDELITY.md): any other status is not one.
  const quit_status = 25;

  function showEnd(text, status_text) {
    document.getElementById("ended-text").textContent = text;
    document.getElementById("ended-status").textContent = status_text;
    ended.hidden = false;
    showMarks();
    document.getElementById("restart").focus();
  }

  function showExit(status) {
    showEnd(status === quit_status ? "sampler8 has quit" : "sampler8 ended abnormally", `exit status ${status}`);
  }

  // The next key goes to the program after any of the page's own controls was used: to the screen,
  // or to the text field while it takes a prompt's line.
  function focusScreen() {
    if (ended.hidden) (line.prompting ? line_field : canvas).focus({ preventScroll: true });
  }

  // Keys typed anywhere on the page reach the program, except where they work a control of the
  // page's own (a button, a link, a text field). The file picker is not one: a browser leaves
  // focus there once its dialog closes.
  function onPageKeyDown(event) {
    if (event.target.closest("button, a, select, textarea, input:not([type=file]), [contenteditable]")) return;
    onKeyDown(event);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else layout.requestFullscreen().catch(() => {});
  }

  // The service worker keeps this build's files for offline use. A newer build's worker waits
  // until the page lets it take over, and the page then reloads to run the new build whole.
  async function keepOffline() {
    if (!navigator.serviceWorker) return;
    const note = document.getElementById("update-note");
    let taking_over = false;
    try {
      const registration = await navigator.serviceWorker.register("sw.js");
      let superseded = false; // a new build took over from another tab
      const offer = () => (note.hidden = !(superseded || (registration.waiting && navigator.serviceWorker.controller)));
      offer();
      registration.addEventListener("updatefound", () => registration.installing.addEventListener("statechange", offer));
      document.getElementById("update").addEventListener("click", () => {
        taking_over = true;
        if (registration.waiting) registration.waiting.postMessage("take over");
        else location.reload();
      });
      // A new build started from another tab: this page runs on with the files it started with,
      // and "Start it" reloads it. (A first visit's worker taking the page is no new build.)
      const started_offline = navigator.serviceWorker.controller !== null;
      navigator.serviceWorker.addEventListener("controllerchange", () => {
        if (taking_over) location.reload();
        superseded = started_offline;
        offer();
      });
    } catch (error) {
      console.warn(`sampler8: not kept for offline use: ${error.message}`);
    }
  }

  // The program's JavaScript names the SHA-256 of the WebAssembly it was linked with. A
  // WebAssembly of another build (a stale copy in the browser's HTTP cache) is said, and fetched
  // again past every cache; where the server's does not fit either, the program's JavaScript was
  // the stale one: the page's files are fetched again and the page reloads, once.
  const build_note = document.getElementById("build-note");
  const page_files = ["./", "index.html", "page.js", "sound_files.js", "microphone.js", "style.css",
                      "audio_worklet.js", "capture_worklet.js", "sampler8.js", "sampler8.wasm"];

  async function sha256(bytes) {
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
    return [...digest].map((byte) => byte.toString(16).padStart(2, "0")).join("");
  }

  async function programBytes(cache) {
    const response = await fetch("sampler8.wasm", { cache, credentials: "same-origin" });
    if (!response.ok) throw new Error(`sampler8.wasm: ${response.status} ${response.statusText}`);
    return response.arrayBuffer();
  }

  async function programInstance(imports) {
    const linked = window.Module.wasmSha256;
    let bytes = await programBytes("default");
    if (linked && window.crypto.subtle && (await sha256(bytes)) !== linked) {
      build_note.textContent = "sampler8's code and its WebAssembly came from two builds: they are fetched again.";
      build_note.hidden = false;
      bytes = await programBytes("reload");
      if ((await sha256(bytes)) !== linked) return refetchPage(linked);
    }
    sessionStorage.removeItem("sampler8 refetched");
    return WebAssembly.instantiate(bytes, imports);
  }

  function refillCache(worker) {
    return new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = (event) => resolve(event.data);
      worker.postMessage("refill", [channel.port2]);
    });
  }

  async function refetchPage(linked) {
    if (sessionStorage.getItem("sampler8 refetched") === linked) {
      showEnd("sampler8's files on this server are of two builds", "its code and its WebAssembly differ even as the server gives them now");
      return new Promise(() => {});
    }
    sessionStorage.setItem("sampler8 refetched", linked);
    const worker = navigator.serviceWorker && navigator.serviceWorker.controller;
    if (worker) await refillCache(worker);
    await Promise.all(page_files.map((name) => fetch(name, { cache: "reload" }).catch(() => null)));
    location.reload();
    return new Promise(() => {});
  }

  // Opened from a file, the page cannot load its WebAssembly: it says so instead of starting.
  function start() {
    if (location.protocol === "file:") {
      document.getElementById("served-hint").hidden = false;
      return;
    }
    keepOffline();
    holdWorklets();
    window.Module = {
      preRun: [
        () => {
          addRunDependency("folder");
          prepareFolder().finally(() => removeRunDependency("folder"));
        },
      ],
      instantiateWasm: (imports, receive) => {
        programInstance(imports).then(
          (made) => receive(made.instance, made.module),
          (error) => showEnd("sampler8 could not start", error.message || String(error)),
        );
        return {};
      },
      onRuntimeInitialized: () => {
        recoverTakes(takes_cut_short);
        runtimeReady();
      },
      onExit: showExit,
      onAbort: (what) => showEnd("sampler8 ended abnormally", String(what)),
    };
    const program = document.createElement("script");
    program.src = "sampler8.js";
    document.body.append(program);
  }

  // Leaving the page in the middle of a take ends it: the browser asks first, and what it has
  // recorded is stored as the page goes, or is hidden or frozen (after which it may be ended unasked).
  window.addEventListener("beforeunload", (event) => {
    if (capture.state === capture_state.running) event.preventDefault();
  });
  window.addEventListener("pagehide", storeTake);
  document.addEventListener("freeze", storeTake);
  document.addEventListener("visibilitychange", () => document.hidden && storeTake());
  window.addEventListener("keydown", onPageKeyDown);
  canvas.addEventListener("contextmenu", (event) => event.preventDefault());
  canvas.addEventListener("pointerdown", onPointerDown);
  canvas.addEventListener("pointermove", onPointerMove);
  canvas.addEventListener("pointerup", onPointerUp);
  canvas.addEventListener("pointercancel", onPointerUp);
  canvas.addEventListener("lostpointercapture", onPointerUp);
  document.addEventListener("pointerdown", (event) => (last_pointer_type = event.pointerType), true);
  for (const button of document.querySelectorAll("#bar button")) {
    button.addEventListener("pointerdown", (event) => event.preventDefault());
    if (button.dataset.key) button.addEventListener("click", onBarKey);
  }
  document.getElementById("mark-side").addEventListener("click", toggleMarkSide);
  for (const option of document.querySelectorAll("#options button")) option.addEventListener("click", toggleOption);
  document.getElementById("demo").addEventListener("click", () => loadByName("demo.snd"));
  // A browser that knows no plain-text editing edits it as rich text, of which only the text counts.
  if (!line_field.isContentEditable) line_field.contentEditable = "true";
  line_field.addEventListener("input", onLineInput);
  line_field.addEventListener("keydown", onLineKeyDown);
  line_field.addEventListener("beforeinput", onLineBeforeInput);
  const pick = document.getElementById("pick");
  pick.addEventListener("change", () => addFiles(pick.files));
  pick.addEventListener("cancel", focusScreen);
  document.addEventListener("dragover", (event) => event.preventDefault());
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    addFiles(event.dataTransfer.files, true);
  });
  document.getElementById("restart").addEventListener("click", () => location.reload());
  const fullscreen = document.getElementById("fullscreen");
  fullscreen.hidden = !document.fullscreenEnabled;
  fullscreen.addEventListener("click", toggleFullscreen);
  document.getElementById("controls").addEventListener("click", focusScreen);
  written_list.addEventListener("click", (event) => event.target.closest("a") && setTimeout(focusScreen, 0));
  document.addEventListener("fullscreenchange", fit);
  // The runtime ends the program by throwing its exit status through the page's last await.
  window.addEventListener("unhandledrejection", (event) => {
    if (typeof ExitStatus !== "undefined" && event.reason instanceof ExitStatus) event.preventDefault();
  });
  // A phone's layout viewport is known only once the page is laid out, and changes as it turns.
  window.addEventListener("resize", fit);
  window.addEventListener("load", fit);
  loadOptions();
  canvas.focus({ preventScroll: true });
  start();

  return {
    yieldFor, waitForEvent, present, showText, showPointer, soundRunning: () => sound.running, play, soundWake, soundRest,
    takeSilenced, captureState: () => capture.state,
    captureOpen, captureClose, takeCapture, takeProgress, peekEvent: () => events[0], dropEvent: () => events.shift(),
    sound, firstFrameMs: () => first_frame_ms,
  };
})();
