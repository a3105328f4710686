// SPDX-License-Identifier: MIT
// Text from a file or a command line made safe for a terminal, the same way on stdout and
// stderr: printable ASCII as it is, every other byte (control bytes, bytes of UTF-8 and
// bytes that are no part of it alike) as \xNN, so nothing a file holds reaches the terminal
// as a control sequence.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace mcn::tools {

// Inside quotes (`quoted`), quote and backslash are escaped too.
inline std::string shown(std::string_view s, bool quoted = true) {
  std::string out;
  for (char c : s) {
    if (c >= ' ' && c <= '~' && (!quoted || (c != '"' && c != '\\'))) {
      out.push_back(c);
    } else if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", static_cast<unsigned char>(c));
      out += b;
    }
  }
  return out;
}

}  // namespace mcn::tools
