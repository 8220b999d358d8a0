#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "files/take_register.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/take_journal.h"
#include "platform/host/scripted/scripted_host.h"

namespace {

std::tm at_10_41() {
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 24;
  when.tm_hour = 10;
  when.tm_min = 41;
  return when;
}

TEST(RecoveredTakeName, KeepsTheNameAndItsExtensionAndFitsAFileName) {
  std::string long_stem(250, 'a');
  std::string long_utf8;  // 120 two-byte characters
  for (int i = 0; i < 120; ++i) long_utf8 += "\xc3\xa9";
  struct Case {
    std::string base;
    int attempt;
    std::string name;
  } cases[] = {
      {"keep.snd", 1, "keep (recovered 2026-12-24 10:41).snd"},
      {"keep.snd", 2, "keep (recovered 2026-12-24 10:41, 2).snd"},
      {"keep.SND", 1, "keep (recovered 2026-12-24 10:41).SND"},
      {"take", 1, "take (recovered 2026-12-24 10:41)"},
      {"a.b.snd", 1, "a.b (recovered 2026-12-24 10:41).snd"},
      {".snd", 1, ".snd (recovered 2026-12-24 10:41)"},  // a hidden name has no extension
      {"take.an-extension-too-long", 1, "take.an-extension-too-long (recovered 2026-12-24 10:41)"},
      {long_stem + ".snd", 1, std::string(222, 'a') + " (recovered 2026-12-24 10:41).snd"},
      {long_utf8 + ".snd", 1, long_utf8.substr(0, 222) + " (recovered 2026-12-24 10:41).snd"},
      // Cut at a character's boundary: 222 bytes would split one.
      {"x" + long_utf8 + ".snd", 1, "x" + long_utf8.substr(0, 220) + " (recovered 2026-12-24 10:41).snd"},
  };
  for (const Case& c : cases) {
    char name[256];
    ASSERT_TRUE(recovered_take_name(c.base.c_str(), at_10_41(), c.attempt, name, sizeof name)) << c.base;
    EXPECT_EQ(name, c.name) << c.base;
    EXPECT_LE(std::strlen(name), 255u);
  }
  char small[20];
  EXPECT_FALSE(recovered_take_name("keep.snd", at_10_41(), 1, small, sizeof small));
}

TakeEntry sample_entry() {
  TakeEntry entry{};
  std::strcpy(entry.part_path, "/music/.sampler8-abc123.part");
  std::strcpy(entry.target_path, "/music/keep.snd");
  std::strcpy(entry.name, "keep.snd");
  entry.rate_code = 132;
  entry.pid = 4242;
  entry.process_start = 987654321;
  entry.part_device = 2049;
  entry.part_inode = 1234567;
  entry.mode = 0640;
  return entry;
}

TEST(TakeEntry, RoundTripsAndRefusesAnythingButAWholeEntry) {
  char bytes[3 * PATH_MAX + 256];
  TakeEntry entry = sample_entry();
  std::strcpy(entry.name, "a name\nwith a newline");
  size_t length = take_entry_encode(entry, bytes, sizeof bytes);
  ASSERT_GT(length, 0u);
  TakeEntry back{};
  ASSERT_TRUE(take_entry_decode(bytes, length, back));
  EXPECT_STREQ(back.part_path, entry.part_path);
  EXPECT_STREQ(back.target_path, entry.target_path);
  EXPECT_STREQ(back.name, entry.name);
  EXPECT_EQ(back.rate_code, 132u);
  EXPECT_EQ(back.pid, 4242);
  EXPECT_EQ(back.process_start, 987654321u);
  EXPECT_EQ(back.part_device, dev_t(2049));
  EXPECT_EQ(back.part_inode, ino_t(1234567));
  EXPECT_EQ(back.mode, mode_t(0640));
  // Every cut of the bytes is refused: a torn entry is never read as another.
  for (size_t cut = 0; cut < length; ++cut) EXPECT_FALSE(take_entry_decode(bytes, cut, back)) << cut;

  struct Spoiled {
    const char* what;
    void (*spoil)(TakeEntry&);
  } spoiled[] = {
      {"rate 0", [](TakeEntry& e) { e.rate_code = 0; }},
      {"rate 256", [](TakeEntry& e) { e.rate_code = 256; }},
      {"pid 0", [](TakeEntry& e) { e.pid = 0; }},
      {"relative part", [](TakeEntry& e) { std::strcpy(e.part_path, ".sampler8-abc123.part"); }},
      {"relative target", [](TakeEntry& e) { std::strcpy(e.target_path, "keep.snd"); }},
  };
  for (const Spoiled& s : spoiled) {
    TakeEntry bad = sample_entry();
    s.spoil(bad);
    size_t count = take_entry_encode(bad, bytes, sizeof bytes);
    EXPECT_FALSE(take_entry_decode(bytes, count, back)) << s.what;
  }
  const char wrong_magic[] =
      "sampler8 take 2\0/a\0/b\0n\0"
      "132\0"
      "1\0"
      "1\0"
      "1\0"
      "1\0"
      "644";
  EXPECT_FALSE(take_entry_decode(wrong_magic, sizeof wrong_magic, back));
  const char not_a_number[] =
      "sampler8 take 1\0/a\0/b\0n\0"
      "13x\0"
      "1\0"
      "1\0"
      "1\0"
      "1\0"
      "644";
  EXPECT_FALSE(take_entry_decode(not_a_number, sizeof not_a_number, back));
}

// A process that has ended, for an id no live process has.
pid_t ended_process() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST(TakeMaker, IsGoneUnlessItsIdRunsWithItsStartTime) {
  unsigned long long own_start = process_start_time(getpid());
  ASSERT_NE(own_start, 0u);
  struct Case {
    pid_t pid;
    unsigned long long start;
    bool gone;
  } cases[] = {
      {getpid(), own_start, false},
      {getpid(), own_start - 1, true},  // the id taken again by another process
      {ended_process(), own_start, true},
  };
  for (const Case& c : cases) {
    TakeEntry entry = sample_entry();
    entry.pid = c.pid;
    entry.process_start = c.start;
    EXPECT_EQ(take_maker_gone(entry), c.gone) << c.pid;
  }
}

class TakeRecover : public ::testing::Test {
 protected:
  std::string folder;
  std::string music;
  std::string state;

  void SetUp() override {
    char pattern[] = "/tmp/sampler8-takes-XXXXXX";
    folder = mkdtemp(pattern);
    music = folder + "/music";
    state = folder + "/state";
    mkdir(music.c_str(), 0755);
    setenv("XDG_STATE_HOME", state.c_str(), 1);
  }
  void TearDown() override {
    umount2(state.c_str(), MNT_DETACH);
    unsetenv("XDG_STATE_HOME");
    std::system(("rm -rf " + folder).c_str());
  }

  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void put(const std::string& file, const std::string& text) { std::ofstream(file) << text; }
  static std::vector<std::string> names_in(const std::string& place) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(place)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string take(size_t samples) {
    return std::string("\xff\x55\xff\xaa\xff\x55\xff\xaa\x08\x84\0\0\0\0\0\0", 16) + std::string(samples, 'x');
  }

  // A take of a run that has ended, its temporary file holding `data`, registered as it would be.
  TakeEntry registered_take(const std::string& part, const std::string& target, const std::string& data) {
    put(part, data);
    struct stat info;
    stat(part.c_str(), &info);
    TakeEntry entry = sample_entry();
    std::strcpy(entry.part_path, part.c_str());
    std::strcpy(entry.target_path, target.c_str());
    std::strcpy(entry.name, "keep.snd");
    entry.pid = ended_process();
    entry.part_device = info.st_dev;
    entry.part_inode = info.st_ino;
    TakeRegistration registration;
    char used[PATH_MAX];
    EXPECT_EQ(take_register_add(entry, registration, used), 0);
    EXPECT_EQ(std::string(used), state + "/sampler8");
    close(registration.fd);  // the run ends: its lock goes
    return entry;
  }
  size_t registered() const { return names_in(state + "/sampler8").size(); }
};

// The take goes beside its name under a free recovered name; the old file and a file that had
// the first recovered name stay as they were; the register is cleared.
TEST_F(TakeRecover, KeepsATakeBesideItsNameNeverOverAFile) {
  put(music + "/keep.snd", "old");
  registered_take(music + "/.sampler8-aaaaaa.part", music + "/keep.snd", take(100));
  std::tm when;
  struct stat info;
  stat((music + "/.sampler8-aaaaaa.part").c_str(), &info);
  localtime_r(&info.st_mtime, &when);
  char first[256], second[256];
  recovered_take_name("keep.snd", when, 1, first, sizeof first);
  recovered_take_name("keep.snd", when, 2, second, sizeof second);
  put(music + "/" + first, "someone's file");

  TakeRecovery recovery = take_register_recover();
  EXPECT_EQ(recovery.kept, 1);
  EXPECT_EQ(std::string(recovery.last_kept), music + "/" + second);
  EXPECT_EQ(contents(music + "/" + second), take(100));
  EXPECT_EQ(contents(music + "/" + first), "someone's file");
  EXPECT_EQ(contents(music + "/keep.snd"), "old");
  EXPECT_EQ(names_in(music), (std::vector<std::string>{first, second, "keep.snd"}));
  struct stat kept;
  stat((music + "/" + second).c_str(), &kept);
  EXPECT_EQ(kept.st_mode & 07777, 0640u);  // as the take was to be
  EXPECT_EQ(registered(), 0u);
}

// What each start makes of an entry: the take recovered, removed as empty, left to its live
// maker, or gone with its folder.
TEST_F(TakeRecover, EachEntryIsKeptRemovedOrLeftAsItsMakerAndFileTell) {
  enum Case { empty, header_only, maker_alive, entry_held, folder_gone, renamed_in_place, kept_before, part_gone };
  for (Case c : {empty, header_only, maker_alive, entry_held, folder_gone, renamed_in_place, kept_before, part_gone}) {
    SCOPED_TRACE(c);
    std::filesystem::remove_all(music);
    std::filesystem::remove_all(folder + "/elsewhere");
    mkdir(music.c_str(), 0755);
    mkdir((folder + "/elsewhere").c_str(), 0755);
    bool elsewhere = c == folder_gone;  // as a copy into a folder that takes no new file makes it
    std::string part = (elsewhere ? folder + "/elsewhere" : music) + "/.sampler8-bbbbbb.part";
    std::string data = c == empty ? "" : c == header_only ? take(0) : take(50);
    TakeEntry entry = registered_take(part, music + "/keep.snd", data);
    int held = -1;
    if (c == maker_alive || c == entry_held) {
      // The register's own entry, rewritten for a live maker or held locked as a live run does.
      std::string file = state + "/sampler8/" + names_in(state + "/sampler8")[0];
      if (c == maker_alive) {
        entry.pid = getpid();
        entry.process_start = process_start_time(getpid());
        char bytes[3 * PATH_MAX + 256];
        size_t length = take_entry_encode(entry, bytes, sizeof bytes);
        std::ofstream(file, std::ios::binary).write(bytes, std::streamsize(length));
      } else {
        held = open(file.c_str(), O_RDONLY);
        flock(held, LOCK_EX);
      }
    }
    if (c == folder_gone) std::filesystem::remove_all(music);
    if (c == renamed_in_place) rename(part.c_str(), (music + "/keep.snd").c_str());
    // A recovery killed between keeping the take and removing its entry.
    if (c == kept_before) rename(part.c_str(), (music + "/keep (recovered 2026-12-24 10:41).snd").c_str());
    if (c == part_gone) unlink(part.c_str());

    testing::internal::CaptureStderr();
    TakeRecovery recovery = take_register_recover();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("was lost") != std::string::npos, c == part_gone) << said;
    if (held >= 0) close(held);
    bool kept = c == folder_gone;
    bool left = c == maker_alive || c == entry_held;
    EXPECT_EQ(recovery.kept, kept ? 1 : 0);
    EXPECT_EQ(registered(), left ? 1u : 0u);
    if (kept) {
      EXPECT_EQ(contents(recovery.last_kept), take(50));
      EXPECT_EQ(std::string(recovery.last_kept).rfind(folder + "/elsewhere/keep (recovered ", 0), 0u);
    }
    EXPECT_EQ(std::filesystem::exists(part), left);
    if (c == renamed_in_place) {
      EXPECT_EQ(contents(music + "/keep.snd"), take(50));
    }
    std::filesystem::remove_all(state + "/sampler8");
  }
}

// A state folder that takes no file: the take is not registered, and says why.
TEST_F(TakeRecover, AReadOnlyStateFolderRefusesTheEntry) {
  mkdir(state.c_str(), 0755);
  ASSERT_EQ(mount("tmpfs", state.c_str(), "tmpfs", MS_RDONLY, nullptr), 0);
  TakeRegistration registration;
  char used[PATH_MAX];
  EXPECT_EQ(take_register_add(sample_entry(), registration, used), EROFS);
  EXPECT_EQ(registration.fd, -1);
  EXPECT_EQ(take_register_recover().kept, 0);
}

// A register folder that someone else may write is not used: an entry planted there could move
// any of the user's files, and set its mode, as a recovered take.
TEST_F(TakeRecover, AStateFolderOthersMayWriteIsNotUsed) {
  constexpr uid_t nobody = 65534;
  enum Case { others_folder, open_to_all, link_to_others_folder };
  for (Case c : {others_folder, open_to_all, link_to_others_folder}) {
    SCOPED_TRACE(c);
    std::filesystem::remove_all(state);
    std::filesystem::remove_all(folder + "/planted");
    mkdir(state.c_str(), 0755);
    std::string planted = c == link_to_others_folder ? folder + "/planted" : state + "/sampler8";
    mkdir(planted.c_str(), 0700);
    if (c == open_to_all) {
      chmod(planted.c_str(), 0777);
    } else {
      ASSERT_EQ(chown(planted.c_str(), nobody, nobody), 0);
    }
    if (c == link_to_others_folder) symlink(planted.c_str(), (state + "/sampler8").c_str());
    std::string own_file = folder + "/private";
    put(own_file, take(100));
    chmod(own_file.c_str(), 0600);
    struct stat info;
    stat(own_file.c_str(), &info);
    TakeEntry entry = sample_entry();
    std::strcpy(entry.part_path, own_file.c_str());
    std::strcpy(entry.target_path, (music + "/keep.snd").c_str());
    entry.pid = ended_process();
    entry.part_device = info.st_dev;
    entry.part_inode = info.st_ino;
    entry.mode = 06777;
    char bytes[3 * PATH_MAX + 256];
    size_t length = take_entry_encode(entry, bytes, sizeof bytes);
    std::ofstream(planted + "/take-planted", std::ios::binary).write(bytes, std::streamsize(length));

    EXPECT_EQ(take_register_recover().kept, 0);
    EXPECT_EQ(contents(own_file), take(100));
    EXPECT_TRUE(names_in(music).empty());
    TakeRegistration registration;
    char used[PATH_MAX];
    EXPECT_EQ(take_register_add(sample_entry(), registration, used), EACCES);
    EXPECT_EQ(names_in(planted), std::vector<std::string>{"take-planted"});
  }
}

// A start that sweeps the register while a take is being registered never takes the entry for
// one its maker never named: every take is registered.
TEST_F(TakeRecover, ATakeRegisteredWhileOtherStartsSweepIsRegistered) {
  mkdir(state.c_str(), 0700);
  mkdir((state + "/sampler8").c_str(), 0700);
  std::atomic<bool> done{false};
  std::vector<std::thread> starts;
  for (int start = 0; start < 4; ++start) {
    starts.emplace_back([&] {
      while (!done) take_register_recover();
    });
  }
  int failed = 0;
  for (int take = 0; take < 1000; ++take) {
    TakeRegistration registration;
    char used[PATH_MAX];
    TakeEntry entry = sample_entry();
    entry.pid = getpid();
    entry.process_start = process_start_time(getpid());
    failed += take_register_add(entry, registration, used) != 0;
    take_register_remove(registration);
  }
  done = true;
  for (std::thread& start : starts) start.join();
  EXPECT_EQ(failed, 0);
}

// While a take is recorded, its temporary file holds the header and the samples written so far,
// and the take is registered; the recorder's run of writes may be broken by a key. Once written
// and closed, the take is the file and the register is empty.
TEST_F(TakeRecover, TheJournalKeepsWhatTheRecorderWroteAndUnregistersAtTheClose) {
  script_start();
  take_journal_enable(TakeKeeping::on_disk);
  std::string name = music + "/keep.snd";
  uint16_t handle = 0;
  ASSERT_EQ(create_file(name.c_str(), 0, handle), 0);
  std::string part = music + "/" + names_in(music)[0];
  const uint32_t header_slot = 0x20000;
  std::string expected = take(3000);
  for (uint32_t i = 0; i < 1000 + 16; ++i) memory_write8(header_slot + i, uint8_t(expected[i]));
  take_journal_slice();
  memory_write16(0x41C, 0x1E);  // a key in the BIOS's buffer
  for (uint32_t i = 1016; i < expected.size(); ++i) memory_write8(header_slot + i, uint8_t(expected[i]));
  take_journal_slice();
  // The journal's thread writes within a quarter of a second; given far longer here.
  for (int wait = 0; wait < 100 && contents(part).size() < expected.size(); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(contents(part), expected);
  EXPECT_EQ(registered(), 1u);

  uint16_t written = 0;
  ASSERT_EQ(write_file(handle, {0x2000, 0}, uint16_t(expected.size()), written), 0);
  ASSERT_EQ(close_file(handle), 0);
  take_journal_enable(TakeKeeping::none);
  EXPECT_EQ(contents(name), expected);
  EXPECT_EQ(names_in(music), std::vector<std::string>{"keep.snd"});
  EXPECT_EQ(registered(), 0u);
}

// Kept by the host, the take is told as it grows, header first, across a key's break in the
// recorder's writes; nothing is written or registered for it, and the telling stops at the take's
// own writes.
TEST_F(TakeRecover, KeptByTheHostTheTakeIsToldAsItGrows) {
  script_start();
  take_journal_enable(TakeKeeping::by_host);
  std::string name = music + "/keep.snd";
  uint16_t handle = 0;
  ASSERT_EQ(create_file(name.c_str(), 0, handle), 0);
  std::string part = music + "/" + names_in(music)[0];
  const char* target_path = nullptr;
  uint32_t start = 0, length = 0;
  take_journal_slice();
  EXPECT_FALSE(take_journal_progress(target_path, start, length));  // no header yet
  const uint32_t header_slot = 0x20000;
  std::string expected = take(3000);
  for (uint32_t i = 0; i < 1000 + 16; ++i) memory_write8(header_slot + i, uint8_t(expected[i]));
  take_journal_slice();
  ASSERT_TRUE(take_journal_progress(target_path, start, length));
  EXPECT_EQ(length, 1016u);
  memory_write16(0x41C, 0x1E);  // a key in the BIOS's buffer
  for (uint32_t i = 1016; i < expected.size(); ++i) memory_write8(header_slot + i, uint8_t(expected[i]));
  take_journal_slice();
  ASSERT_TRUE(take_journal_progress(target_path, start, length));
  EXPECT_EQ(std::string(target_path), std::filesystem::weakly_canonical(name).string());
  EXPECT_EQ(start, header_slot);
  EXPECT_EQ(length, expected.size());
  EXPECT_EQ(contents(part), "");
  EXPECT_FALSE(std::filesystem::exists(state + "/sampler8"));  // nothing registered

  uint16_t written = 0;
  ASSERT_EQ(write_file(handle, {0x2000, 0}, uint16_t(expected.size()), written), 0);
  EXPECT_FALSE(take_journal_progress(target_path, start, length));
  ASSERT_EQ(close_file(handle), 0);
  take_journal_enable(TakeKeeping::none);
  EXPECT_EQ(contents(name), expected);
}

}  // namespace
