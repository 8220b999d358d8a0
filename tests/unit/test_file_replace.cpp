#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "files/file_replace.h"

namespace {

constexpr uid_t nobody = 65534;

class FileReplace : public ::testing::Test {
 protected:
  std::string folder;
  std::string elsewhere;  // TMPDIR, where a copy's temporary file goes, open to every user

  void SetUp() override {
    char pattern[] = "/tmp/sampler8-replace-XXXXXX";
    folder = mkdtemp(pattern);
    chmod(folder.c_str(), 0755);
    char elsewhere_pattern[] = "/tmp/sampler8-elsewhere-XXXXXX";
    elsewhere = mkdtemp(elsewhere_pattern);
    chmod(elsewhere.c_str(), 0777);
    setenv("TMPDIR", elsewhere.c_str(), 1);
  }
  void TearDown() override {
    umount2(path("small").c_str(), MNT_DETACH);
    unsetenv("TMPDIR");
    chmod(folder.c_str(), 0755);
    std::system(("rm -rf " + folder + " " + elsewhere).c_str());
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
  static int temp_files_in(const std::string& place) {
    int count = 0;
    DIR* dir = opendir(place.c_str());
    while (dirent* entry = readdir(dir)) count += std::strstr(entry->d_name, ".part") != nullptr;
    closedir(dir);
    return count;
  }
  // As the callers do: a write that fails abandons the replacement.
  static int replace_with(const std::string& name, const std::string& text,
                          NonRegularTarget non_regular = NonRegularTarget::refuse,
                          FailedCommit on_failure = FailedCommit::remove_new) {
    FileReplacement replacement;
    if (int error = replacement_begin(name.c_str(), non_regular, replacement)) return error;
    for (size_t done = 0; done < text.size();) {
      ssize_t put = write(replacement.fd, text.data() + done, text.size() - done);
      if (put <= 0) {
        int error = put < 0 ? errno : EIO;
        replacement_abandon(replacement);
        return error;
      }
      done += size_t(put);
    }
    return replacement_commit(replacement, on_failure);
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

// In a sticky folder that anyone may write, such as /tmp, a symlink is followed only as the
// kernel follows one there: when it is the user's own or the folder owner's. Another user's link
// planted there cannot steer the write to a file of the user's, nor make one.
TEST_F(FileReplace, AnotherUsersSymlinkInASharedStickyFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's symlink needs root to make";
  mkdir(path("shared").c_str(), 01777);
  chmod(path("shared").c_str(), 01777);
  put(path("precious"), "root's file");
  struct Case {
    const char* link;
    const char* to;
    uid_t owner;
    int error;
  } cases[] = {
      {"shared/planted", "../precious", nobody, EACCES},
      {"shared/dangling", "../made", nobody, EACCES},
      {"shared/own", "../own.snd", 0, 0},
  };
  for (const Case& c : cases) {
    symlink(c.to, path(c.link).c_str());
    ASSERT_EQ(lchown(path(c.link).c_str(), c.owner, c.owner), 0);
    EXPECT_EQ(replace_with(path(c.link), "a take"), c.error) << c.link;
  }
  EXPECT_EQ(contents(path("precious")), "root's file");
  EXPECT_NE(access(path("made").c_str(), F_OK), 0);
  EXPECT_EQ(contents(path("own.snd")), "a take");
  // Where the folder is not open to all, another user's link is followed as before.
  chmod(path("shared").c_str(), 0755);
  EXPECT_EQ(replace_with(path("shared/planted"), "a take"), 0);
  EXPECT_EQ(contents(path("precious")), "a take");
}

// A hard-linked file is renamed over like any other: the name given gets the new contents, the
// other names keep the old file. With every name removed before the commit, the new contents
// still land under the name given.
TEST_F(FileReplace, HardLinkedFileIsReplacedUnderTheNameGiven) {
  put(path("one"), "old");
  link(path("one").c_str(), path("two").c_str());
  ASSERT_EQ(replace_with(path("one"), "new contents"), 0);
  EXPECT_EQ(contents(path("one")), "new contents");
  EXPECT_EQ(contents(path("two")), "old");

  link(path("two").c_str(), path("three").c_str());
  FileReplacement replacement;
  ASSERT_EQ(replacement_begin(path("two").c_str(), NonRegularTarget::refuse, replacement), 0);
  unlink(path("two").c_str());
  unlink(path("three").c_str());
  ASSERT_EQ(write(replacement.fd, "taken", 5), 5);
  ASSERT_EQ(replacement_commit(replacement), 0);
  EXPECT_EQ(contents(path("two")), "taken");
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

void expect_as_nobody(const std::string& folder, void (*check)(const std::string&)) {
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

// The permission cases run as an ordinary user: root may write anywhere.
void expect_as_ordinary_user(const std::string& folder, void (*check)(const std::string&)) {
  if (geteuid() != 0) return check(folder);
  std::system(("chown -R " + std::to_string(nobody) + " " + folder).c_str());
  expect_as_nobody(folder, check);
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

// In a folder that takes no new file, the copy finds the file removed during the take: it cannot
// be put back under its name, so the commit fails and names the temporary file, which holds the
// whole new contents.
TEST_F(FileReplace, CopyThatFindsTheNameGoneKeepsTheNewContentsNamed) {
  put(path("take.snd"), "old");
  expect_as_ordinary_user(folder, [](const std::string& folder) {
    chmod(folder.c_str(), 0555);
    FileReplacement replacement;
    ASSERT_EQ(replacement_begin((folder + "/take.snd").c_str(), NonRegularTarget::refuse, replacement), 0);
    chmod(folder.c_str(), 0755);
    unlink((folder + "/take.snd").c_str());
    chmod(folder.c_str(), 0555);
    ASSERT_EQ(write(replacement.fd, "new", 3), 3);
    EXPECT_EQ(replacement_commit(replacement), EACCES);
    EXPECT_EQ(contents(replacement.temp_path), "new");
    EXPECT_EQ(std::string(replacement.temp_path).rfind(std::getenv("TMPDIR"), 0), 0u) << replacement.temp_path;
  });
  EXPECT_EQ(temp_files_in(elsewhere), 1);
}

// A disk too full for the new contents, while a hard-linked file or one in a folder that takes
// no new file is replaced, leaves every name with the old file and no temporary file anywhere.
TEST_F(FileReplace, FullDiskLeavesTheOldFile) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  std::string small = path("small");
  mkdir(small.c_str(), 0755);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=200k") != 0) GTEST_SKIP() << "cannot mount a tmpfs";
  const std::string old(30000, 'o');
  for (bool hard_linked : {true, false}) {
    SCOPED_TRACE(hard_linked ? "hard-linked" : "read-only folder");
    std::system(("rm -rf " + small + "/*").c_str());
    std::string locked = small + "/locked", target = locked + "/take.snd";
    mkdir(locked.c_str(), 0755);
    put(target, old);
    if (hard_linked) link(target.c_str(), (small + "/other.snd").c_str());
    put(small + "/filler", std::string(140000, 'f'));
    chown(locked.c_str(), nobody, nobody);
    chown(target.c_str(), nobody, nobody);
    if (!hard_linked) chmod(locked.c_str(), 0555);
    expect_as_nobody(
        target, [](const std::string& target) { EXPECT_EQ(replace_with(target, std::string(120000, 'n')), ENOSPC); });
    EXPECT_EQ(contents(target), old);
    if (hard_linked) {
      EXPECT_EQ(contents(small + "/other.snd"), old);
    }
    EXPECT_EQ(temp_files_in(locked) + temp_files_in(elsewhere), 0);
  }
}

// /proc/self/fd/N of a file removed while open reads as "NAME (deleted)": a file of that name is
// not the one the name opens, and is never replaced for it.
TEST_F(FileReplace, LinkWhoseTextNamesAnotherFileIsRefused) {
  put(path("log.txt"), "the open file");
  int fd = open(path("log.txt").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  unlink(path("log.txt").c_str());
  put(path("log.txt (deleted)"), "precious");
  EXPECT_EQ(replace_with("/proc/self/fd/" + std::to_string(fd), "a take"), EACCES);
  close(fd);
  EXPECT_EQ(contents(path("log.txt (deleted)")), "precious");
  EXPECT_EQ(entries(), 1);
}

// New contents that exist nowhere else, a take, are kept in their temporary file when a full
// disk leaves no room to copy them into a file in a folder that takes no new file.
TEST_F(FileReplace, FullDiskKeepsNewContentsAskedToBeKept) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  std::string small = path("small");
  mkdir(small.c_str(), 0755);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=200k") != 0) GTEST_SKIP() << "cannot mount a tmpfs";
  std::string locked = small + "/locked", target = locked + "/take.snd";
  mkdir(locked.c_str(), 0755);
  put(target, std::string(30000, 'o'));
  put(small + "/filler", std::string(140000, 'f'));
  chown(locked.c_str(), nobody, nobody);
  chown(target.c_str(), nobody, nobody);
  chmod(locked.c_str(), 0555);
  expect_as_nobody(target, [](const std::string& target) {
    EXPECT_EQ(replace_with(target, std::string(120000, 'n'), NonRegularTarget::refuse, FailedCommit::keep_new), ENOSPC);
  });
  EXPECT_EQ(contents(target), std::string(30000, 'o'));
  ASSERT_EQ(temp_files_in(elsewhere), 1);
  std::system(("cat " + elsewhere + "/.sampler8-*.part > " + path("kept")).c_str());
  EXPECT_EQ(contents(path("kept")), std::string(120000, 'n'));
}

// In a sticky folder only a file's owner may rename over it: another user whom the file lets
// write it still gets it replaced, by the copy, its owner and mode kept. One the file does not
// let write it is refused at once.
TEST_F(FileReplace, AnotherUsersFileInAStickyFolderIsCopiedInto) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's file needs root to make";
  chmod(folder.c_str(), 01777);
  put(path("shared.snd"), "root's take");
  chmod(path("shared.snd").c_str(), 0666);
  put(path("private.snd"), "root's take");
  chmod(path("private.snd").c_str(), 0644);
  expect_as_nobody(folder, [](const std::string& folder) {
    EXPECT_EQ(replace_with(folder + "/shared.snd", "nobody's take"), 0);
    EXPECT_EQ(replace_with(folder + "/private.snd", "nobody's take"), EACCES);
  });
  EXPECT_EQ(contents(path("shared.snd")), "nobody's take");
  struct stat info;
  ASSERT_EQ(stat(path("shared.snd").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_mode & 07777, 0666u);
  EXPECT_EQ(contents(path("private.snd")), "root's take");
  EXPECT_EQ(entries(), 2);
}

std::string attribute(const std::string& file, const char* name) {
  char value[256];
  ssize_t size = getxattr(file.c_str(), name, value, sizeof value);
  return size < 0 ? "(none)" : std::string(value, size_t(size));
}

// The replacement keeps the old file's extended attributes and its access control list, with
// the list's mask as it was: user nobody may still write it, its group still not.
TEST_F(FileReplace, AttributesAndAccessControlListAreKept) {
  std::string file = path("shared.snd");
  put(file, "old");
  chmod(file.c_str(), 0640);
  // user::rw- user:nobody:rw- group::r-- mask::rw- other::---
  struct Entry {
    uint16_t tag, permissions;
    uint32_t id;
  };
  struct {
    uint32_t version = 2;
    Entry entries[5] = {{0x01, 6, ~0u}, {0x02, 6, nobody}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}};
  } list;
  if (setxattr(file.c_str(), "system.posix_acl_access", &list, sizeof list, 0) != 0 ||
      setxattr(file.c_str(), "user.note", "take one", 8, 0) != 0) {
    GTEST_SKIP() << "the file system keeps no attributes";
  }
  std::string list_before = attribute(file, "system.posix_acl_access");
  mode_t mode_before = mode_of(file);
  ASSERT_EQ(replace_with(file, "new"), 0);
  EXPECT_EQ(contents(file), "new");
  EXPECT_EQ(attribute(file, "user.note"), "take one");
  EXPECT_EQ(attribute(file, "system.posix_acl_access"), list_before);
  EXPECT_EQ(mode_of(file), mode_before);
}

// What a kill leaves is a temporary file that no live run holds. The next replacement in its
// folder removes an empty one, leaves one that holds data and names it on stderr, once; a
// temporary file a live run holds is left alone.
TEST_F(FileReplace, NextReplacementClearsEmptyLeftoversAndNamesTheOthers) {
  put(path(".sampler8-AAAAAA.part"), "");
  put(path(".sampler8-BBBBBB.part"), "half a take");
  put(path(".sampler8-CCCCCC.part"), "");
  int held = open(path(".sampler8-CCCCCC.part").c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  testing::internal::CaptureStderr();
  FileReplacement live;
  ASSERT_EQ(replacement_begin(path("live.snd").c_str(), NonRegularTarget::refuse, live), 0);
  EXPECT_EQ(replace_with(path("other.snd"), "other"), 0);
  std::string said = testing::internal::GetCapturedStderr();
  ASSERT_EQ(write(live.fd, "live", 4), 4);
  ASSERT_EQ(replacement_commit(live), 0);
  close(held);
  EXPECT_EQ(contents(path("live.snd")), "live");
  EXPECT_EQ(access(path(".sampler8-AAAAAA.part").c_str(), F_OK), -1);
  EXPECT_EQ(contents(path(".sampler8-BBBBBB.part")), "half a take");
  EXPECT_EQ(access(path(".sampler8-CCCCCC.part").c_str(), F_OK), 0);
  std::string naming = path(".sampler8-BBBBBB.part") + ": 11 bytes";
  size_t named = said.find(naming);
  EXPECT_NE(named, std::string::npos) << said;
  EXPECT_EQ(said.find("BBBBBB", named + naming.size()), std::string::npos) << said;
}

}  // namespace
