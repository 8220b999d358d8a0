/*
 * Turns libsndfile's format codes and a peak level into short texts for the user. A format code
 * packs the container and the kind of samples into separate bits, so each part is masked out and
 * looked up in a table of its own, and the two names are joined. No state is kept, and an unlisted
 * code yields text too, so callers have no failure to handle.
 */
#include "convert/audio_format.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>

namespace {

struct FormatName {
  // Container bits alone or sample bits alone, not a full code: SF_FORMAT_WAV | SF_FORMAT_PCM_16
  // equals no entry in either table.
  int code;
  const char* name;
};

constexpr FormatName containers[] = {
    {SF_FORMAT_WAV, "WAV"},
    {SF_FORMAT_AIFF, "AIFF"},
    {SF_FORMAT_AU, "Sun/NeXT audio (.snd, .au)"},
    {SF_FORMAT_RAW, "raw"},
    {SF_FORMAT_PAF, "PAF"},
    {SF_FORMAT_SVX, "8SVX"},
    {SF_FORMAT_NIST, "NIST SPHERE"},
    {SF_FORMAT_VOC, "Creative VOC"},
    {SF_FORMAT_IRCAM, "IRCAM"},
    {SF_FORMAT_W64, "Wave64"},
    {SF_FORMAT_MAT4, "MATLAB 4"},
    {SF_FORMAT_MAT5, "MATLAB 5"},
    {SF_FORMAT_PVF, "PVF"},
    {SF_FORMAT_XI, "FastTracker XI"},
    {SF_FORMAT_HTK, "HTK"},
    {SF_FORMAT_SDS, "MIDI sample dump"},
    {SF_FORMAT_AVR, "AVR"},
    {SF_FORMAT_WAVEX, "WAV (extensible)"},
    {SF_FORMAT_SD2, "Sound Designer II"},
    {SF_FORMAT_FLAC, "FLAC"},
    {SF_FORMAT_CAF, "CAF"},
    {SF_FORMAT_WVE, "Psion WVE"},
    {SF_FORMAT_OGG, "Ogg"},
    {SF_FORMAT_MPC2K, "MPC 2000"},
    {SF_FORMAT_RF64, "RF64"},
    {SF_FORMAT_MPEG, "MPEG"},
};

constexpr FormatName sample_kinds[] = {
    {SF_FORMAT_PCM_S8, "8-bit signed"},
    {SF_FORMAT_PCM_16, "16-bit"},
    {SF_FORMAT_PCM_24, "24-bit"},
    {SF_FORMAT_PCM_32, "32-bit"},
    {SF_FORMAT_PCM_U8, "8-bit unsigned"},
    {SF_FORMAT_FLOAT, "32-bit float"},
    {SF_FORMAT_DOUBLE, "64-bit float"},
    {SF_FORMAT_ULAW, "8-bit u-law"},
    {SF_FORMAT_ALAW, "8-bit A-law"},
    {SF_FORMAT_IMA_ADPCM, "IMA ADPCM"},
    {SF_FORMAT_MS_ADPCM, "Microsoft ADPCM"},
    {SF_FORMAT_GSM610, "GSM 6.10"},
    {SF_FORMAT_VOX_ADPCM, "VOX ADPCM"},
    {SF_FORMAT_G721_32, "G.721 ADPCM"},
    {SF_FORMAT_G723_24, "G.723 ADPCM (24 kbit/s)"},
    {SF_FORMAT_G723_40, "G.723 ADPCM (40 kbit/s)"},
    {SF_FORMAT_DWVW_12, "12-bit DWVW"},
    {SF_FORMAT_DWVW_16, "16-bit DWVW"},
    {SF_FORMAT_DWVW_24, "24-bit DWVW"},
    {SF_FORMAT_DPCM_8, "8-bit DPCM"},
    {SF_FORMAT_DPCM_16, "16-bit DPCM"},
    {SF_FORMAT_VORBIS, "Vorbis"},
    {SF_FORMAT_OPUS, "Opus"},
    {SF_FORMAT_ALAC_16, "16-bit ALAC"},
    {SF_FORMAT_ALAC_20, "20-bit ALAC"},
    {SF_FORMAT_ALAC_24, "24-bit ALAC"},
    {SF_FORMAT_ALAC_32, "32-bit ALAC"},
    {SF_FORMAT_MPEG_LAYER_I, "MPEG layer I"},
    {SF_FORMAT_MPEG_LAYER_II, "MPEG layer II"},
    {SF_FORMAT_MPEG_LAYER_III, "MP3"},
};

// count is deduced from the table, so tables of different lengths share this search without an end
// marker.
template <size_t count>
std::string name_of(const FormatName (&names)[count], int code) {
  for (const FormatName& entry : names) {
    if (entry.code == code) return entry.name;
  }
  // Room enough: 0x, the eight digits of a 32-bit code and the closing zero take 11 bytes.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%04x", unsigned(code));
  return hex;
}

}  // namespace

std::string audio_format_name(int sndfile_format) {
  // Bits outside both masks, such as the byte order, are dropped and do not spoil the match.
  return name_of(containers, sndfile_format & SF_FORMAT_TYPEMASK) + ", " +
         name_of(sample_kinds, sndfile_format & SF_FORMAT_SUBMASK);
}

bool is_sun_audio(int sndfile_format) { return (sndfile_format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AU; }

std::string level_dbfs(double peak) {
  // The logarithm of 0 is minus infinity, and a negative number has none.
  if (peak <= 0.0) return "-inf dBFS";
  char text[32];
  // The sign is printed for positive levels too: 1.0 gives +0.0 dBFS, and 0.5 gives 20 *
  // log10(0.5) = -6.02, shown as -6.0 dBFS.
  std::snprintf(text, sizeof text, "%+.1f dBFS", 20.0 * std::log10(peak));
  return text;
}
