// SPDX-License-Identifier: MIT
// What mcn needs of the operating system beyond the C++ library: raw reads and writes that
// return as soon as data is there, and a handler that continues the module's exceptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mcn::tools {

// Installs, once, a handler that passes every exception code the module raises to
// `record` and continues execution. Other exceptions are left to the system.
void install_raise_recorder(void (*record)(std::uint32_t code) noexcept) noexcept;

inline constexpr int STDIN_FD = 0;
inline constexpr int STDOUT_FD = 1;
inline constexpr int STDERR_FD = 2;

// Makes a write to a pipe whose reader has gone fail with an error, which the tool
// reports, instead of ending the process by a signal.
void report_broken_pipes() noexcept;

// How long opening a FIFO waits for a writer before it gives up.
inline constexpr unsigned FIFO_WAIT_SECONDS = 5;

// Opens a file for reading; -1 with `error` set on failure: "PATH: is a directory" for a
// directory, and for a FIFO that no writer opens within FIFO_WAIT_SECONDS.
int open_input(const std::string& path, std::string& error);
void close_input(int fd);
// A command-line argument (one of main's argv) in UTF-8: on Windows from the wide command
// line, since the narrow argv is in the ANSI code page; elsewhere the bytes as they are.
std::string utf8_argument(const char* argument);

// Switches a standard stream to binary, so no CR LF translation happens.
void binary_mode(int fd);
// Reads what is available, blocking only while nothing is; 0 at end, -1 on error.
long read_some(int fd, char* buffer, std::size_t size);
// Writes all of it; false on error.
bool write_all(int fd, const char* data, std::size_t size);

}  // namespace mcn::tools
