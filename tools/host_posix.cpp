// SPDX-License-Identifier: MIT
// mcn's operating-system layer where there is no kernel exception dispatch: the module's
// stand-in handler, and plain file descriptors.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/exception_handler.hpp"
#include "tools/host_platform.hpp"

namespace mcn::tools {
namespace {

void (*recorder)(std::uint32_t) noexcept = nullptr;

platform::exception_disposition record_and_continue(std::uint32_t code) noexcept {
  if (recorder != nullptr) recorder(code);
  return platform::exception_disposition::continue_execution;
}

}  // namespace

void install_raise_recorder(void (*record)(std::uint32_t) noexcept) noexcept {
  recorder = record;
  platform::set_exception_handler(&record_and_continue);
}

namespace {

// Interrupts an open that waits for a FIFO's writer; it does nothing else.
void wake_opener(int) {}

// Opens a FIFO for reading, waiting at most FIFO_WAIT_SECONDS for a writer to open the
// other end: -1 with errno EINTR when none came. Once a writer is there, reads block as on
// any pipe, so a co-process may take its time between requests.
int open_fifo(const char* path) {
  struct sigaction wake {};
  wake.sa_handler = &wake_opener;  // no SA_RESTART: the open returns EINTR
  struct sigaction before {};
  ::sigaction(SIGALRM, &wake, &before);
  const unsigned left = ::alarm(FIFO_WAIT_SECONDS);
  const int fd = ::open(path, O_RDONLY);
  const int saved = errno;
  ::alarm(0);
  ::sigaction(SIGALRM, &before, nullptr);
  if (left != 0) ::alarm(left);
  errno = saved;
  return fd;
}

}  // namespace

int open_input(const std::string& path, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = path + ": is a directory";
    return -1;
  }
  const bool fifo = ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
  const int fd = fifo ? open_fifo(path.c_str()) : ::open(path.c_str(), O_RDONLY);
  if (fd < 0 && fifo && errno == EINTR)
    error = path + ": no writer opened the FIFO within " + std::to_string(FIFO_WAIT_SECONDS) +
            " seconds";
  else if (fd < 0)
    error = path + ": " + std::strerror(errno);
  return fd;
}

void close_input(int fd) { ::close(fd); }

void report_broken_pipes() noexcept { ::signal(SIGPIPE, SIG_IGN); }

std::string utf8_argument(const char* argument) { return argument; }

void binary_mode(int) {}

long read_some(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace mcn::tools
