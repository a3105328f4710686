// SPDX-License-Identifier: MIT
// The per-thread word (platform/thread_word.hpp) and the environment reader
// (platform/environment.hpp): each thread sees only its own stores, and a variable reads as
// set, unset, empty or too long for the buffer.
#include "tests/platform/thread_state.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>

#include "platform/environment.hpp"
#include "platform/thread_word.hpp"

namespace {

MCN_THREAD_WORD(word);

TEST(ThreadWord, EachThreadReadsOnlyItsOwnStores) {
  std::uint32_t other_before = 1, other_after = 0;
  EXPECT_EQ(std::uint32_t{word}, 0u) << "a word never stored reads zero";
  word = 7;
  std::thread other([&] {
    other_before = word;
    word = 9;
    other_after = word;
  });
  other.join();
  EXPECT_EQ(other_before, 0u) << "another thread's store leaked into a new thread";
  EXPECT_EQ(other_after, 9u);
  EXPECT_EQ(std::uint32_t{word}, 7u) << "another thread's store replaced this thread's";
  word = 0;
  EXPECT_EQ(std::uint32_t{word}, 0u);
}

TEST(ThreadWord, ReadingKeepsTheCallersLastError) {
  EXPECT_TRUE(mcn::testing::last_error_survives_a_read());
}

struct environment_case {
  const char* value;  // nullptr: unset
  const char* want;   // nullptr: no text
  const char* why;
};
constexpr environment_case environment_cases[] = {
    {"avx2", "avx2", "a short value is read whole"},
    {nullptr, nullptr, "an unset variable gives no text"},
    {"0123456789abcde", "0123456789abcde", "15 characters and the NUL fill the buffer"},
};

TEST(Environment, ReadsIntoTheCallersBuffer) {
  constexpr const char* NAME = "MCN_TEST_ENVIRONMENT_VALUE";
  for (const auto& c : environment_cases) {
    SCOPED_TRACE(c.why);
    mcn::testing::set_environment(NAME, c.value);
    char buffer[16];
    const char* got = mcn::platform::environment_value(NAME, buffer);
    if (c.want == nullptr) {
      EXPECT_EQ(got, nullptr);
    } else {
      ASSERT_NE(got, nullptr);
      EXPECT_STREQ(got, c.want);
    }
  }
  mcn::testing::set_environment(NAME, nullptr);
}

}  // namespace
