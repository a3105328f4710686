// SPDX-License-Identifier: MIT
// mcn's operating-system layer on Windows: a vectored handler that continues the module's
// exceptions after RaiseException, and CRT file descriptors in binary mode.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// shellapi.h needs windows.h before it.
#include <shellapi.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/raise.hpp"
#include "tools/host_platform.hpp"

namespace mcn::tools {
namespace {

void (*recorder)(std::uint32_t) noexcept = nullptr;

LONG CALLBACK record_and_continue(EXCEPTION_POINTERS* info) {
  const auto code = static_cast<std::uint32_t>(info->ExceptionRecord->ExceptionCode);
  if (!platform::is_module_exception(code)) return EXCEPTION_CONTINUE_SEARCH;
  if (recorder != nullptr) recorder(code);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void install_raise_recorder(void (*record)(std::uint32_t) noexcept) noexcept {
  static std::atomic<bool> installed{false};
  recorder = record;
  if (!installed.exchange(true)) AddVectoredExceptionHandler(1, &record_and_continue);
}

int open_input(const std::string& path, std::string& error) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = path + ": is a directory";
    return -1;
  }
  const int fd = ::_open(path.c_str(), _O_RDONLY | _O_BINARY);
  if (fd < 0) error = path + ": " + std::strerror(errno);
  return fd;
}

void close_input(int fd) { ::_close(fd); }

// A write to a closed pipe fails with an error here already; there is no signal for it.
void report_broken_pipes() noexcept {}

std::string utf8_argument(const char* argument) {
  // The argument's place in the narrow argv names the same place in the wide one; the
  // C runtime's __argv holds the same texts as main's argv (not the same pointers).
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::string out = argument;
  for (int i = 0; wide != nullptr && i < __argc && i < count; ++i) {
    if (std::strcmp(__argv[i], argument) != 0) continue;
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    if (size > 1) {
      out.assign(static_cast<std::size_t>(size), '\0');
      WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, out.data(), size, nullptr, nullptr);
      out.pop_back();
    }
    break;
  }
  if (wide != nullptr) LocalFree(wide);
  return out;
}

void binary_mode(int fd) { ::_setmode(fd, _O_BINARY); }

long read_some(int fd, char* buffer, std::size_t size) {
  const unsigned chunk = size > 0x4000'0000 ? 0x4000'0000u : static_cast<unsigned>(size);
  return ::_read(fd, buffer, chunk);
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const unsigned chunk = size > 0x4000'0000 ? 0x4000'0000u : static_cast<unsigned>(size);
    const int n = ::_write(fd, data, chunk);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace mcn::tools
