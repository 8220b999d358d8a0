/*
 * Passes a block on to the quantiser, shortened to the room left.
 */
#include "convert/recording_cut.h"

#include <algorithm>

#include "convert/sound_read.h"

void keep_recordable(Quantizer& quantizer, const float* signal, size_t count, bool& cut) {
  // Unsigned: the quantiser must not already hold more than recording_max_samples, or this wraps.
  const size_t room = recording_max_samples - quantizer.samples.size();
  if (count > room) cut = true;
  quantize(quantizer, signal, std::min(count, room));
}
