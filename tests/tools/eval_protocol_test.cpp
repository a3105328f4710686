// SPDX-License-Identifier: MIT
// The eval line protocol end to end on strings: every command, every malformed form, and
// the line splitting of the stream, through the same session the tool runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "support/random.hpp"
#include "tools/eval_run.hpp"

namespace {

using mcn::tools::eval::evaluate_text;

// Evaluates one complete input from a fresh mode and returns the text it answers. When clean is
// given, it receives the result of evaluate_text, which the tests expect to be false as soon as
// one line of the input is malformed.
std::string run(const std::string& text, bool* clean = nullptr, bool pretty = false) {
  // The mode outlives a call. Without the reset, an input holding "mode 1" would make "log 0" in
  // the next input call a hook instead of raising.
  mcn::tools::eval::reset_mode();
  std::string out;
  const bool ok = evaluate_text(text, pretty, out);
  if (clean != nullptr) *clean = ok;
  return out;
}

// The pieces one after another. (GCC 12 warns falsely on some chains of literal +
// temporary string; appending avoids them.)
std::string joined(std::initializer_list<std::string_view> pieces) {
  std::string out;
  // The views may point into temporary strings built inside the caller's braces. Those live until
  // the end of the calling expression, so copying the characters here is in time; keeping the
  // views would not be.
  for (std::string_view p : pieces) out += p;
  return out;
}

// One input with the exact output it must give. An input may hold several lines, as in "mode
// 1\nlog 0 7.0\n", where the first sets up the second. The fields are plain C strings, so an input
// with a NUL byte cannot be written as a row of these tables.
struct exchange {
  const char* in;
  const char* out;
  const char* why;
};

// Well-formed requests, each run from the load mode 3.
constexpr exchange answers[] = {
    {"power 2 3\n", "result=0x4020000000000000\n", "decimal arguments, whole-number path"},
    {"power 0x4000000000000000 0x3fe0000000000000\n", "result=0x3ff6a09e667f3bcd\n",
     "bit patterns, general path"},
    {"power 0x1p1 0x1.0p-1\n", "result=0x3ff6a09e667f3bcd\n", "hexadecimal literals"},
    {"power 0X4000000000000000 0x3FE0000000000000\n", "result=0x3ff6a09e667f3bcd\n",
     "hex digits and prefix of either case"},
    {"power -2 0.5\n", "result=0x7fefffffffffffff raise=0xe0000001\n",
     "negative base: domain exception, continued"},
    {"power 2 1e10\n", "result=0x7fefffffffffffff raise=0xc0000091\n",
     "large-exponent overflow raises and gives the largest finite double"},
    {"power 1 0x7ff0000000000001\n", "result=0x7ff8000000000001\n",
     "a signalling NaN reaches the routine unchanged and comes back quieted"},
    {"power -0x1p1 3\n", "result=0xc020000000000000\n", "a signed hexadecimal literal"},
    {"power 0x0123456789ABCDEF 1\n", "result=0x0123456789abcdef\n",
     "x^1 is x: every digit read and written in its place"},
    {"power 0x7fedcba987654321 1\n", "result=0x7fedcba987654321\n", "and the other way round"},
    {"power +2 +3\n", "result=0x4020000000000000\n", "a plus sign, as a minus sign is taken"},
    {"power +0x1p1 +0x1.8p1\n", "result=0x4020000000000000\n", "plus-signed hex literals"},
    {"power 2 +inf\n", "result=0x7fefffffffffffff raise=0xc0000091\n", "+inf"},
    {"log +nan\n", "result=0x7ff8000000000000\n", "+nan is the positive quiet NaN"},
    {"scale_by_pow2 +1 +2\n", "result=0x4010000000000000\n", "a plus-signed N"},
    {"mode +1\nerror +26 d 0x0000000000000001 0x0000000000000002 0x0000000000000003\n",
     "result=0x3ff0000000000000\n", "plus-signed M and TAG: mode 1 stores one, no hook"},
    {"  power\t2   3  \n", "result=0x4020000000000000\n", "blanks and tabs around fields"},
    {"power 2 3\r\n", "result=0x4020000000000000\n", "a CR LF line end"},
    {"power 2 3", "result=0x4020000000000000\n", "a last line without newline"},
    {"exp_guarded 710\n", "result=0x7ff0000000000000 raise=0xc0000091\n", "exp overflow"},
    {"exp_guarded -inf\n", "result=0x0000000000000000\n", "inf literal"},
    {"scale_by_pow2 1 -1\n", "result=0x3fe0000000000000\n", "negative n"},
    {"scale_by_pow2 1 2147483647\n", "result=0x7ff0000000000000\n", "largest n"},
    {"log 1\n", "result=0x0000000000000000\n", "log without error"},
    {"log 0\n", "result=0xfff0000000000000 raise=0xc000008e\n", "mode 3, tag 2"},
    {"log -inf\n", "result=0xfff8000000000000 raise=0xc0000093\n", "mode 3, tag 3"},
    {"log 0 7\n", "result=0xfff0000000000000 raise=0xc000008e\n",
     "V is ignored when no hook is called"},
    {"mode 1\nlog 0 7.0\n",
     "result=0x401c000000000000 hook=d,2,log,0x0000000000000000,0x0000000000000000,"
     "0xfff0000000000000\n",
     "the double hook goes through the thunk to the tool's host entry, which writes V"},
    {"mode 5\nlog -1\n",
     "result=0xfff0000000000000 hook=d,1,log,0xbff0000000000000,0xbff0000000000000,"
     "0xfff0000000000000\n",
     "mode 5 is the infinite record mode; no V leaves the record alone"},
    {"mode 0\nlog -0\n",
     "result=0xc7efffffe0000000 hook=d,2,log,0x8000000000000000,0x8000000000000000,"
     "0xc7efffffe0000000\n",
     "finite record mode substitutes -FLT_MAX"},
    {"mode -1\nlog 0\n", "result=0xfff0000000000000\n", "silent mode"},
    {"mode 2\nlog -1\n", "result=0xfff0000000000000\n", "result mode"},
    {"mode -2147483648\nlog 0\n",
     "result=0xfff0000000000000 hook=d,2,log,0x0000000000000000,0x0000000000000000,"
     "0xfff0000000000000\n",
     "the lowest mode value is a record mode"},
    {"error 17 f 0x00000000 0x00000000 0x12345678\n", "result=0x00000000\n",
     "mode 3 stores a float zero"},
    {"error 13 l 0x00000000000000000000 0x00000000000000000000 0x3fff8000000000000000\n",
     "result=0x00000000000000000000\n", "mode 3 stores a long-double zero"},
    {"error 225 d 0x0000000000000001 0x0000000000000002 0x0000000000000003\n",
     "result=0x0000000000000003\n", "a tag above 224 is ignored"},
    {"error 4294967295 f 0x00000001 0x00000002 0x00000003\n", "result=0x00000003\n",
     "the largest tag, any precision"},
    {"mode 1\nerror 4 f 0x00000000 0x00000000 0x12345678 0x3f800000\n",
     "result=0x3f800000 hook=f,2,logf,0x00000000,0x00000000,0xff800000\n",
     "the tool's matherrf writes V"},
    {"mode 1\nerror 0 l 0x80000000000000000000 0x80000000000000000000 0x3fff8000000000000000\n",
     "result=0xffff8000000000000000 hook=l,2,logl,0x80000000000000000000,"
     "0x80000000000000000000,0xffff8000000000000000\n",
     "the tool's matherrl, without V"},
    {"mode 1\nerror 129 l 0x3fff8000000000000000 0x3fff8000000000000000 0x7fff8000000000000000"
     " 0x40008000000000000000\n",
     "result=0x7fff8000000000000000 hook=l,1,atanhl,0x3fff8000000000000000,"
     "0x3fff8000000000000000,0x7fff8000000000000000\n",
     "atanh does not copy retval back"},
    {"mode 1\nerror 26 d 0x0000000000000001 0x0000000000000002 0x0000000000000003\n",
     "result=0x3ff0000000000000\n", "direct store of 1, no hook"},
    {"\n   \n# power 2 3\n  # indented comment\nmode 3\n", "", "no output"},
};

// Every row is an input of its own, so rows can be added or reordered without changing each
// other's mode. The output is compared whole, which also catches a stray extra line.
TEST(EvalProtocol, AnswersEachRequest) {
  for (const auto& e : answers) {
    SCOPED_TRACE(e.why);
    // Starts at the value the test rejects, so the check below passes only if run really stored a
    // result.
    bool clean = false;
    EXPECT_EQ(run(e.in, &clean), e.out) << "input: " << e.in;
    // Holds for rows without output too: blank lines, comments and a mode change are not
    // malformed.
    EXPECT_TRUE(clean);
  }
}

// Malformed lines, each answered by one error line in its place.
constexpr exchange refusals[] = {
    {"frobnicate 1", "error: unknown command frobnicate", "unknown command, named"},
    {"Power 2 3", "error: unknown command Power", "command names are case-sensitive"},
    {"power 1", "error: wrong number of fields (power X Y)", "too few"},
    {"power 1 2 3", "error: wrong number of fields (power X Y)", "too many"},
    {"mode", "error: wrong number of fields (mode M)", "mode without value"},
    {"log", "error: wrong number of fields (log X [V])", "log without argument"},
    {"log 1 2 3", "error: wrong number of fields (log X [V])", "log with two extras"},
    {"exp_guarded 1 2", "error: wrong number of fields (exp_guarded X)", "exp_guarded"},
    {"error 2 d 0x0000000000000000 0x0000000000000000",
     "error: wrong number of fields (error TAG P A1 A2 R [V])", "error without R"},
    {"power 1 2 3 4 5 6 7 8", "error: too many fields", "beyond any command"},
    {"mode 2147483648", "error: M: outside the signed 32-bit range", "mode too large"},
    {"mode -2147483649", "error: M: outside the signed 32-bit range", "mode too small"},
    {"mode 1.5", "error: M: not a decimal integer", "fraction"},
    {"mode 0x10", "error: M: not a decimal integer", "hex integer"},
    {"mode ++1", "error: M: not a decimal integer", "two plus signs"},
    {"mode +-1", "error: M: not a decimal integer", "plus and minus"},
    {"error +-1 d 0x0000000000000000 0x0000000000000000 0x0000000000000000",
     "error: TAG: not a decimal integer", "a plus sign does not let a minus in"},
    {"scale_by_pow2 1 2147483648", "error: N: outside the signed 32-bit range", "n too large"},
    {"scale_by_pow2 1 1e3", "error: N: not a decimal integer", "n as a float"},
    {"error 4294967296 d 0x0000000000000000 0x0000000000000000 0x0000000000000000",
     "error: TAG: outside the unsigned 32-bit range", "tag too large"},
    {"error -1 d 0x0000000000000000 0x0000000000000000 0x0000000000000000",
     "error: TAG: not a decimal integer", "a tag is unsigned"},
    {"error 2 x 0x0000000000000000 0x0000000000000000 0x0000000000000000",
     "error: P: precision is not f, d or l", "unknown precision"},
    {"error 2 f 0x00000000 0x00000000 0x00000000", "error: P: the tag's values are double: P is d",
     "precision against the tag's"},
    {"error 4 d 0x0000000000000000 0x0000000000000000 0x0000000000000000",
     "error: P: the tag's values are float: P is f", "float tag"},
    {"error 0 d 0x0000000000000000 0x0000000000000000 0x0000000000000000",
     "error: P: the tag's values are long double: P is l", "long-double tag"},
    {"error 2 d 2.5 0x0000000000000000 0x0000000000000000",
     "error: A1: expected a bit pattern 0x...", "error takes bit patterns only"},
    {"error 2 d 0x0000000000000000 0x00000000 0x0000000000000000",
     "error: A2: bit pattern of the wrong width: a double takes 16 hex digits", "A2 width"},
    {"error 4 f 0x00000000 0x00000000 0x0000000000000000",
     "error: R: bit pattern of the wrong width: a float takes 8 hex digits", "R width"},
    {"error 0 l 0x00000000000000000000 0x00000000000000000000 0x00000000000000000000 0x0",
     "error: V: bit pattern of the wrong width: a long double takes 20 hex digits", "V width"},
    {"power 0x3ff0 1", "error: X: bit pattern of the wrong width: a double takes 16 hex digits",
     "short pattern is not a small number"},
    {"power 0x3ff00000 1", "error: X: bit pattern of the wrong width: a double takes 16 hex digits",
     "float pattern where a double is expected"},
    {"power 1 0x3ff000000000000000000",
     "error: Y: bit pattern of the wrong width: a double takes 16 hex digits", "21 digits"},
    {"power 1 0x", "error: Y: bit pattern of the wrong width: a double takes 16 hex digits",
     "prefix alone"},
    {"power 0x3ff000000000000g 1",
     "error: X: bit pattern holds a character that is not a hex digit", "bad digit"},
    {"power 0x3ff0.00000000000 1",
     "error: X: bit pattern holds a character that is not a hex digit",
     "a point but no p is still a bit pattern"},
    {"power -0x3ff0000000000000 1", "error: X: a bit pattern takes no sign", "signed pattern"},
    {"power 1e400 1", "error: X: decimal outside the double range", "overflowing decimal"},
    {"power -1e400 1", "error: X: decimal outside the double range", "negative overflow"},
    {"power 1e-400 1", "error: X: decimal outside the double range",
     "a decimal that would read as zero"},
    {"power 0x1p2000 1", "error: X: hexadecimal literal outside the double range", "hex range"},
    {"power abc 1", "error: X: not a number", "word"},
    {"power 1.5x 1", "error: X: not a number", "trailing junk"},
    {"power ++1 1", "error: X: not a number", "two plus signs"},
    {"power +-1 1", "error: X: not a number", "plus and minus"},
    {"power -+1 1", "error: X: not a number", "minus and plus"},
    {"power +-0x1p1 1", "error: X: not a number", "two signs on a hex literal"},
    {"power +0x4000000000000000 1", "error: X: a bit pattern takes no sign",
     "a bit pattern takes no plus sign either"},
    {"power nan(1) 1", "error: X: a NaN payload is written as a bit pattern, not nan(...)",
     "a payload would be dropped"},
    {"power 1 -nan(0x7)", "error: Y: a NaN payload is written as a bit pattern, not nan(...)",
     "negative NaN with payload"},
    {"log nan()", "error: X: a NaN payload is written as a bit pattern, not nan(...)",
     "empty payload"},
    {"power 0x1.8p 1", "error: X: not a hexadecimal literal", "exponent without digits"},
    {"power 0xp3 1", "error: X: not a hexadecimal literal", "no digits"},
    {"power 0x-1p3 1", "error: X: not a hexadecimal literal", "sign after the prefix"},
    {"log 1 abc", "error: V: not a number", "V of log"},
};

// The rows leave out the newline on both sides, and it is added here. Since the whole output must
// equal that one line, a refused request can give no result beside its error.
TEST(EvalProtocol, RefusesMalformedLines) {
  for (const auto& e : refusals) {
    SCOPED_TRACE(e.why);
    bool clean = true;
    EXPECT_EQ(run(std::string(e.in) + "\n", &clean), std::string(e.out) + "\n")
        << "input: " << e.in;
    EXPECT_FALSE(clean);
  }
}

// Covers bytes that are no text and lines over the limit. Length is judged before content: a short
// line with a CR inside is refused for its bytes, while 5000 blanks followed by a CR and a blank
// are refused as too long. Blank lines and comments are exempt from the limit.
TEST(EvalProtocol, BinaryGarbageAndOverlongLinesAreErrors) {
  const std::string garbage_line = "error: line holds bytes that are not printable ASCII\n";
  const std::string too_long = "error: line too long\n";
  // The inputs are std::string because the first one holds a NUL. Its length, 11, is passed
  // explicitly; built from the literal alone, the string would end after "power 2" and test a
  // missing field instead.
  const struct {
    std::string in;
    std::string out;
    const char* why;
  } cases[] = {
      {std::string("power 2\0 3\n", 11), garbage_line, "NUL byte"},
      {"power \xff\xfe 3\n", garbage_line, "bytes above 0x7f"},
      {"power 2 3\x1b[2J\n", garbage_line, "escape sequence"},
      {"power 2 3\rpower 2 3\n", garbage_line, "a CR inside the line"},
      {"power 2 " + std::string(5000, '1') + "\n", too_long, "overlong request"},
      {std::string(5000, ' ') + "power 2 3\n", too_long, "overlong by blanks"},
      {std::string(5000, ' ') + "\n", "", "a blank line gives nothing, however long"},
      {std::string(3000, '\t') + std::string(3000, ' ') + "\r\n", "",
       "... tabs too, and its CR before the newline"},
      {std::string(5000, ' ') + "\r \n", too_long, "a CR inside a long blank line is no blank"},
      {joined({"#", std::string(10000, 'x'), "\npower 2 3\n"}), "result=0x4020000000000000\n",
       "an overlong comment is still a comment"},
      {"power 2 " + std::string(5000, '1'), too_long, "overlong last line without newline"},
      {"power 2 3\n" + std::string(5000, 'x') + "\npower 2 3\n",
       "result=0x4020000000000000\n" + too_long + "result=0x4020000000000000\n",
       "evaluation goes on around the bad line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    bool clean = true;
    EXPECT_EQ(run(c.in, &clean), c.out);
    // The expected flag is derived from the expected text: one error line makes the whole input
    // unclean even between two good answers, as in the last row, while the rows with empty output
    // stay clean.
    EXPECT_EQ(clean, c.out.find("error:") == std::string::npos);
  }
}

// Tests both sides of the limit with a request that is valid apart from its length, so only the
// length can decide the outcome.
TEST(EvalProtocol, LinesLongUpToTheLimitAreRead) {
  // The limit itself is still a line; one byte more is not.
  std::string line = "power 2 3";
  // The blanks go in right after "power", at index 5. The request has 9 bytes, so adding MAX_LINE
  // - 9 blanks makes the line exactly MAX_LINE bytes long and still leaves three fields.
  line.insert(5, std::string(mcn::tools::eval::MAX_LINE - line.size(), ' '));
  // Stops the test if the padding is off, since the checks below would then no longer sit on the
  // limit.
  ASSERT_EQ(line.size(), mcn::tools::eval::MAX_LINE);
  EXPECT_EQ(run(line + "\n"), "result=0x4020000000000000\n");
  // Leading blanks count towards the length, so this line has MAX_LINE + 1 bytes.
  EXPECT_EQ(run(" " + line + "\n"), "error: line too long\n");
  // The CR before the newline is no part of the line.
  EXPECT_EQ(run(line + "\r\n"), "result=0x4020000000000000\n");
  // Dropping the CR gives no spare byte: without it this line still has MAX_LINE + 1 bytes and is
  // refused.
  EXPECT_EQ(run(" " + line + "\r\n"), "error: line too long\n");
}

// Fields are cut at bit masks of 64 bytes each: a field in every place around and across
// the edge of a word, at the line's end too, reads the same.
TEST(EvalProtocol, FieldsAnywhereAroundTheWordEdgesAreRead) {
  // Gaps from 1 to 139 carry the fields across the edges at bytes 64 and 128. In the first request
  // X starts at byte 5 + gap: a gap of 59 puts it on byte 64, a gap of 123 on byte 128, and gaps
  // from 42 to 58 make its 18 characters straddle the first edge.
  for (std::size_t gap = 1; gap < 140; ++gap) {
    SCOPED_TRACE(gap);
    const std::string blanks(gap, ' ');
    EXPECT_EQ(run("power" + blanks + "0x4000000000000000 3.000\n"), "result=0x4020000000000000\n");
    // A field of one character: with a gap of 57 it is the first byte of the second word, with 56
    // the last byte of the first.
    EXPECT_EQ(run("power 2" + blanks + "3\n"), "result=0x4020000000000000\n");
    // Blanks after the last field, and the CR, must not be taken for a further field, even when
    // they run over an edge.
    EXPECT_EQ(run("power 2\t" + blanks + "3" + blanks + "\r\n"), "result=0x4020000000000000\n");
    // Checks that two fields split by a single blank are not merged at an edge. With a gap of 56
    // the 3 is on byte 63 and the blank on byte 64; merged, they would leave two arguments and a
    // different error.
    EXPECT_EQ(run("power 2" + blanks + "3 4\n"), "error: wrong number of fields (power X Y)\n");
  }
}

// The same "log 0" raises in mode 3, is silent in mode 2 and raises again once mode 3 is back, so
// a mode holds for all lines after it and not just the next. The mode lines answer nothing: six
// lines in, four out.
TEST(EvalProtocol, ModePersistsUntilChanged) {
  EXPECT_EQ(run("log 0\nmode 2\nlog 0\nlog -1\nmode 3\nlog 0\n"),
            "result=0xfff0000000000000 raise=0xc000008e\n"
            "result=0xfff0000000000000\n"
            "result=0xfff0000000000000\n"
            "result=0xfff0000000000000 raise=0xc000008e\n");
}

TEST(EvalProtocol, PrettyAddsDecimalsAndRepeatsTheLines) {
  EXPECT_EQ(
      run("# note\npower 2 0.5\nlog 0\nmode 1\nlog -1 2\npowr 2\r\npower 1\x1b 2\n", nullptr, true),
      "# note\n"
      "power 2 0.5\n    -> result=0x3ff6a09e667f3bcd (1.4142135623730951)\n"
      "log 0\n    -> result=0xfff0000000000000 (-inf) raise=0xc000008e (floating-point "
      "divide by zero)\n"
      "mode 1\n"
      "log -1 2\n    -> result=0x4000000000000000 (2) hook=d,1,log,0xbff0000000000000,"
      "0xbff0000000000000,0xfff0000000000000 (DOMAIN; -1, -1, -inf)\n"
      "powr 2\n    -> error: line 6: unknown command powr\n"
      "power 1? 2\n    -> error: line 7: line holds bytes that are not printable ASCII\n");
}

// The line is three bytes over the limit. Its repetition stops after MAX_LINE characters, so the
// trailing 777 is missing from the output, and the next line is read from its own start.
TEST(EvalProtocol, PrettyRepeatsTheStartOfAnOverlongLine) {
  const std::string start(mcn::tools::eval::MAX_LINE, '7');
  EXPECT_EQ(run(start + "777\npower 2 3\n", nullptr, true),
            start +
                "\n    -> error: line 1: line too long\npower 2 3\n    -> "
                "result=0x4020000000000000 (8)\n");
}

// Each malformed line is noted with its number for stderr; numbers count every line of one
// input, blank and comment lines too, and start again with the next input.
TEST(EvalSession, NotesNumberMalformedLinesInEachInput) {
  // The session is driven directly here because evaluate_text gives back only the output and a
  // flag, while this test needs the notes and control over where an input ends.
  mcn::tools::eval::reset_mode();
  mcn::tools::eval::session s(false);
  mcn::tools::eval::out_buffer out;
  // The lines are numbered 1 to 7: a good request, "foo", an empty line, a comment, 5000 blanks,
  // "power 1" and 5000 letters. Only 2, 6 and 7 are malformed, so a line left uncounted would
  // shift the later numbers.
  std::string text = "power 2 3\nfoo\n\n# c\n";
  text.append(5000, ' ');
  text += "\npower 1\n";
  text.append(5000, 'x');
  s.feed(text + "\n", out);
  EXPECT_EQ(s.take_notes(),
            "2: unknown command foo\n6: wrong number of fields (power X Y)\n7: line too long\n");
  // Taking the notes empties them, so each note is handed out once.
  EXPECT_EQ(s.take_notes(), "");
  // No finish came before this call, so it continues the same input and the line is number 8.
  // Without a newline the line stays pending and is not yet judged.
  s.feed("power 2", out);  // the last line of this input, without a newline
  // Ends the input: the pending line is evaluated and noted, and numbering starts again at 1 for
  // the next feed.
  s.finish(out);
  EXPECT_EQ(s.take_notes(), "8: wrong number of fields (power X Y)\n");
  s.feed("bar\n", out);
  // The note is there without a finish, because the newline already completed the line.
  EXPECT_EQ(s.take_notes(), "1: unknown command bar\n");
}

// However the input arrives, in one piece or byte by byte, the answers are the same.
TEST(EvalSession, AnswersDoNotDependOnHowInputIsSplit) {
  std::string text;
  // All rows become one input, so modes carry over from row to row and the answers differ from the
  // table's. After the row with "mode +1", for example, the plain "log 0" calls a hook instead of
  // raising. The result is therefore compared with an unsplit run and not with the table.
  for (const auto& e : answers) text += e.in, text += '\n';
  text += "power 2 " + std::string(6000, '7') + "\npower 2 3\r\n";
  // A line at the limit before its CR, and a long blank line: the CR may arrive apart.
  text += "power 2 3";
  // "power 2 3" has 9 bytes, so the blanks bring the line to exactly MAX_LINE before its CR.
  text.append(mcn::tools::eval::MAX_LINE - 9, ' ');
  text += "\r\n";
  // In the second line only the last CR belongs to the line end. The first one is content, the
  // 4096th byte after 4095 blanks.
  text += joined({std::string(6000, ' '), "\r\n", std::string(4095, ' '), "\r\r\n"});
  // The input ends inside a long comment without a newline, so finish meets an unterminated line
  // that must give no answer.
  text += joined({"#", std::string(5000, 'c')});
  mcn::tools::eval::reset_mode();
  std::string whole;
  // The reference run. It is unclean, because the line with 6000 sevens is too long.
  const bool whole_clean = evaluate_text(text, false, whole);
  // A step of 1 parts every CR from its newline and cuts every field. The cuts of step 4097 move
  // one byte further from those of step 4096 with each piece, so they fall at different places in
  // the lines.
  for (std::size_t step : {1u, 7u, 4096u, 4097u}) {
    SCOPED_TRACE(step);
    // The text itself changes the mode, so each pass must begin from the same one as the reference
    // run.
    mcn::tools::eval::reset_mode();
    mcn::tools::eval::session s(false);
    mcn::tools::eval::out_buffer out;
    // substr shortens the last piece to what is left, so the final step cannot run past the end.
    for (std::size_t i = 0; i < text.size(); i += step)
      s.feed(std::string_view(text).substr(i, step), out);
    s.finish(out);
    EXPECT_EQ(out.view(), whole);
    // The session remembers a malformed line across all later feeds and past finish.
    EXPECT_EQ(s.any_malformed(), !whole_clean);
  }
}

// Power lines that cannot raise and log lines that report nothing are answered together
// through power_array and log_array, after the lines around them; each keeps its own
// answer, and every raise and hook call stays on its own line.
TEST(EvalSession, BatchedRequestsKeepTheirLinesRaisesAndHooks) {
  // The first and fifth lines are the same power, 2 to the 0.75, written in two ways around a
  // raising line, an error and a comment. Equal answers in the right places show that neither got
  // lost or swapped. Twelve lines give ten answers, since the comment and the mode line give none.
  EXPECT_EQ(run("power 2 0.75\n"
                "power -2 0.5\n"
                "bogus 1\n"
                "# note\n"
                "power 0x4000000000000000 0x3fe8000000000000\n"
                "mode 1\n"
                "log -1\n"
                "power 2 1e10\n"
                "power -0 -3\n"
                "power 0x7ff4000000000000 0.3\n"
                "power -8 1e300\n"
                "power 2 1024.5\n"),
            "result=0x3ffae89f995ad3ae\n"
            "result=0x7fefffffffffffff raise=0xe0000001\n"
            "error: unknown command bogus\n"
            "result=0x3ffae89f995ad3ae\n"
            "result=0xfff0000000000000 hook=d,1,log,0xbff0000000000000,0xbff0000000000000,"
            "0xfff0000000000000\n"
            "result=0x7fefffffffffffff raise=0xc0000091\n"
            "result=0x0000000000000000\n"
            "result=0x7ffc000000000000\n"
            "result=0x7fefffffffffffff raise=0xe0000001\n"
            "result=0xffffd10000000000\n");
  // In mode 1 a hook is called only where log has something to report: "log 3 5" ignores its V and
  // gives ln 3, while "log -1 7" gives 7. The pattern just above 1 is 1 + 2^-52, whose logarithm
  // lies just under 2^-52, hence 0x3cafffffffffffff. The late "mode 3" must affect only the line
  // after it.
  EXPECT_EQ(run("log 2\n"
                "mode 1\n"
                "log 0\n"
                "log 3 5\n"
                "log -nan\n"
                "log 0x0000000000000001\n"
                "log inf\n"
                "log -1 7\n"
                "log 0x3ff0000000000001\n"
                "mode 3\n"
                "log -0\n"),
            "result=0x3fe62e42fefa39ef\n"
            "result=0xfff0000000000000 hook=d,2,log,0x0000000000000000,0x0000000000000000,"
            "0xfff0000000000000\n"
            "result=0x3ff193ea7aad030b\n"
            "result=0xfff8000000000000\n"
            "result=0xc0874385446d71c3\n"
            "result=0x7ff0000000000000\n"
            "result=0x401c000000000000 hook=d,1,log,0xbff0000000000000,0xbff0000000000000,"
            "0xfff0000000000000\n"
            "result=0x3cafffffffffffff\n"
            "result=0xfff0000000000000 raise=0xc000008e\n");

  // Many batches' worth of lines of every kind, against the same lines fed one at a time,
  // which leaves every batch a single line long.
  const char* const rows[] = {
      "power 0x4046e6bafd04588c 0x40225ff3236f8024",  // general path
      "power 3 0.3",
      "power -2 0.5",           // domain error
      "power -2 3",             // negative base, whole exponent: no raise
      "power 2 1e10",           // large-exponent overflow
      "power 0.5 1e10",         // large exponent, no raise
      "power -0x1p-1074 -inf",  // domain error with an infinite exponent
      "power nan 0.5",
      "power 0x7ff4000000000000 2.5",  // signalling NaN
      "power 0 -1",
      "power 1e-300 -1.5",  // marker NaN
      "power 2 -1074.5",    // subnormal result
      "power 2 0x",         // malformed
      "frobnicate",
      "# comment",
      "",
      "log 0",
      "mode 1",
      "log -1 3",
      "mode 3",
      "exp_guarded 710",
      "log 0x4046e6bafd04588c",  // log lines that report nothing
      "log 0x3ff0000000000001",
      "log 0x000fffffffffffff",
      "log 0x7ff4000000000000",
      "log 2 5",  // with V: scalar
      "log -0",
      "mode 0",
      "log -2",
  };
  // The fixed seed gives the same text in every run, so a mismatch can be repeated.
  mcn::test::splitmix64 gen{4471};
  std::string text;
  // The mode rows are drawn like the others, so the mode changes at random places and the same
  // "log 0" may raise at one place and call a hook at another. An answer computed under the wrong
  // mode would thus show.
  for (int i = 0; i < 3000; ++i) text += std::string(rows[gen.next() % std::size(rows)]) + "\n";
  const std::string batched = run(text);
  // The batched run leaves behind the mode of its last mode line; starting from that would change
  // the answers up to the next one.
  mcn::tools::eval::reset_mode();
  mcn::tools::eval::session one_by_one(false);
  mcn::tools::eval::out_buffer out;
  for (std::size_t at = 0; at < text.size();) {
    // Every row was given a newline, so find always succeeds. Adding 1 keeps the newline in the
    // piece, which makes each feed one complete line and leaves nothing pending for a finish.
    const std::size_t end = text.find('\n', at) + 1;
    one_by_one.feed(std::string_view(text).substr(at, end - at), out);
    at = end;
  }
  EXPECT_EQ(batched, out.view());
}

// The 16-digit double pattern, which has a fast path, reads each digit in each place.
TEST(EvalProtocol, DoublePatternsReadEveryDigitInEveryPlace) {
  // Lower-case letters come before upper-case ones, so an index of 16 or more means an upper-case
  // digit. The value is worked out from this order below.
  const std::string digits = "0123456789abcdefABCDEF";
  for (std::size_t place = 0; place < 16; ++place) {
    // The added characters include the direct neighbours of the digit ranges in ASCII: / and :
    // around 0 to 9, @ and G around A to F, the backquote and g around a to f. A range check that
    // is off by one would accept one of them.
    for (char d : digits + "gG/:@`~ ") {
      // All other digits are zero, so a digit read into the wrong place changes the result.
      std::string pattern(16, '0');
      pattern[place] = d;
      const auto p = mcn::tools::eval::parse_line("power 0x" + pattern + " 1");
      const auto digit = digits.find(d);
      if (digit == std::string::npos) {
        // The blank is malformed for another reason: it splits the pattern. At place 0 this leaves
        // one field too many, at place 15 a pattern of only 15 digits.
        EXPECT_EQ(p.status, mcn::tools::eval::line_status::malformed) << pattern;
        continue;
      }
      ASSERT_EQ(p.status, mcn::tools::eval::line_status::request) << pattern;
      // "C" has index 18, and 18 - 6 is 12; the lower-case "c" has index 12 already.
      const std::uint64_t value = digit < 16 ? digit : digit - 6;
      // Place 0 is the highest digit. A "c" at place 3 is shifted by 4 * 12 = 48 bits and gives
      // 0x000c000000000000.
      EXPECT_EQ(p.req.x.bits, value << (4 * (15 - place))) << pattern;
    }
  }
}

// Random bytes: no crash, and never more than one answer per line.
TEST(EvalSession, RandomBytesGiveAtMostOneLinePerLine) {
  mcn::test::splitmix64 gen{4471};
  // Holds the letters of the command names along with digits, signs, blanks and line ends, so the
  // text comes closer to real requests than uniform bytes would.
  const char alphabet[] = "power exp_guarded scale_by_pow2 log error mode 0x1p-.e# \t\r\n\xff";
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const std::size_t length = gen.next() % 2000;
    // About one byte in four is fully random, NUL included; the rest come from the alphabet, where
    // the - 1 leaves out the literal's terminator.
    for (std::size_t i = 0; i < length; ++i)
      text.push_back(gen.next() % 4 == 0 ? static_cast<char>(gen.next())
                                         : alphabet[gen.next() % (sizeof alphabet - 1)]);
    mcn::tools::eval::reset_mode();
    std::string out;
    evaluate_text(text, false, out);
    // Starts at 1 for the text after the last newline, which can be answered as a line too. With
    // "power 1" alone there is no newline in the input but one in the output.
    std::size_t lines_in = 1, lines_out = 0;
    for (char c : text) lines_in += c == '\n';
    for (char c : out) lines_out += c == '\n';
    // An upper bound and not an equality, since blank lines, comments and mode changes answer
    // nothing.
    ASSERT_LE(lines_out, lines_in);
  }
}

}  // namespace
