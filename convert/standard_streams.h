// Standard input, output and error that the converter was started without. Each is held by a
// descriptor that every read and write refuses, so that no file the converter opens takes its
// number: a message would go into an output file, or an input pass for standard output.
#pragma once

// At the start, before anything is opened.
void hold_closed_standard_streams();
// Whether standard input (0), output (1) or error (2) was closed at the start.
bool standard_stream_was_closed(int fd);
