// SPDX-License-Identifier: MIT
// Fuzz target: the mcn eval line protocol on arbitrary bytes.
//
// Input: a chunk size byte, then the bytes of the stream. The stream is fed to an eval
// session in chunks of that size, as a pipe may deliver it, so lines split across reads are
// covered too, and the answers must not change when each line is fed on its own (no batch
// then holds two requests). Every line that holds a request must give exactly one output
// line, which is either an answer ("result=...") or an "error: ..." line; blank lines,
// comments and mode requests give none. The output is plain printable ASCII. Nothing may
// crash, hang or leak, whatever the request asks of the core (any mode, tag, precision and
// bit pattern).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.hpp"
#include "tools/eval_protocol.hpp"
#include "tools/eval_run.hpp"

namespace mcn::fuzz {
namespace {

namespace ev = mcn::tools::eval;

// Output lines this input must give: one per line that is neither blank, nor a comment,
// nor a well-formed mode request (which sets the mode and answers nothing). An over-long
// line of blanks alone may give one or none; `uncertain` counts them.
long expected_lines(std::string_view text, long& uncertain) {
  long n = 0;
  uncertain = 0;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    std::string_view body = line;
    if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
    const std::size_t first = body.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
      if (line.size() > ev::MAX_LINE) ++uncertain;
      continue;
    }
    if (body[first] == '#') continue;
    const ev::parsed p = ev::parse_line(line);
    if (p.status == ev::line_status::request && p.req.cmd == ev::command::mode) continue;
    ++n;
  }
  return n;
}

}  // namespace
}  // namespace mcn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mcn::fuzz;
  if (size == 0) return 0;
  const std::size_t chunk = data[0] == 0 ? size : data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  ev::session s(false);
  ev::out_buffer out;
  for (std::size_t at = 0; at < text.size(); at += chunk) s.feed(text.substr(at, chunk), out);
  s.finish(out);
  ev::reset_mode();

  // The same lines fed one at a time, so that no request is answered in a batch with
  // others: the answers must be the same bytes.
  ev::session single(false);
  ev::out_buffer single_out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t nl = text.find('\n', at);
    const std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
    single.feed(text.substr(at, end - at), single_out);
    at = end;
  }
  single.finish(single_out);
  ev::reset_mode();
  if (single_out.view() != out.view()) fail("eval: answers depend on how the lines are batched");

  std::string_view rest = out.view();
  long lines = 0;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    if (nl == std::string_view::npos) fail("eval: output does not end in a newline");
    const std::string_view line = rest.substr(0, nl);
    rest.remove_prefix(nl + 1);
    ++lines;
    if (!line.starts_with("result=") && !line.starts_with("error: "))
      fail("eval: output line %ld is neither an answer nor an error: \"%.*s\"", lines,
           static_cast<int>(line.size() < 200 ? line.size() : 200), line.data());
    for (char c : line)
      if (c < ' ' || c > '~') fail("eval: output line %ld holds byte 0x%02x", lines, c & 0xFF);
  }
  long uncertain = 0;
  const long want = expected_lines(text, uncertain);
  if (lines < want || lines > want + uncertain)
    fail("eval: %ld output lines for %ld requests (%ld over-long blank lines)", lines, want,
         uncertain);
  return 0;
}
