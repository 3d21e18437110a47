// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/checked_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "system/system_error.h"

namespace {

using testing::HasSubstr;

struct Pipe {
  Pipe() {
    if (::pipe(ends) != 0) ADD_FAILURE() << "no pipe";
  }
  ~Pipe() {
    for (const int end : ends) {
      if (end >= 0) ::close(end);
    }
  }
  void CloseReader() {
    ::close(ends[0]);
    ends[0] = -1;
  }
  int ends[2] = {-1, -1};
};

// As a program that checks its writes runs: a closed pipe fails the write.
class IgnoredBrokenPipe {
 public:
  IgnoredBrokenPipe() { previous_ = std::signal(SIGPIPE, SIG_IGN); }
  ~IgnoredBrokenPipe() { std::signal(SIGPIPE, previous_); }

 private:
  void (*previous_)(int) = SIG_DFL;
};

TEST(CheckedOutput, SendsEachInsertionAtOnce) {
  Pipe pipe;
  sys::CheckedOutput out(pipe.ends[1], sys::kStandardOutput);
  out << "CV 1 = " << 3 << '\n';
  char text[16] = {};
  ASSERT_EQ(::read(pipe.ends[0], text, sizeof text), 9) << "held back in a buffer";
  EXPECT_STREQ(text, "CV 1 = 3\n");
}

TEST(CheckedOutput, ThrowsAtTheWriteThatFailsNamingTheStreamAndTheCause) {
  const IgnoredBrokenPipe ignored;
  Pipe pipe;
  pipe.CloseReader();
  sys::CheckedOutput out(pipe.ends[1], sys::kStandardOutput);
  try {
    out << "CV 1 = 3\n";
    FAIL() << "the write to a pipe nobody reads passed";
  } catch (const sys::SystemError& error) {
    EXPECT_EQ(error.error(), EPIPE);
    EXPECT_THAT(error.what(), HasSubstr("Impossible d'écrire sur la sortie standard : "));
  }
  out.exceptions(std::ios::goodbit);
  EXPECT_NO_THROW(out << "CV 2 = 0\n" << std::flush) << "once failed, it is quiet when told";
}

TEST(CheckedOutput, ThrowsForAClosedDescriptorToo) {
  sys::CheckedOutput err(-1, sys::kStandardError);
  EXPECT_THAT([&] { err << "quendra-cv : CV 1 lu\n"; },
              testing::ThrowsMessage<sys::SystemError>(HasSubstr("la sortie d'erreur")));
}

}  // namespace
