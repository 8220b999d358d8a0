// The cut of a source longer than a sound file holds, shared by the converter and the browser
// page: the first samples a recording holds are kept, quantised, and the rest told of.
#pragma once
#include <cstddef>

#include "convert/dither.h"

// Quantises as many of the `count` samples of `signal` as the recording still has room for; a
// sample beyond the room sets `cut`, which tells that the source was cut.
void keep_recordable(Quantizer& quantizer, const float* signal, size_t count, bool& cut);
