// SPDX-License-Identifier: MIT
// The system side of reading a module file: opening it without waiting on a FIFO's writer
// for ever, and reading its bytes. One implementation per platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mcn::tools::detail {

// How long a FIFO is waited on for its writer's first bytes (or its closing), and then for
// each next byte, before it is refused: a FIFO whose writer never writes, or stalls,
// would otherwise hold the reader for ever. Standard input keeps blocking, as the caller
// set it up.
inline constexpr int FIFO_WAIT_SECONDS = 5;

// What read() returns when a FIFO's writer sent nothing for FIFO_WAIT_SECONDS.
inline constexpr long READ_IDLE = -2;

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
  // Reads up to `size` bytes: the count, 0 at the end, -1 on a read error, or READ_IDLE.
  long read(unsigned char* buffer, std::size_t size);
  // The size of a regular file, or -1 for anything else (pipes, devices).
  std::int64_t regular_size() const { return regular_size_; }

 private:
  std::intptr_t handle_ = -1;  // a file descriptor, or a FILE*
  bool owned_ = false;         // false for standard input
  bool fifo_ = false;          // a FIFO opened by path: each read waits a bounded time
  std::int64_t regular_size_ = -1;
};

}  // namespace mcn::tools::detail
