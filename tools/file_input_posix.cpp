// SPDX-License-Identifier: MIT
// Reading a module file on POSIX systems: the file is opened without blocking, so that a
// FIFO without a writer cannot hold open() for ever; a FIFO then gets a bounded wait for
// its writer's first bytes, and for each next byte after those.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "tools/file_input_platform.hpp"

namespace mcn::tools::detail {
namespace {

// Waits for the FIFO `fd` to have bytes, or to be closed by a writer that came; false when
// neither happens within FIFO_WAIT_SECONDS.
bool wait_for_bytes(int fd) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::seconds(FIFO_WAIT_SECONDS);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;  // let the read report it
  }
}

}  // namespace

input_file::~input_file() {
  if (owned_) ::close(static_cast<int>(handle_));
}

bool input_file::open(const std::string& path, std::string& error) {
  int fd = STDIN_FILENO;
  if (path != "-") {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
    handle_ = fd;
    owned_ = true;
  } else {
    handle_ = fd;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = path + ": is a directory";
    return false;
  }
  if (S_ISREG(st.st_mode)) regular_size_ = static_cast<std::int64_t>(st.st_size);
  if (!owned_) return true;  // standard input as the caller set it up
  if (S_ISFIFO(st.st_mode)) {
    if (!wait_for_bytes(fd)) {
      error = path + ": a FIFO that no writer wrote to within " +
              std::to_string(FIFO_WAIT_SECONDS) + " seconds";
      return false;
    }
    fifo_ = true;  // it stays non-blocking: read() waits a bounded time for each byte
    return true;
  }
  // From here the reads wait for data, as for any file.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

long input_file::read(unsigned char* buffer, std::size_t size) {
  const int fd = static_cast<int>(handle_);
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    // A FIFO with its writer still there but nothing sent yet.
    if (!fifo_ || (errno != EAGAIN && errno != EWOULDBLOCK)) return -1;
    if (!wait_for_bytes(fd)) return READ_IDLE;
  }
}

}  // namespace mcn::tools::detail
