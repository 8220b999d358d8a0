/*
 * Writes header and samples to an output that is finished only when both went in, and abandoned
 * otherwise.
 */
#include "convert/sound_write.h"

#include "convert/output_file.h"
#include "sound/sound_header.h"

Status write_sound_file(const std::string& path, const InputFile& input, int rate_code,
                        const std::vector<uint8_t>& samples) {
  OutputFile output;
  Status status = begin_output(path, input, output);
  if (!status.ok) return status;
  // The cast keeps the low 8 bits, so the code must already lie within 0..255.
  const SoundHeader header = make_sound_header(uint8_t(rate_code));
  status = write_output(output, &header, sizeof header);
  if (status.ok) status = write_output(output, samples.data(), samples.size());
  if (!status.ok) {
    abandon_output(output);
    return status;
  }
  return finish_output(output);
}
