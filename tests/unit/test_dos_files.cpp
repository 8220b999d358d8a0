#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_memory.h"
#include "platform/host/scripted/scripted_host.h"

namespace {

class DosFiles : public ::testing::Test {
 protected:
  std::string directory;

  void SetUp() override {
    char pattern[] = "/tmp/sampler8-files-XXXXXX";
    directory = mkdtemp(pattern);
    script_start();
  }
  void TearDown() override { std::system(("rm -rf " + directory).c_str()); }

  std::string path(const char* name) { return directory + "/" + name; }
  // Names in the test's folder, temporary files included.
  size_t folder_entries() {
    std::filesystem::directory_iterator entries(directory);
    return size_t(std::distance(begin(entries), end(entries)));
  }
  static std::vector<char> contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

// A created file takes the old one's place only at close, whole: until then the old file is as
// it was. A handle whose write fell short, one still open when the file layer is reset, and one
// still open when the program exits all leave the old file and no temporary file.
TEST_F(DosFiles, CreatedFileReplacesTheOldOneOnlyWhenClosedWhole) {
  FarPointer source = {0x1000, 0};
  for (uint32_t i = 0; i < 100; ++i) memory_write8(far_linear(source) + i, uint8_t('a' + i % 26));
  enum Ending {
    closed,
    short_write_then_closed,
    reset,
    exited
  } endings[] = {closed, short_write_then_closed, reset, exited};
  for (Ending ending : endings) {
    SCOPED_TRACE(int(ending));
    std::ofstream(path("old")) << "something recorded before";
    uint16_t handle = 0, count = 0;
    ASSERT_EQ(create_file(path("old").c_str(), 0, handle), 0);
    if (ending == short_write_then_closed) dos_files_set_faults({0, 0, 0, 60});
    ASSERT_EQ(write_file(handle, source, 100, count), 0);
    EXPECT_EQ(std::string(contents(path("old")).data(), 25), "something recorded before");
    switch (ending) {
      case closed:
        EXPECT_EQ(close_file(handle), 0);
        break;
      case short_write_then_closed:
        EXPECT_EQ(count, 60);
        EXPECT_NE(close_file(handle), 0);
        break;
      case reset:
        dos_files_reset();
        break;
      case exited:
        EXPECT_EXIT(std::exit(0), ::testing::ExitedWithCode(0), "");
        break;
    }
    std::vector<char> now = contents(path("old"));
    if (ending == closed) {
      ASSERT_EQ(now.size(), 100u);
      EXPECT_EQ(std::string(now.data(), 3), "abc");
    } else {
      EXPECT_EQ(std::string(now.begin(), now.end()), "something recorded before");
    }
    EXPECT_EQ(folder_entries(), 1u);  // after an exit, the exiting child has removed it
    dos_files_reset();
  }
}

TEST_F(DosFiles, NamesThatAreNoRegularFileAreRefusedWithoutHanging) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  for (const std::string& name : {path("missing"), std::string(), directory, path("fifo"), path("no/such/x")}) {
    uint16_t handle = 0x7777;
    EXPECT_NE(open_file(name.c_str(), 0, handle), 0) << name;
    EXPECT_EQ(handle, 0x7777) << name;
  }
  for (const std::string& name : {directory, path("fifo"), path("no/such/x")}) {
    uint16_t handle = 0x7777;
    EXPECT_NE(create_file(name.c_str(), 0, handle), 0) << name;
    EXPECT_EQ(handle, 0x7777) << name;
  }
}

// 64000 bytes from segment 0x0F80 span the 64 KiB line at 0x10000; they go out to the file and
// come back into another span that crosses the line at 0x20000.
TEST_F(DosFiles, ReadAndWriteCrossSixtyFourKibLines) {
  FarPointer source = {0x0F80, 0}, target = {0x1F00, 8};
  for (uint32_t i = 0; i < 64000; ++i) memory_write8(far_linear(source) + i, uint8_t(i * 31 + i / 256));
  uint16_t handle = 0, count = 0;
  ASSERT_EQ(create_file(path("out").c_str(), 0, handle), 0);
  ASSERT_EQ(write_file(handle, source, 64000, count), 0);
  EXPECT_EQ(count, 64000);
  ASSERT_EQ(close_file(handle), 0);
  std::vector<char> written = contents(path("out"));
  ASSERT_EQ(written.size(), 64000u);
  for (uint32_t i = 0; i < 64000; ++i) ASSERT_EQ(uint8_t(written[i]), uint8_t(i * 31 + i / 256)) << i;

  ASSERT_EQ(open_file(path("out").c_str(), 0, handle), 0);
  ASSERT_EQ(read_file(handle, target, 40000, count), 0);
  EXPECT_EQ(count, 40000);
  ASSERT_EQ(read_file(handle, far_at(target.segment, target.offset + 40000), 64000, count), 0);
  EXPECT_EQ(count, 24000);  // fewer at the end of the file
  ASSERT_EQ(read_file(handle, target, 64000, count), 0);
  EXPECT_EQ(count, 0);  // then none
  EXPECT_EQ(close_file(handle), 0);
  for (uint32_t i = 0; i < 64000; ++i) ASSERT_EQ(memory_read8(far_linear(target) + i), uint8_t(i * 31 + i / 256)) << i;
}

TEST_F(DosFiles, FailedCallsLeaveTheirCountUnchanged) {
  uint16_t count = 0x5555;
  EXPECT_NE(read_file(12, {0x1000, 0}, 16, count), 0);
  EXPECT_NE(write_file(12, {0x1000, 0}, 16, count), 0);
  EXPECT_EQ(count, 0x5555);
  EXPECT_NE(close_file(12), 0);
}

TEST(DosMemory, BlocksComeFromTheArenaUntilItIsFull) {
  MachineConfig config = script_default_config();
  config.conventional_memory_bytes = 2 * 256032;
  script_start(config);
  uint16_t first = 0, second = 0, third = 0x4444;
  ASSERT_EQ(alloc_paragraphs(16002, first), 0);
  ASSERT_EQ(alloc_paragraphs(16002, second), 0);
  EXPECT_GE(second, first + 16002);  // the blocks do not overlap
  EXPECT_NE(alloc_paragraphs(1, third), 0);
  EXPECT_EQ(third, 0x4444);
  EXPECT_EQ(free_paragraphs(first), 0);
  EXPECT_NE(free_paragraphs(first), 0);
  EXPECT_EQ(alloc_paragraphs(16002, third), 0);
  EXPECT_EQ(third, first);
}

}  // namespace
