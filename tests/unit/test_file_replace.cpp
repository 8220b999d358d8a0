#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/file_replace.h"

namespace {

constexpr uid_t nobody = 65534;

class FileReplace : public ::testing::Test {
 protected:
  std::string folder;

  void SetUp() override {
    char pattern[] = "/tmp/sampler8-replace-XXXXXX";
    folder = mkdtemp(pattern);
    chmod(folder.c_str(), 0755);
  }
  void TearDown() override {
    chmod(folder.c_str(), 0755);
    std::system(("rm -rf " + folder).c_str());
  }

  std::string path(const std::string& name) const { return folder + "/" + name; }
  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void put(const std::string& file, const std::string& text) { std::ofstream(file) << text; }
  static mode_t mode_of(const std::string& file) {
    struct stat info;
    return stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }
  // What the folder holds, but for the names a test made itself.
  int entries() const {
    int count = 0;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.' || std::strlen(entry->d_name) > 2;
    closedir(dir);
    return count;
  }
  static int replace_with(const std::string& name, const std::string& text,
                          NonRegularTarget non_regular = NonRegularTarget::refuse) {
    FileReplacement replacement;
    if (int error = replacement_begin(name.c_str(), non_regular, replacement)) return error;
    if (write(replacement.fd, text.data(), text.size()) != ssize_t(text.size())) return EIO;
    return replacement_commit(replacement);
  }
};

TEST_F(FileReplace, OldFileStaysWholeUntilTheCommit) {
  put(path("take.snd"), "the old take");
  FileReplacement replacement;
  ASSERT_EQ(replacement_begin(path("take.snd").c_str(), NonRegularTarget::refuse, replacement), 0);
  ASSERT_EQ(write(replacement.fd, "new", 3), 3);
  EXPECT_EQ(contents(path("take.snd")), "the old take");
  ASSERT_EQ(replacement_commit(replacement), 0);
  EXPECT_EQ(contents(path("take.snd")), "new");
  EXPECT_EQ(entries(), 1);  // no temporary file left beside it
}

TEST_F(FileReplace, AbandonedReplacementLeavesNoTrace) {
  put(path("take.snd"), "the old take");
  for (const char* name : {"take.snd", "new.snd"}) {
    FileReplacement replacement;
    ASSERT_EQ(replacement_begin(path(name).c_str(), NonRegularTarget::refuse, replacement), 0);
    ASSERT_EQ(write(replacement.fd, "new", 3), 3);
    replacement_abandon(replacement);
  }
  EXPECT_EQ(contents(path("take.snd")), "the old take");
  EXPECT_EQ(entries(), 1);
}

TEST_F(FileReplace, ExistingFileKeepsItsPermissionsAndNewOneTakesTheUmask) {
  put(path("private"), "old");
  chmod(path("private").c_str(), 0600);
  ASSERT_EQ(replace_with(path("private"), "new"), 0);
  EXPECT_EQ(mode_of(path("private")), 0600u);

  mode_t mask = umask(027);
  EXPECT_EQ(replace_with(path("fresh"), "new"), 0);
  umask(mask);
  EXPECT_EQ(mode_of(path("fresh")), 0640u);
}

TEST_F(FileReplace, SymlinkIsWrittenThrough) {
  mkdir(path("real").c_str(), 0755);
  put(path("real/take.snd"), "old");
  symlink("real/take.snd", path("link").c_str());
  symlink("real/not-yet.snd", path("dangling").c_str());
  ASSERT_EQ(replace_with(path("link"), "new"), 0);
  ASSERT_EQ(replace_with(path("dangling"), "made"), 0);
  struct stat info;
  ASSERT_EQ(lstat(path("link").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(contents(path("real/take.snd")), "new");
  EXPECT_EQ(contents(path("real/not-yet.snd")), "made");
}

TEST_F(FileReplace, HardLinksStayLinked) {
  put(path("one"), "old");
  link(path("one").c_str(), path("two").c_str());
  ASSERT_EQ(replace_with(path("one"), "new contents"), 0);
  EXPECT_EQ(contents(path("two")), "new contents");
  EXPECT_EQ(entries(), 2);
}

TEST_F(FileReplace, LongestNameFitsBesideItsTemporaryFile) {
  std::string name(254, 'n');
  ASSERT_EQ(replace_with(path(name), "new"), 0);
  EXPECT_EQ(contents(path(name)), "new");
}

TEST_F(FileReplace, NamesThatAreNoRegularFileAreRefusedOrWrittenInPlace) {
  mkfifo(path("fifo").c_str(), 0600);
  mkdir(path("folder").c_str(), 0755);
  struct {
    std::string name;
    int error;
  } refused[] = {{"", ENOENT}, {path("folder"), EISDIR}, {path("fifo"), EACCES}, {path("no/such/x"), ENOENT}};
  for (const auto& refusal : refused) {
    FileReplacement replacement;
    EXPECT_EQ(replacement_begin(refusal.name.c_str(), NonRegularTarget::refuse, replacement), refusal.error)
        << refusal.name;
  }
  EXPECT_EQ(replace_with("/dev/null", "gone", NonRegularTarget::write_in_place), 0);
  struct stat info;
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_EQ(entries(), 2);
}

// The permission cases run as an ordinary user: root may write anywhere.
void expect_as_ordinary_user(const std::string& folder, void (*check)(const std::string&)) {
  if (geteuid() != 0) return check(folder);
  std::system(("chown -R " + std::to_string(nobody) + " " + folder).c_str());
  pid_t child = fork();
  if (child == 0) {
    if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(2);
    check(folder);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the check as user nobody failed";
}

TEST_F(FileReplace, ReadOnlyFolderStillTakesANewVersionOfAWritableFile) {
  put(path("take.snd"), "old");
  put(path("locked.snd"), "old");
  chmod(path("locked.snd").c_str(), 0444);
  expect_as_ordinary_user(folder, [](const std::string& folder) {
    chmod(folder.c_str(), 0555);
    EXPECT_EQ(replace_with(folder + "/take.snd", "new"), 0);
    EXPECT_EQ(contents(folder + "/take.snd"), "new");
    EXPECT_EQ(replace_with(folder + "/new.snd", "new"), EACCES);
    EXPECT_EQ(replace_with(folder + "/locked.snd", "new"), EACCES);
    EXPECT_EQ(contents(folder + "/locked.snd"), "old");
  });
  EXPECT_EQ(entries(), 2);
}

}  // namespace
