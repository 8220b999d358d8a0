// Writes 8-bit RGB pixels as a PNG file with uncompressed deflate blocks.
#pragma once
#include <cstdint>

bool write_png_rgb(const char* path, const uint8_t* rgb, int width, int height);
