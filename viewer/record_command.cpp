#include "viewer/record_command.h"

#include "platform/dos/dos_console.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/text_format.h"
#include "sound/recorder.h"
#include "viewer/screen.h"

namespace {

constexpr uint32_t record_span_bytes = 256000;  // header slot and the first 255984 samples
constexpr uint16_t highest_rate_code = 255;
constexpr uint16_t input_selector = 0;
constexpr uint32_t write_chunk_bytes = 64000;

void report(ProgramState& state, const char* template_text) {
  format_text(state.message, message_capacity, template_text, {state.file_name_line});
  show_message(state.message);
}

// Takes the key that ended the recording whole, so that it acts as no command.
void take_stop_key() {
  if (key_waiting() && read_key() == 0) read_key();
}

// Writes `count` bytes from the header slot on, in chunks the DOS call can carry.
void write_recording(ProgramState& state, uint32_t count) {
  FarPointer at = header_slot_address(state.buffer);
  while (count > 0) {
    uint16_t chunk = uint16_t(count < write_chunk_bytes ? count : write_chunk_bytes);
    uint16_t written = 0;
    if (write_file(state.file_handle, at, chunk, written) != 0) {
      report(state, "Error writing to %s");
      written = chunk;
    } else if (written == 0) {
      report(state, "Error writing to %s");  // a full disk: nothing more will fit
      return;
    }
    count -= written;
    at = far_at(at.segment, uint32_t(at.offset) + written);
  }
}

}  // namespace

void record_command(ProgramState& state) {
  prompt_line("File to record: ", state.file_name_line, file_name_capacity);
  prompt_line("Rate: ", state.rate_line, rate_line_capacity);
  // A rate the recorder cannot take, judged as typed (65536 is not 0), changes nothing: the sound
  // in memory, the rate code and any file of that name stay as they were.
  if (!parse_int_within(state.rate_line, highest_rate_code)) {
    show_message("Rate must be 0 to 255: nothing recorded");
    return;
  }
  state.rate_code = parse_int(state.rate_line);
  fill_bytes(sample_address(state.buffer, 0), sample_area_bytes + guard_bytes, silence);
  bool have_file = create_file(state.file_name_line, 0, state.file_handle) == 0;
  if (!have_file) report(state, "Could not open %s");
  prompt_line("Press <ENTER> to begin recording, then any key to stop", state.message, message_capacity);

  // A break that stops the recording ends the program only once the file is written.
  console_hold_break(true);
  uint32_t count = record_sound(header_slot_address(state.buffer), record_span_bytes, state.rate_code, input_selector);
  take_stop_key();
  if (have_file) {
    write_recording(state, count);
    // The take replaces the old file only once it is all written; if it is not, the old file
    // stays as it was and the message says the take was not saved.
    if (close_file(state.file_handle) != 0) report(state, "Error writing to %s");
  } else {
    report(state, "Could not open %s");  // the prompt covered it: the sound is not saved
  }
  console_hold_break(false);
}
