// SPDX-License-Identifier: GPL-3.0-or-later
// The window's operations as the program binds them: the answers the
// current sensor's pulses are taken for reach what hears the decoder.
#include "app/operations.h"

#include <gtest/gtest.h>

#include "tests/programming/service_mode/model_decoder.h"
#include "tests/support/recorded_signal.h"
#include "tests/support/recorded_window.h"
#include "tests/support/temp_folder.h"
#include "track/virtual/virtual_port.h"

namespace {

using track::kMillisecond;

struct LongAnswerCase {
  std::int64_t longest;  // of the answers taken
  const char* read;      // the line of the decoder's address
};

void PrintTo(const LongAnswerCase& test, std::ostream* out) {
  *out << test.longest / kMillisecond << " ms";
}

class TakesAnswersUpTo : public ::testing::TestWithParam<LongAnswerCase> {};

// A decoder that answers for 12 ms: too long for the default 8 ms, taken
// once --ack-max says 15.
TEST_P(TakesAnswersUpTo, TheLongestGivenWhenTheDecodersAddressIsRead) {
  testing_support::TempFolder folder;
  folder.Write("freq.txt", "2300\r\n");
  folder.Write("loco1.txt", "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n1\r\n");
  const store::DataFolder files(folder.path());
  track::TrackPort port(std::make_unique<track::VirtualPort>());
  testing_support::RecordedSignal signal;
  service_mode_test::ModelDecoder decoder(signal);
  decoder.cv(1) = 9;
  decoder.pulseLength = 12 * kMillisecond;
  testing_support::RecordedWindow window;
  const auto operations = app::MakeOperations(port, signal, files, &signal,
                                              {track::kShortestAnswer, GetParam().longest});
  ASSERT_TRUE(operations.decoderAddress);
  operations.decoderAddress(window);
  ASSERT_EQ(window.lines.size(), 1u);
  EXPECT_NE(window.lines[0].find(GetParam().read), std::string::npos) << window.lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Limits, TakesAnswersUpTo,
    ::testing::Values(LongAnswerCase{track::kLongestAnswer,
                                     "n'a pas donné son adresse : aucune réponse du décodeur, "
                                     "seulement des impulsions trop longues"},
                      LongAnswerCase{15 * kMillisecond, "adresse du décodeur : 9"}));

}  // namespace
