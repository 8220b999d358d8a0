// The last step of a program that wrote to standard output: what it wrote there must have
// arrived, or the program says so and fails, since a text sent to a full disk, to /dev/full or
// to a closed descriptor is lost though every call that buffered it succeeded.
#pragma once

// Sends on what is buffered, as before a message on standard error; the reason of a failure is
// kept for close_standard_output to tell.
void flush_standard_output();
// Flushes and closes standard output. True when all that was written to it arrived; else tells
// why on standard error, after the program's name, and gives false.
bool close_standard_output(const char* program);
