// SPDX-License-Identifier: MIT
// mcn: inspect a built module (info) and evaluate the core's routines line by line (eval).
//
// Exit status: 0 success; 1 info found layout violations, or eval met malformed lines;
// 2 usage error, a module file that cannot be loaded as such, or unreadable input.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "mcn/build_config.hpp"
#include "numeric/fp_environment.hpp"
#include "numeric/variant.hpp"
#include "qodx4471.h"
#include "tools/eval_run.hpp"
#include "tools/host_platform.hpp"
#include "tools/info.hpp"
#include "tools/shown_text.hpp"

namespace {

namespace eval = mcn::tools::eval;

constexpr int EXIT_OK = 0;
constexpr int EXIT_FINDINGS = 1;
constexpr int EXIT_USAGE = 2;
constexpr std::size_t READ_CHUNK = std::size_t{1} << 16;

// Output goes straight to the descriptors, never through a stdio buffer, so every byte's
// fate is known when the write returns and there is no flush at exit that could fail
// unseen. A message on stderr that cannot be written has nowhere else to go.
void message(std::string_view s) {
  mcn::tools::write_all(mcn::tools::STDERR_FD, s.data(), s.size());
}

// Writes `s` to stdout; when that fails, says so as `who` ("mcn info") and gives status 2
// in place of `status`.
int output(std::string_view who, std::string_view s, int status) {
  if (mcn::tools::write_all(mcn::tools::STDOUT_FD, s.data(), s.size())) return status;
  message(std::string(who) + ": write error\n");
  return EXIT_USAGE;
}

// One line per request that eval knows, from the protocol's own registry.
std::string request_list() {
  std::string out;
  for (const auto& c : eval::commands) {
    char line[160];
    std::snprintf(line, sizeof line, "  %-24s %.*s\n", std::string(eval::usage_of(c)).c_str(),
                  static_cast<int>(c.summary.size()), c.summary.data());
    out += line;
  }
  return out;
}

std::string main_help() {
  std::string h =
      "usage: mcn COMMAND [OPTIONS] [ARGS]\n"
      "\n"
      "Commands:\n"
      "  info [--json] [--load] [--] MODULE\n"
      "                          decode and check the identification records of a module file\n"
      "                          (read only; --load also runs its code)\n"
      "  eval [--pretty] [--fp-env MODES] [FILE...]\n"
      "                          evaluate request lines from the files, or from stdin\n"
      "  help [COMMAND]          show this text, or COMMAND's own (as 'mcn COMMAND --help')\n"
      "  --version               show the release of the tool and of the core it carries,\n"
      "                          and the variant of the numeric routines in use\n"
      "\n"
      "Requests that eval knows:\n";
  h += request_list();
  h += "\n"
       "Exit status: 0 success; 1 layout violations (info) or malformed lines (eval);\n"
       "2 usage error, a file that is not a decodable module, or unreadable input.\n";
  return h;
}

// Its first line is the usage line, which a usage error repeats.
constexpr std::string_view INFO_HELP =
    "usage: mcn info [--json] [--load] [--] MODULE\n"
    "\n"
    "Decodes MODULE (qodx4471.so or qodx4471.dll, either on any platform) from its bytes,\n"
    "as readelf or objdump would: the records are found and followed through the file's\n"
    "own relocated addresses, every identification field is printed as the file carries\n"
    "it, and each is checked against its layout and form. The file is only read: none of\n"
    "its code runs, and the version accessor is not called. MODULE '-' is standard input,\n"
    "waited on as the caller set it up; a FIFO is refused when its writer sends nothing\n"
    "for a few seconds.\n"
    "\n"
    "  --json    print the fields and violations as one JSON object\n"
    "  --load    also load MODULE and RUN ITS CODE: the handshake, vxvercn1 and the version\n"
    "            accessor, from a private copy of the bytes decoded; every field of the\n"
    "            loaded module is compared with the file's. Only for a module you trust;\n"
    "            refused when the file does not decode. Warns first when mcn_main is not\n"
    "            the known pattern, the module has initialisers (DT_INIT, DT_INIT_ARRAY,\n"
    "            DT_PREINIT_ARRAY) or a DLL imports more than RaiseException.\n"
    "  --        ends the options: a MODULE that begins with '-' follows\n"
    "  MODULE '-' is read from standard input, within the same size limit as a file.\n"
    "\n"
    "Exit status: 0 every field has its form; 1 layout violations (listed on stdout);\n"
    "2 MODULE cannot be read or decoded, lacks the exports or cannot be loaded (reason on\n"
    "stderr), a usage error, or a failed write.\n";

// The modes --fp-env accepts: those a caller of this processor may set, by name, with
// `indent` before the first and at each break of a line longer than the help's.
std::string fp_env_names(std::string_view indent = "") {
  constexpr std::size_t WIDTH = 72;
  std::string names(indent);
  std::size_t line = 0;
  for (const auto& m : mcn::numeric::fpenv::CALLER_MODES) {
    const std::string_view name = m.name;
    if (line != 0 && !indent.empty() && line + name.size() + 2 > WIDTH - indent.size()) {
      names += ",";
      names += indent;
      line = 0;
    } else if (line != 0) {
      names += ", ";
      line += 2;
    }
    names += name;
    line += name.size();
  }
  return names;
}

std::string eval_help() {
  std::string h =
      "usage: mcn eval [--pretty] [--fp-env MODES] [FILE...]\n"
      "\n"
      "Reads one request per line from each FILE in turn ('-' or none: stdin) and writes one\n"
      "line per request to stdout. Blank lines and lines starting with '#' give no output.\n";
  h += "A FIFO is given up when no writer opens it within " +
       std::to_string(mcn::tools::FIFO_WAIT_SECONDS) + " seconds. '--' ends the options.\n";
  h += "\n"
       "Requests:\n";
  h += request_list();
  h += "\n"
       "Numbers are bit patterns 0x followed by 8 (float), 16 (double) or 20 (long double:\n"
       "sign and exponent, then the significand) hex digits. The double arguments of power,\n"
       "exp_guarded, scale_by_pow2 and log may also be decimal (2.5, -1e-300, +2, inf, nan)\n"
       "or hexadecimal with a binary exponent (0x1.8p3); a NaN with a payload is written\n"
       "as its bit pattern. M, N and TAG are decimal integers.\n"
       "The mode starts at 3.\n"
       "\n"
       "Answer: result=0x<hex>, then ' raise=0x<code>' per exception raised (each is\n"
       "continued), then ' hook=<p>,<type>,<name>,<arg1>,<arg2>,<retval>' per hook call.\n"
       "A malformed line is answered by 'error: <reason>' and evaluation goes on; stderr\n"
       "repeats it with its line number, as FILE:LINE: <reason>.\n"
       "Answers are written as soon as every line read so far is answered.\n"
       "\n"
       "  --pretty  repeat each line and add the decimal values and names beside the bits,\n"
       "            or the error of a malformed line with its line number\n"
       "  --fp-env MODES\n"
       "            evaluate with floating-point modes set as a caller may set them; the\n"
       "            answers stay the default environment's, and each request is one call.\n"
       "            MODES is one of" +
       fp_env_names("\n            ") +
       "\n"
       "            (decimal arguments are read in these modes too; bit patterns are exact)\n"
       "\n"
       "Exit status: 0 every line was well formed; 1 some line was malformed; 2 a usage\n"
       "error, an unreadable FILE or a failed write.\n";
  return h;
}

bool is_help(std::string_view a) { return a == "--help" || a == "-h"; }

// An argument or a message for stderr, escaped as stdout shows file names.
std::string plain(std::string_view s) { return mcn::tools::shown(s, false); }

int run_info(const std::vector<std::string_view>& args) {
  constexpr std::string_view WHO = "mcn info";
  bool json = false;
  bool load = false;
  bool options_done = false;
  bool have_path = false;
  std::string path;
  for (std::string_view a : args) {
    if (!options_done && is_help(a)) return output(WHO, INFO_HELP, EXIT_OK);
    if (!options_done && a == "--json") {
      json = true;
    } else if (!options_done && a == "--load") {
      load = true;
    } else if (!options_done && a == "--") {
      options_done = true;
    } else if (!options_done && a.size() > 1 && a[0] == '-') {
      message("mcn info: unknown option " + plain(a) + "\n");
      return EXIT_USAGE;
    } else if (!have_path) {
      // "-" is standard input, read within the same limit as a file.
      path = a == "-" ? std::string(a) : mcn::tools::utf8_argument(a.data());  // one of argv
      have_path = true;
    } else {
      message("mcn info: one MODULE only\n");
      return EXIT_USAGE;
    }
  }
  if (!have_path) {
    message("mcn info: no MODULE given\n" +
            std::string(INFO_HELP.substr(0, INFO_HELP.find('\n') + 1)));
    return EXIT_USAGE;
  }
  mcn::tools::info::report report;
  std::string error;
  const auto warn = [&path](const std::string& what) {
    message("mcn info: " + plain(path) + ": --load: warning: " + plain(what) + "\n");
  };
  if (!mcn::tools::info::inspect(path, report, error, load, warn)) {
    message("mcn info: " + plain(error) + "\n");
    return EXIT_USAGE;
  }
  const int status = report.violations.empty() ? EXIT_OK : EXIT_FINDINGS;
  if (output(WHO,
             json ? mcn::tools::info::format_json(report) : mcn::tools::info::format_table(report),
             status) != status)
    return EXIT_USAGE;
  if (status == EXIT_FINDINGS)
    message("mcn info: " + plain(path) + ": " + std::to_string(report.violations.size()) +
            " layout violation" + (report.violations.size() == 1 ? "" : "s") + "\n");
  return status;
}

// Each malformed line on stderr as "mcn eval: FILE:LINE: reason", for a person reading
// beside the answers, which keep their plain "error: ..." form.
void note_malformed(const std::string& file, eval::session& session) {
  const std::string notes = session.take_notes();
  const std::string name = file == "-" ? "<stdin>" : plain(file);
  std::string text;
  for (std::size_t at = 0; at < notes.size();) {
    const std::size_t end = notes.find('\n', at);
    text += "mcn eval: " + name + ":" + plain(notes.substr(at, end - at)) + "\n";
    at = end + 1;
  }
  if (!text.empty()) message(text);
}

int run_eval(const std::vector<std::string_view>& args) {
  bool pretty = false;
  std::vector<std::string> files;
  bool options_done = false;
  bool fp_env_next = false;
  std::uint32_t fp_modes = 0;
  for (std::string_view a : args) {
    if (fp_env_next) {
      fp_env_next = false;
      const auto* m = std::find_if(std::begin(mcn::numeric::fpenv::CALLER_MODES),
                                   std::end(mcn::numeric::fpenv::CALLER_MODES),
                                   [a](const auto& c) { return a == c.name; });
      if (m == std::end(mcn::numeric::fpenv::CALLER_MODES)) {
        message("mcn eval: --fp-env " + plain(a) + ": not one of " + fp_env_names() + "\n");
        return EXIT_USAGE;
      }
      fp_modes = m->modes;
      continue;
    }
    if (!options_done && is_help(a)) return output("mcn eval", eval_help(), EXIT_OK);
    if (!options_done && a == "--fp-env") {
      fp_env_next = true;
    } else if (!options_done && a == "--pretty") {
      pretty = true;
    } else if (!options_done && a == "--") {
      options_done = true;
    } else if (!options_done && a.size() > 1 && a[0] == '-') {
      message("mcn eval: unknown option " + plain(a) + "\n");
      return EXIT_USAGE;
    } else {
      files.emplace_back(a);
    }
  }
  if (fp_env_next) {
    message("mcn eval: --fp-env needs MODES: one of " + fp_env_names() + "\n");
    return EXIT_USAGE;
  }
  if (files.empty()) files.emplace_back("-");
  // For the rest of the process: the tool computes nothing of its own in floating point
  // but for reading decimal arguments.
  if (fp_modes != 0) {
    namespace fpenv = mcn::numeric::fpenv;
    fpenv::write_environment(fpenv::CONTROL_DEFAULT | fp_modes, fpenv::read_status_flags());
  }

  using namespace mcn::tools;
  eval::session session(pretty);
  eval::out_buffer out;
  std::vector<char> chunk(READ_CHUNK);
  bool io_failed = false;
  for (const std::string& file : files) {
    int fd = STDIN_FD;
    if (file == "-") {
      binary_mode(STDIN_FD);
    } else {
      std::string error;
      fd = open_input(file, error);
      if (fd < 0) {
        message("mcn eval: " + plain(error) + "\n");
        io_failed = true;
        continue;
      }
    }
    for (;;) {
      const long n = read_some(fd, chunk.data(), chunk.size());
      if (n < 0) {
        // Standard input redirected from a directory opens, and fails at the first read.
        const bool directory = errno == EISDIR;
        message("mcn eval: " + plain(file) + (directory ? ": is a directory\n" : ": read error\n"));
        io_failed = true;
      }
      if (n <= 0) break;
      session.feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)), out);
      note_malformed(file, session);
      // Answer everything read so far before reading on, so a co-process gets each
      // answer without waiting for the next request.
      if (output("mcn eval", out.view(), EXIT_OK) != EXIT_OK) return EXIT_USAGE;
      out.clear();
    }
    session.finish(out);
    note_malformed(file, session);
    if (fd != STDIN_FD) close_input(fd);
  }
  if (output("mcn eval", out.view(), EXIT_OK) != EXIT_OK) return EXIT_USAGE;
  if (io_failed) return EXIT_USAGE;
  return session.any_malformed() ? EXIT_FINDINGS : EXIT_OK;
}

}  // namespace

int main(int argc, char** argv) {
  // '\n' ends every line on every platform, so both commands' output, and their messages,
  // are the same bytes on Windows as on Linux: eval's answers go into test tables and
  // co-processes, and the expected files of both commands are shared.
  mcn::tools::binary_mode(mcn::tools::STDOUT_FD);
  mcn::tools::binary_mode(mcn::tools::STDERR_FD);
  // A reader that goes away early (mcn ... | head) makes the next write fail, which is
  // reported with status 2, instead of ending the process by a signal.
  mcn::tools::report_broken_pipes();
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) {
    message("mcn: no command given\n");
    message(main_help());
    return EXIT_USAGE;
  }
  std::string_view command = args.front();
  args.erase(args.begin());
  if (command == "help" && !args.empty()) {
    // mcn help COMMAND is COMMAND --help.
    command = args.front();
    args.assign({"--help"});
  }
  if (command == "--version") {
    // The second line names the widest variant of the numeric routines in use, after the
    // cap of QODX4471_MAX_ISA: what ran, for a bug report.
    return output("mcn",
                  std::string("mcn ") + QODX4471_VERSION_STRING + ", release " +
                      mcn::build_config::release_id + "\nnumeric variants: " +
                      mcn::numeric::isa_name(mcn::numeric::chosen_variants().power_array) + "\n",
                  EXIT_OK);
  }
  if (is_help(command) || command == "help") return output("mcn", main_help(), EXIT_OK);
  if (command == "info") return run_info(args);
  if (command == "eval") return run_eval(args);
  message("mcn: unknown command " + plain(command) + " (try mcn --help)\n");
  return EXIT_USAGE;
}
