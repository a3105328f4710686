// mcn's operating-system layer where there is no kernel exception dispatch: the module's
// stand-in handler, and plain file descriptors.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

int open_input(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) error = path + ": " + std::strerror(errno);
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
