/*
 * Runs libsndfile in a forked child and talks to it over a socket pair. The child opens the
 * descriptor and sends one OpenReply; then, for each 64-bit frame count decoder_read sends, it
 * answers with a ReadReply and the samples themselves. Both ends are the same program, so the
 * structs travel as raw bytes. A decoder that opened must be given to decoder_close, which also
 * reaps the child; an open that fails leaves no child behind.
 */
#include "convert/sndfile_decoder.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Bounds what one reply carries, whatever the parent asks.
constexpr size_t reply_values_max = 1 << 20;

// `shorts` settles the sample type of every later block; `message` is filled only when the open
// failed.
struct OpenReply {
  int32_t error;
  int32_t shorts;
  SF_INFO info;
  char message[256];
};

// Goes ahead of `frames` frames of samples. An error may come together with frames, those decoded
// before it.
struct ReadReply {
  int64_t frames;
  int32_t error;
  char message[256];
};

// Integer samples of up to 16 bits are read as they are stored, without libsndfile's conversion
// to float; the mix gives the very values it would.
bool reads_as_shorts(const SF_INFO& info) {
  const int subtype = info.format & SF_FORMAT_SUBMASK;
  return subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_16;
}

bool write_all(int fd, const void* bytes, size_t count) {
  // A socket may take only part of the bytes at once, so the rest is offered again from `done` on.
  for (size_t done = 0; done < count;) {
    ssize_t wrote = write(fd, static_cast<const char*>(bytes) + done, count - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += size_t(wrote);
  }
  return true;
}

// In the parent: false when the child closed its end or said nothing for decoder_silence_ms.
enum class Reply { whole, ended, silent };

// The time limit holds for each wait, not for the whole reply: bytes that arrive start it anew. A
// closed end also wakes the poll, and the read then gives 0, which is told as `ended`.
Reply read_reply(int fd, void* bytes, size_t count) {
  for (size_t done = 0; done < count;) {
    pollfd waiting{fd, POLLIN, 0};
    int ready = poll(&waiting, 1, decoder_silence_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return Reply::silent;
    ssize_t got = read(fd, static_cast<char*>(bytes) + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return Reply::ended;
    done += size_t(got);
  }
  return Reply::whole;
}

void copy_message(char (&to)[256], const char* from) {
  // strncpy writes no terminator when the text fills its limit, so the last byte is set by hand.
  std::strncpy(to, from ? from : "", sizeof to - 1);
  to[sizeof to - 1] = '\0';
}

// The child: never the caller's signal handlers (they remove the caller's files), never its exit
// handlers, and gone with its parent.
[[noreturn]] void serve(const Sndfile& sndfile, int fd, int channel, pid_t parent) {
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(number, SIG_DFL);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The death signal covers only a parent that dies after the prctl call. One that died before it
  // shows here, as the child then has another parent.
  if (getppid() != parent) _exit(0);
  OpenReply opened{};
  SNDFILE* file = sndfile.open_fd(fd, SFM_READ, &opened.info, SF_FALSE);
  opened.error = file ? 0 : sndfile.error(nullptr);
  opened.shorts = file && reads_as_shorts(opened.info);
  if (!file) copy_message(opened.message, sndfile.error_number(opened.error));
  if (!write_all(channel, &opened, sizeof opened) || !file) _exit(0);
  std::vector<short> shorts;
  std::vector<float> floats;
  const size_t channels = size_t(opened.info.channels);
  // Once the parent closes its end, the read gives 0 and the child leaves.
  for (uint64_t wanted = 0; read(channel, &wanted, sizeof wanted) == ssize_t(sizeof wanted);) {
    // For 2 channels a reply carries at most 1,048,576 / 2 = 524,288 frames.
    const size_t frames = size_t(std::min<uint64_t>(wanted, reply_values_max / channels));
    ReadReply reply{};
    const void* values = nullptr;
    size_t value_bytes = 0;
    if (opened.shorts) {
      shorts.resize(frames * channels);
      reply.frames = sndfile.readf_short(file, shorts.data(), sf_count_t(frames));
      values = shorts.data();
      value_bytes = sizeof(short);
    } else {
      floats.resize(frames * channels);
      reply.frames = sndfile.readf_float(file, floats.data(), sf_count_t(frames));
      values = floats.data();
      value_bytes = sizeof(float);
    }
    // A negative count would become a huge size in the cast to size_t below.
    reply.frames = std::max<int64_t>(reply.frames, 0);
    reply.error = sndfile.error(file);
    if (reply.error) copy_message(reply.message, sndfile.strerror(file));
    if (!write_all(channel, &reply, sizeof reply) ||
        !write_all(channel, values, size_t(reply.frames) * channels * value_bytes)) {
      _exit(0);
    }
  }
  _exit(0);
}

Status silent(const std::string& path) {
  return failure(path + ": cannot decode: libsndfile gave nothing for " + std::to_string(decoder_silence_ms / 1000) +
                 " s (a file made to hang it?)");
}

}  // namespace

Status decoder_open(int fd, const std::string& path, SndfileDecoder& decoder, SF_INFO& info) {
  decoder = {};
  const Sndfile* sndfile = nullptr;
  Status status = load_sndfile(sndfile);
  if (!status.ok) return status;
  // A socket both ways: a request to a child that has died fails with EPIPE (MSG_NOSIGNAL), where
  // a pipe would end the caller with SIGPIPE.
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return failure(path + ": cannot read: " + std::strerror(errno));
  }
  // Taken before the fork, so that the child can compare it with its getppid.
  const pid_t parent = getpid();
  decoder.pid = fork();
  if (decoder.pid == 0) {
    // Holding a copy of the parent's end, the child would never see that end close.
    close(ends[0]);
    serve(*sndfile, fd, ends[1], parent);
  }
  // Kept at once, since the close calls below may change errno before the message is made.
  const int error = errno;
  // With this copy open in the parent, the death of the child would not end the parent's reads.
  close(ends[1]);
  decoder.channel = ends[0];
  if (decoder.pid < 0) {
    decoder_close(decoder);
    return failure(path + ": cannot read: " + std::strerror(error));
  }
  OpenReply opened{};
  const Reply reply = read_reply(decoder.channel, &opened, sizeof opened);
  if (reply == Reply::whole && opened.error == 0) {
    info = opened.info;
    decoder.shorts = opened.shorts != 0;
    return success();
  }
  decoder_close(decoder);
  decoder.silent = reply == Reply::silent;
  if (decoder.silent) return silent(path);
  if (reply == Reply::ended) return failure(path + ": cannot read: libsndfile ended while opening it");
  decoder.unrecognised = opened.error == SF_ERR_UNRECOGNISED_FORMAT;
  if (decoder.unrecognised) {
    return failure(path + ": unknown format: not an audio file this program reads (WAV, FLAC, Ogg, AIFF, ...)");
  }
  // libsndfile's words for a header it read whole that tells a rate or a channel count of 0.
  if (std::strncmp(opened.message, "Internal error", 14) == 0) {
    return failure(path + ": cannot read: its header tells a rate or a channel count of 0");
  }
  return failure(path + ": cannot read: " + opened.message);
}

// Tells that a child is still to be closed, not that it lives: `pid` stays set after the child
// dies by itself, until decoder_close.
bool decoder_running(const SndfileDecoder& decoder) { return decoder.pid > 0; }

Status decoder_read(SndfileDecoder& decoder, const std::string& path, void* values, size_t frames, size_t channels,
                    size_t& got) {
  got = 0;
  const uint64_t wanted = frames;
  ReadReply reply{};
  if (send(decoder.channel, &wanted, sizeof wanted, MSG_NOSIGNAL) != ssize_t(sizeof wanted)) {
    return failure(path + ": cannot decode: libsndfile ended part-way");
  }
  Reply answer = read_reply(decoder.channel, &reply, sizeof reply);
  const size_t value_bytes = decoder.shorts ? sizeof(short) : sizeof(float);
  // `values` has room for the frames asked for and no more, so a count outside 0..wanted is
  // refused before anything is read into it.
  if (answer == Reply::whole && (reply.frames < 0 || uint64_t(reply.frames) > wanted)) answer = Reply::ended;
  if (answer == Reply::whole)
    answer = read_reply(decoder.channel, values, size_t(reply.frames) * channels * value_bytes);
  decoder.silent = answer == Reply::silent;
  if (decoder.silent) return silent(path);
  if (answer == Reply::ended) return failure(path + ": cannot decode: libsndfile ended part-way");
  // Set ahead of the error check, so the caller also learns of frames that came before a decoding
  // error.
  got = size_t(reply.frames);
  if (reply.error != SF_ERR_NO_ERROR) return failure(path + ": cannot decode: " + reply.message);
  return success();
}

// SIGKILL, as the child may be looping inside libsndfile and read no request. The wait is repeated
// when a signal interrupts it, or the dead child would stay a zombie. Both fields end at -1, so a
// second call does nothing.
void decoder_close(SndfileDecoder& decoder) {
  if (decoder.channel >= 0) close(decoder.channel);
  if (decoder.pid > 0) {
    kill(decoder.pid, SIGKILL);
    while (waitpid(decoder.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  decoder.pid = -1;
  decoder.channel = -1;
}
