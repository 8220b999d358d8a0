// Build-time tool: reads a PSF1 or PSF2 console font with 8x16 glyphs on standard input and
// prints a C++ table of 256 glyphs indexed by Latin-1 code, using the font's Unicode map.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <vector>

namespace {

constexpr int glyph_height = 16;

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

// Decodes one UTF-8 sequence starting at `at`; advances `at`.
uint32_t next_utf8(const std::vector<uint8_t>& b, size_t& at) {
  uint8_t lead = b[at++];
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 0; i < extra && at < b.size(); ++i) cp = cp << 6 | (b[at++] & 0x3F);
  return cp;
}

}  // namespace

int main() {
  std::vector<uint8_t> font((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  size_t glyph_bytes = 0, glyph_count = 0, glyph_start = 0;
  bool psf2 = false, has_map = false;
  if (font.size() >= 4 && font[0] == 0x36 && font[1] == 0x04) {
    glyph_count = (font[2] & 1) ? 512 : 256;
    has_map = font[2] & 2;
    glyph_bytes = font[3];
    glyph_start = 4;
  } else if (font.size() >= 32 && le32(font, 0) == 0x864AB572) {
    psf2 = true;
    glyph_start = le32(font, 8);
    has_map = le32(font, 12) & 1;
    glyph_count = le32(font, 16);
    glyph_bytes = le32(font, 20);
    if (le32(font, 24) != glyph_height || le32(font, 28) != 8) glyph_bytes = 0;
  }
  if (glyph_bytes != glyph_height || font.size() < glyph_start + glyph_count * glyph_bytes) {
    std::fprintf(stderr, "font_table_gen: not a PSF font with 8x16 glyphs\n");
    return 1;
  }

  // Glyph for each Latin-1 code; without a map the glyph index is the code.
  std::vector<int> glyph_of(256, -1);
  if (!has_map) {
    for (int c = 0; c < 256 && size_t(c) < glyph_count; ++c) glyph_of[c] = c;
  } else {
    size_t at = glyph_start + glyph_count * glyph_bytes;
    for (size_t g = 0; g < glyph_count && at < font.size(); ++g) {
      bool in_sequence = false;
      while (at < font.size()) {
        uint32_t cp;
        if (psf2) {
          if (font[at] == 0xFF) {
            ++at;
            break;
          }
          if (font[at] == 0xFE) {
            ++at;
            in_sequence = true;
            continue;
          }
          cp = next_utf8(font, at);
        } else {
          if (at + 1 >= font.size()) {
            at = font.size();
            break;
          }
          cp = font[at] | font[at + 1] << 8;
          at += 2;
          if (cp == 0xFFFF) break;
          if (cp == 0xFFFE) {
            in_sequence = true;
            continue;
          }
        }
        if (!in_sequence && cp < 256 && glyph_of[cp] < 0) glyph_of[cp] = int(g);
      }
    }
  }

  std::printf("// Generated at build time from a console font; do not edit.\n");
  std::printf("#include \"platform/dos/font8x16.h\"\n\nconst uint8_t font8x16[256][16] = {\n");
  for (int c = 0; c < 256; ++c) {
    std::printf("  {");
    for (int row = 0; row < glyph_height; ++row) {
      int g = glyph_of[c];
      unsigned bits = g < 0 ? 0 : font[glyph_start + size_t(g) * glyph_bytes + row];
      std::printf("0x%02X%s", bits, row + 1 < glyph_height ? "," : "");
    }
    std::printf("},\n");
  }
  std::printf("};\n");
  return 0;
}
