/*
 * Builds the whole PNG in memory, then writes it with one call. The pixels become rows, the rows a
 * zlib stream of stored blocks, and that stream the data of a single chunk between header and end.
 * The chunk lengths, their checksums and the zlib trailer all go through one big-endian writer.
 */
#include "platform/host/scripted/png_file.h"

#include <cstdio>
#include <vector>

namespace {

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0u - (crc & 1) is all ones when the low bit is set, else zero, so the polynomial is applied
    // without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void put_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put32(out, uint32_t(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The checksum covers the type and data but not the length, so `start` is taken after the length
  // is written.
  put32(out, crc32(&out[start], out.size() - start));
}

}  // namespace

bool write_png_rgb(const char* path, const uint8_t* rgb, int width, int height) {
  std::vector<uint8_t> raw;  // each row: filter byte 0, then the pixels
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgb + size_t(y) * width * 3, rgb + size_t(y + 1) * width * 3);
  }
  std::vector<uint8_t> zlib = {0x78, 0x01};
  // Adler-32 of the uncompressed rows, which ends the zlib stream.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  // A stored block's length field is 16 bits: 70000 bytes become blocks of 65535 and 4465, the
  // second marked last. Empty input still gets one final block.
  for (size_t at = 0; at < raw.size() || at == 0;) {
    size_t size = raw.size() - at < 65535 ? raw.size() - at : 65535;
    bool last = at + size == raw.size();
    zlib.push_back(last ? 1 : 0);
    zlib.push_back(uint8_t(size));
    zlib.push_back(uint8_t(size >> 8));
    zlib.push_back(uint8_t(~size));
    zlib.push_back(uint8_t(~size >> 8));
    zlib.insert(zlib.end(), raw.begin() + long(at), raw.begin() + long(at + size));
    at += size;
    if (last) break;
  }
  put32(zlib, b << 16 | a);

  std::vector<uint8_t> header;
  put32(header, uint32_t(width));
  put32(header, uint32_t(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  put_chunk(file, "IHDR", header);
  put_chunk(file, "IDAT", zlib);
  put_chunk(file, "IEND", {});

  FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // fclose runs first, so the file is closed after a short write too, and a failed flush counts as
  // failure.
  return std::fclose(out) == 0 && ok;
}
