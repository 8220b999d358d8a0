// The window's title tells what the emulated screen does not: the file of the sound in memory,
// and while the sound driver runs whether it plays or records. It starts with "sampler8".
#pragma once

// Once per slice, before the host takes the converter's writes.
void desktop_title_slice(bool sound_driver_running);
