#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/host/scripted/scripted_host.h"
#include "platform/host/scripted/scripted_input.h"
#include "platform/pc/printer_dac.h"
#include "platform/pc/scan_codes.h"
#include "screen_text.h"
#include "viewer/command_loop.h"
#include "viewer/program_state.h"
#include "viewer/view_state.h"

namespace {

constexpr uint64_t sample_period_132_ticks = 125 * ticks_per_timer_clock;
constexpr uint8_t sound_header_132[16] = {0xFF, 0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA, 8, 132, 0, 0, 0, 0, 0, 0};

// Drives the record command through the program as a user would: F3, the name, the rate, Enter,
// and a stop key some time later; then whatever `after` adds, and Esc.
class RecordCommand : public ::testing::Test {
 protected:
  std::string directory;
  uint64_t t = ms(1);

  void SetUp() override {
    char pattern[] = "/tmp/sampler8-record-XXXXXX";
    directory = mkdtemp(pattern);
    script_start();
    script_input_tone(500, 0x80, 90);
  }
  void TearDown() override { std::system(("rm -rf " + directory).c_str()); }

  std::string path(const char* name) { return directory + "/" + name; }

  // Types the record dialogue; the recording starts at the returned time.
  uint64_t record(const std::string& name, const char* rate) {
    script_extended_key(t, uint8_t(scan_f1 + 2));
    t = script_typing(t + ms(1), (name + "\r").c_str());
    t = script_typing(t, (std::string(rate) + "\r").c_str());
    t = script_typing(t, "\r");
    return t;
  }
  void key_at(uint64_t at, char c) { script_key(at, scan_code_of_character(uint8_t(c)), uint8_t(c)); }
  int run_then_quit(uint64_t at) {
    script_key(at, scan_esc, 27);
    return run_sampler();
  }

  static std::vector<uint8_t> file_bytes(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Names in the test's folder, temporary files included.
  size_t folder_entries() {
    std::filesystem::directory_iterator entries(directory);
    return size_t(std::distance(begin(entries), end(entries)));
  }
  static bool exists(const std::string& p) {
    struct stat info;
    return stat(p.c_str(), &info) == 0;
  }
  // Runs the program with the size of any file it writes limited, then tells the message box.
  [[noreturn]] static void run_with_file_size_limit(rlim_t bytes) {
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_IGN);
    int status = run_sampler();
    std::fprintf(stderr, "%s\n", message_box_text().c_str());
    std::exit(status);
  }
  // Runs the program as user nobody, then tells the message box.
  [[noreturn]] static void run_as_nobody() {
    constexpr uid_t nobody = 65534;
    if (setgid(nobody) != 0 || setuid(nobody) != 0) std::exit(2);
    int status = run_sampler();
    std::fprintf(stderr, "%s\n", message_box_text().c_str());
    std::exit(status);
  }
  static uint8_t sample(uint32_t offset) { return sample_at(program.buffer, offset); }
  static uint8_t header_byte(int i) { return memory_read8(far_linear(header_slot_address(program.buffer)) + i); }
};

TEST_F(RecordCommand, FullRecordingFillsTheFileInFourChunks) {
  std::string file = path("full.snd");
  uint64_t start = record(file, "132");
  // Nothing stops it: 255968 samples take about 26.8 s at rate code 132.
  run_then_quit(start + ms(40000));
  std::vector<uint8_t> bytes = file_bytes(file);
  ASSERT_EQ(bytes.size(), 255984u);
  const uint8_t header[16] = {0xFF, 0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA, 8, 132, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(header, header + 16, bytes.begin()));
  for (uint32_t k = 0; k < 255968; ++k) ASSERT_EQ(bytes[16 + k], sample(k)) << k;
  for (uint32_t k = 255968; k < 256000; ++k) EXPECT_EQ(sample(k), silence) << k;
  EXPECT_EQ(program.rate_code, 132);
  EXPECT_EQ(message_box_text(), "Press <ENTER> to begin recording, then any key to stop");
}

// A take that could not be written whole never takes the old file's place: a failed chunk (the
// first, second or last of the four), a disk that fills in the second chunk or at once all leave
// the old file byte for byte, say so, and leave no temporary file; the take stays in the buffer.
// With the fifth write failing, there being only four, the take is saved.
TEST_F(RecordCommand, TakeNotWrittenWholeLeavesTheOldFile) {
  struct Case {
    int failing_call;
    uint32_t disk_free_bytes;
    int full_disk_from_call;
    bool saved;
  } cases[] = {{1, 0, 0, false},      {2, 0, 0, false}, {4, 0, 0, false},
               {0, 100000, 0, false}, {0, 0, 1, false}, {5, 0, 0, true}};
  const std::string old_sound = "an older sound";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.failing_call << " " << c.disk_free_bytes << " " << c.full_disk_from_call);
    script_start();
    script_input_tone(500, 0x80, 90);
    t = ms(1);
    std::string file = path("take.snd");
    std::ofstream(file) << old_sound;
    DosFileFaults faults{};
    faults.failing_write_call = c.failing_call;
    faults.disk_free_bytes = c.disk_free_bytes;
    faults.full_disk_from_write_call = c.full_disk_from_call;
    dos_files_set_faults(faults);
    uint64_t start = record(file, "132");
    run_then_quit(start + ms(40000));
    std::vector<uint8_t> bytes = file_bytes(file);
    EXPECT_EQ(folder_entries(), 1u);
    if (c.saved) {
      EXPECT_EQ(bytes.size(), 255984u);
      continue;
    }
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), old_sound);
    EXPECT_EQ(message_box_text(), "Error writing to " + file);
    int moving = 0;
    for (uint32_t k = 0; k < 255968; k += 64) moving += sample(k) != silence;
    EXPECT_GT(moving, 3500);  // the take, to view and play
  }
}

TEST_F(RecordCommand, KeyAlreadyWaitingGivesAThirtyTwoByteFile) {
  std::string file = path("short.snd");
  uint64_t start = record(file, "132");
  key_at(start, 'x');  // arrives while the input is calibrated, before the first sample
  run_then_quit(start + ms(100));
  EXPECT_EQ(file_bytes(file).size(), 32u);
  EXPECT_EQ(sample(16), silence);
}

TEST_F(RecordCommand, ExtendedStopKeyIsTakenWholeAndPlaysNothing) {
  std::string file = path("f1.snd");
  uint64_t start = record(file, "132");
  script_extended_key(start + ms(300), scan_f1);
  EXPECT_EQ(run_then_quit(start + ms(400)), 25);
  EXPECT_TRUE(dac_writes().empty());
  std::vector<uint8_t> bytes = file_bytes(file);
  // About 270 ms of samples after the 27 ms calibration, in whole paragraphs.
  EXPECT_EQ(bytes.size() % 16, 0u);
  EXPECT_GT(bytes.size(), 2000u);
  EXPECT_LT(bytes.size(), 3000u);
}

TEST_F(RecordCommand, RateZeroRecordsAt132AndPlaysAt132) {
  std::string file = path("zero.snd");
  uint64_t start = record(file, "0");
  key_at(start + ms(200), 'x');
  script_extended_key(start + ms(300), scan_f1);  // play the first 64000 samples
  key_at(start + ms(400), 'y');                   // and stop it
  run_then_quit(start + ms(500));
  EXPECT_EQ(program.rate_code, 0);
  EXPECT_EQ(file_bytes(file)[9], 132);
  const std::vector<DacWrite>& writes = dac_writes();
  ASSERT_GT(writes.size(), 100u);
  uint64_t mean_period = (writes.back().at_ticks - writes.front().at_ticks) / (writes.size() - 1);
  EXPECT_NEAR(double(mean_period), double(sample_period_132_ticks), sample_period_132_ticks * 0.005);
  EXPECT_EQ(writes.front().value, sample(0));  // from the first sample: no header in the span
}

// Every rate outside 0..255 as typed is refused, whatever its 16-bit value (65536 would be 0,
// -65535 would be 1), and the refusal changes nothing: the loaded sound, its rate code, the
// view and the file of that name stay, and the sound still plays at its own rate.
TEST_F(RecordCommand, RefusedRateChangesNothing) {
  std::string loaded = path("loaded.snd");
  std::vector<uint8_t> sound = {0xFF, 0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA, 8, 200, 0, 0, 0, 0, 0, 0};
  for (int k = 0; k < 128000; ++k) sound.push_back(uint8_t(k * 7));
  std::ofstream(loaded, std::ios::binary).write(reinterpret_cast<const char*>(sound.data()), long(sound.size()));
  std::string file = path("keep.snd");
  std::ofstream(file) << "an older sound";
  script_extended_key(t, uint8_t(scan_f1 + 3));
  t = script_typing(t + ms(1), (loaded + "\r").c_str());
  script_extended_key(t + ms(50), scan_page_down);
  t += ms(100);
  for (const char* rate : {"300", "-1", "65536", "65537", "-65535", "131072", "999999999"}) {
    SCOPED_TRACE(rate);
    t = record(file, rate) + ms(50);
  }
  script_extended_key(t, scan_f1);  // plays block 0 from the left mark at 0
  key_at(t + ms(100), 'x');
  run_then_quit(t + ms(200));
  EXPECT_EQ(message_box_text(), "Rate must be 0 to 255: nothing recorded");
  EXPECT_EQ(program.rate_code, 200);
  EXPECT_EQ(view.block, 1);
  for (uint32_t k = 0; k < 128000; ++k) ASSERT_EQ(sample(k), uint8_t(k * 7)) << k;
  std::vector<uint8_t> kept = file_bytes(file);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "an older sound");
  const std::vector<DacWrite>& writes = dac_writes();
  ASSERT_GT(writes.size(), 100u);
  EXPECT_EQ(writes[1].value, sample(1));
  uint64_t mean_period = (writes.back().at_ticks - writes.front().at_ticks) / (writes.size() - 1);
  EXPECT_NEAR(double(mean_period), double(57 * ticks_per_timer_clock), 57 * ticks_per_timer_clock * 0.01);
}

TEST_F(RecordCommand, NameThatCannotBeCreatedStillRecordsAndSaysSoAtTheEnd) {
  std::string file = path("no/such/dir/x.snd");
  uint64_t start = record(file, "132");
  key_at(start + ms(200), 'x');
  run_then_quit(start + ms(300));
  EXPECT_FALSE(exists(file));
  EXPECT_EQ(message_box_text(), "Could not open " + file);
  EXPECT_EQ(header_byte(9), 132);
  int moving = 0;
  for (uint32_t k = 0; k < 1000; ++k) moving += sample(k) != silence;
  EXPECT_GT(moving, 900);  // the tone is in the buffer, to view and play
}

TEST_F(RecordCommand, RecordThenLoadGivesTheSameSamplesAndRate) {
  std::string file = path("again.snd");
  uint64_t start = record(file, "200");
  key_at(start + ms(300), 'x');
  script_extended_key(start + ms(400), uint8_t(scan_f1 + 3));
  t = script_typing(start + ms(401), (file + "\r").c_str());
  run_then_quit(t + ms(10));
  std::vector<uint8_t> bytes = file_bytes(file);
  ASSERT_GT(bytes.size(), 32u);
  EXPECT_EQ(program.rate_code, 200);
  for (uint32_t k = 0; k + 16 < bytes.size(); ++k) ASSERT_EQ(sample(k), bytes[16 + k]) << k;
  EXPECT_EQ(sample(uint32_t(bytes.size()) - 16), silence);
}

// A break stops the recording like a key; the file is written whole and takes the old one's
// place before the program ends with the break's status. A break at the Enter prompt, before
// anything is recorded, leaves the old file as it was and no temporary file.
TEST_F(RecordCommand, BreakSavesTheTakeOrLeavesTheOldFile) {
  struct Case {
    uint64_t break_after_start;  // 0: at the Enter prompt
    bool saved;
  } cases[] = {{ms(300), true}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    script_start();
    script_input_tone(500, 0x80, 90);
    std::string file = path("break.snd");
    std::ofstream(file) << "an older sound";
    script_extended_key(ms(1), uint8_t(scan_f1 + 2));
    uint64_t at = script_typing(ms(2), (file + "\r132\r").c_str());
    if (c.break_after_start) at = script_typing(at, "\r") + c.break_after_start;
    script_break(at + ms(10));
    EXPECT_EXIT(run_sampler(), ::testing::ExitedWithCode(130), "");
    std::vector<uint8_t> bytes = file_bytes(file);
    EXPECT_EQ(folder_entries(), 1u);
    if (!c.saved) {
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "an older sound");
      continue;
    }
    ASSERT_GT(bytes.size(), 2000u);
    EXPECT_EQ(bytes.size() % 16, 0u);
    const uint8_t header[16] = {0xFF, 0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA, 8, 132, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(header, header + 16, bytes.begin()));
  }
}

// Under a file-size limit, with SIGXFSZ ignored as the desktop host ignores it, the write that
// reaches the limit fails as on a full disk: the message says so, and the command loop goes on
// to quit normally. An old file stays; under a name that had none, the first 100 KiB of the take
// are kept, a shorter sound.
TEST_F(RecordCommand, FileSizeLimitIsAFullDisk) {
  for (bool old_file : {true, false}) {
    SCOPED_TRACE(old_file);
    script_start();
    script_input_tone(500, 0x80, 90);
    std::string file = path(old_file ? "limited.snd" : "new.snd");
    if (old_file) std::ofstream(file) << "an older sound";
    uint64_t start = record(file, "132");
    script_key(start + ms(40000), scan_esc, 27);
    EXPECT_EXIT(run_with_file_size_limit(100 * 1024), ::testing::ExitedWithCode(25), "Error writing to .*" + file);
    std::vector<uint8_t> bytes = file_bytes(file);
    if (old_file) {
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "an older sound");
    } else {
      ASSERT_EQ(bytes.size(), 100u * 1024);
      EXPECT_TRUE(std::equal(sound_header_132, sound_header_132 + 16, bytes.begin()));
    }
    EXPECT_EQ(folder_entries(), 1u);
    std::remove(file.c_str());
  }
}

// Under a name that had no file, a take that the disk cut short is kept as far as it was
// written, a shorter sound, and the message box says it is not all there. A take with a failed
// chunk, or one of which nothing could be written, leaves no file.
TEST_F(RecordCommand, TakeCutShortUnderANewNameKeepsWhatWasWritten) {
  struct Case {
    DosFileFaults faults;
    size_t kept;
  } cases[] = {{{0, 0, 0, 100000}, 100000}, {{0, 0, 1, 0}, 0}, {{0, 2, 0, 0}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    script_start();
    script_input_tone(500, 0x80, 90);
    std::string file = path("new.snd");
    std::remove(file.c_str());
    dos_files_set_faults(c.faults);
    uint64_t start = record(file, "132");
    run_then_quit(start + ms(40000));
    EXPECT_EQ(message_box_text(), "Error writing to " + file);
    EXPECT_EQ(folder_entries(), c.kept ? 1u : 0u);
    if (!c.kept) continue;
    std::vector<uint8_t> bytes = file_bytes(file);
    ASSERT_EQ(bytes.size(), c.kept);
    EXPECT_TRUE(std::equal(sound_header_132, sound_header_132 + 16, bytes.begin()));
    for (uint32_t k = 0; k + 16 < c.kept; ++k) ASSERT_EQ(bytes[16 + k], sample(k)) << k;
  }
}

// A take to a hard-linked name lands under the name typed, even when every name of the file was
// removed during the take.
TEST_F(RecordCommand, TakeToAHardLinkedNameLandsUnderItEvenIfItsNamesAreRemoved) {
  static std::string names[2];
  names[0] = path("hl.snd");
  names[1] = path("hl2.snd");
  std::ofstream(names[0]) << "an older sound";
  link(names[0].c_str(), names[1].c_str());
  DosFileFaults faults{};
  faults.before_first_write = [] {
    for (const std::string& name : names) std::remove(name.c_str());
  };
  dos_files_set_faults(faults);
  uint64_t start = record(names[0], "132");
  key_at(start + ms(300), 'x');
  run_then_quit(start + ms(400));
  std::vector<uint8_t> bytes = file_bytes(names[0]);
  ASSERT_GT(bytes.size(), 2000u);
  EXPECT_TRUE(std::equal(sound_header_132, sound_header_132 + 16, bytes.begin()));
  EXPECT_FALSE(exists(names[1]));
  EXPECT_EQ(message_box_text(), "Press <ENTER> to begin recording, then any key to stop");
}

// In a sticky folder such as /tmp only a file's owner may rename over it; another user whom the
// file lets write it still records into it: the name is taken and the take saved in it, its
// owner and mode kept.
TEST_F(RecordCommand, AnotherUsersWritableFileInAStickyFolderTakesTheTake) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's file needs root to make";
  chmod(directory.c_str(), 01777);
  std::string file = path("rootfile.snd");
  std::ofstream(file) << "an older sound";
  chmod(file.c_str(), 0666);
  uint64_t start = record(file, "132");
  key_at(start + ms(300), 'x');
  script_key(start + ms(400), scan_esc, 27);
  EXPECT_EXIT(run_as_nobody(), ::testing::ExitedWithCode(25), "^Press <ENTER> to begin recording");
  std::vector<uint8_t> bytes = file_bytes(file);
  ASSERT_GT(bytes.size(), 2000u);
  EXPECT_TRUE(std::equal(sound_header_132, sound_header_132 + 16, bytes.begin()));
  struct stat info;
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_mode & 07777, 0666u);
  EXPECT_EQ(folder_entries(), 1u);
}

}  // namespace
