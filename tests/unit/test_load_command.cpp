#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_memory.h"
#include "platform/host/scripted/scripted_host.h"
#include "screen_text.h"
#include "sound/sound_header.h"
#include "viewer/load_command.h"
#include "viewer/program_state.h"
#include "viewer/screen.h"
#include "viewer/view_state.h"

namespace {

// A started program with a sound already in memory, a view and a rate code of its own, so that
// every test sees what a load changes and what it leaves alone.
class LoadCommand : public ::testing::Test {
 protected:
  std::string directory;

  void SetUp() override {
    char pattern[] = "/tmp/sampler8-load-XXXXXX";
    directory = mkdtemp(pattern);
    script_start();
    init_screen();
    ASSERT_EQ(alloc_paragraphs(sample_buffer_paragraphs, program.buffer.segment), 0);
    for (uint32_t i = 0; i < sample_area_bytes + guard_bytes; ++i) poke(i, uint8_t(i * 7 + 3));
    fill_bytes(sample_address(program.buffer, sample_area_bytes), guard_bytes, silence);
    program.rate_code = 77;
    program.left_mark = 1000;
    program.right_mark = 2000;
    view = {1, 1, 2, 40};
  }
  void TearDown() override { std::system(("rm -rf " + directory).c_str()); }

  static void poke(uint32_t offset, uint8_t value) {
    memory_write8(far_linear(sample_address(program.buffer, offset)), value);
  }
  static uint8_t sample(uint32_t offset) { return sample_at(program.buffer, offset); }
  static uint8_t header_byte(int i) { return memory_read8(far_linear(header_slot_address(program.buffer)) + i); }

  std::string make_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = directory + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return path;
  }

  static void load(const std::string& typed) {
    script_typing(machine.now_ticks + ms(1), (typed + "\r").c_str());
    load_command(program);
  }

  // File byte k for the patterned test files: distinct from the sound already in memory.
  static uint8_t file_byte(uint32_t k) { return uint8_t(k * 13 + 5); }
  static std::vector<uint8_t> patterned(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t k = 0; k < size; ++k) bytes[k] = file_byte(uint32_t(k));
    return bytes;
  }

  // Every sample: file byte 16 + offset where the file reaches, silence elsewhere.
  static void expect_loaded(size_t file_size) {
    for (uint32_t offset = 0; offset < sample_area_bytes; ++offset) {
      uint8_t expected = offset + 16 < file_size && offset < sample_area_bytes - 16 ? file_byte(offset + 16) : silence;
      ASSERT_EQ(sample(offset), expected) << "sample offset " << offset;
    }
    for (uint32_t g = 0; g < guard_bytes; ++g) ASSERT_EQ(sample(sample_area_bytes + g), silence);
  }
};

TEST_F(LoadCommand, RecordedFileShowsItsSamplesFromOffsetZeroAtItsRate) {
  SoundHeader header = make_sound_header(200);
  std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(&header), reinterpret_cast<uint8_t*>(&header) + 16);
  for (int i = 0; i < 48; ++i) bytes.push_back(uint8_t(0x10 + i));
  load(make_file("recorded.snd", bytes));
  EXPECT_EQ(program.rate_code, 200);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(header_byte(i), bytes[i]);
  for (uint32_t i = 0; i < 48; ++i) EXPECT_EQ(sample(i), 0x10 + i);
  EXPECT_EQ(sample(48), silence);
  EXPECT_EQ(sample(255999), silence);
  // The view goes back to the start and stays zoomed; the marks stay.
  EXPECT_EQ(view.zoom, 1);
  EXPECT_EQ(view.block, 0);
  EXPECT_EQ(view.section, 0);
  EXPECT_EQ(program.left_mark, 1000u);
  EXPECT_EQ(program.right_mark, 2000u);
}

TEST_F(LoadCommand, RawFilesOfEverySizeLandFromTheHeaderSlot) {
  struct Case {
    size_t size;
    uint16_t rate_code;
  } cases[] = {
      {0, silence},          {9, silence},          {10, file_byte(9)},     {17, file_byte(9)},
      {64000, file_byte(9)}, {64016, file_byte(9)}, {256000, file_byte(9)}, {300000, file_byte(9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("file of " + std::to_string(c.size) + " bytes");
    load(make_file("raw" + std::to_string(c.size), patterned(c.size)));
    EXPECT_EQ(program.rate_code, c.rate_code);
    expect_loaded(c.size);
    EXPECT_EQ(message_box_text(), "File to load: " + directory + "/raw" + std::to_string(c.size));
  }
}

TEST_F(LoadCommand, ByteNineOfZeroSetsRateCodeZero) {
  std::vector<uint8_t> bytes(32, 0x40);
  bytes[9] = 0;
  load(make_file("zero-rate", bytes));
  EXPECT_EQ(program.rate_code, 0);
}

TEST_F(LoadCommand, ShorterFileAfterLongerLeavesNothingOfTheOlderSound) {
  load(make_file("long", patterned(300000)));
  std::vector<uint8_t> short_file(100, 0x22);
  load(make_file("short", short_file));
  for (uint32_t offset = 0; offset < sample_area_bytes; ++offset) {
    ASSERT_EQ(sample(offset), offset < 84 ? 0x22 : silence) << offset;
  }
}

// Outside input the load cannot take: the message names the file, and the sound, the rate
// code and the view are left as they were.
TEST_F(LoadCommand, UnopenableNamesKeepTheSoundInMemory) {
  std::string fifo = directory + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string long_name = directory + "/" + std::string(259 - directory.size() - 1, 'n');
  std::vector<std::string> names = {
      directory + "/missing.snd", "", directory, fifo, long_name, directory + "/no/such/dir/x",
  };
  if (geteuid() != 0) {  // root reads files whatever their mode says
    names.push_back(make_file("unreadable", patterned(40)));
    chmod(names.back().c_str(), 0);
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    load(name);
    std::string expected = ("Could not open " + name).substr(0, 79);
    EXPECT_EQ(std::string(program.message), expected);
    EXPECT_EQ(message_box_text(), expected.substr(0, expected.find_last_not_of(' ') + 1));
    EXPECT_EQ(program.rate_code, 77);
    EXPECT_EQ(view.block, 2);
    EXPECT_EQ(view.section, 40);
    EXPECT_EQ(sample(0), uint8_t(3));
    EXPECT_EQ(sample(255999), uint8_t(255999 * 7 + 3));
  }
}

TEST_F(LoadCommand, NamesWithSpacesAndNonAsciiBytesOpenAsTyped) {
  std::string name = "with space \xC3\xA9.snd";
  load(make_file(name, patterned(40)));
  EXPECT_EQ(program.rate_code, file_byte(9));
  expect_loaded(40);
}

TEST_F(LoadCommand, FailingReadShowsTheErrorAndLeavesThatPieceSilent) {
  std::string path = make_file("broken", patterned(256000));
  dos_files_set_faults({2, 0, 0, 0});  // the second of the four reads fails
  load(path);
  EXPECT_EQ(std::string(program.message), "Error reading " + path);
  EXPECT_EQ(message_box_text(), "Error reading " + path);
  // Piece 1 (allocation bytes 64000..127999) stays silence; the file position moved on with
  // nothing read, so piece 2 holds the file's bytes from 64000 on.
  EXPECT_EQ(sample(64000 - 16 - 1), file_byte(63999));
  for (uint32_t offset = 64000 - 16; offset < 128000 - 16; ++offset) ASSERT_EQ(sample(offset), silence);
  EXPECT_EQ(sample(128000 - 16), file_byte(64000));
}

TEST_F(LoadCommand, EndOfInputReusesThePreviousName) {
  std::string path = make_file("again", patterned(20));
  load(path);
  poke(0, 0x01);
  script_end_of_input(machine.now_ticks + ms(1));
  load_command(program);
  EXPECT_EQ(sample(0), file_byte(16));
}

}  // namespace
