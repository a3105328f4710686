// The system side of reading a module file: opening it without waiting on a FIFO's writer
// for ever, and reading its bytes. One implementation per platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mcn::tools::detail {

// How long a FIFO is waited on for its writer's first bytes (or its closing) before it
// is refused: a FIFO that nobody writes would otherwise hold the reader for ever.
inline constexpr int FIFO_WAIT_SECONDS = 5;

class input_file {
 public:
  input_file() = default;
  ~input_file();
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;

  // Opens `path` (UTF-8) for reading, or standard input for "-"; false with `error` set
  // (naming `path`) when that fails, the path is a directory, or a FIFO gets no writer in
  // time.
  bool open(const std::string& path, std::string& error);
  // Reads up to `size` bytes: the count, 0 at the end, or -1 on a read error.
  long read(unsigned char* buffer, std::size_t size);
  // The size of a regular file, or -1 for anything else (pipes, devices).
  std::int64_t regular_size() const { return regular_size_; }

 private:
  std::intptr_t handle_ = -1;  // a file descriptor, or a FILE*
  bool owned_ = false;         // false for standard input
  std::int64_t regular_size_ = -1;
};

}  // namespace mcn::tools::detail
