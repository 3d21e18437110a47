// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/port/track_port.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/recording_port.h"
#include "track/port/port_error.h"

namespace {

using testing_support::RecordingPort;

struct PortUnderTest {
  std::vector<std::uint8_t> writes;
  RecordingPort* driver;
  std::unique_ptr<track::TrackPort> port;

  PortUnderTest() {
    auto recording = std::make_unique<RecordingPort>(writes);
    driver = recording.get();
    port = std::make_unique<track::TrackPort>(std::move(recording));
  }
};

TEST(TrackPort, OpensTheDriverAtTheFirstWriteOnly) {
  PortUnderTest test;
  EXPECT_EQ(test.driver->opens(), 0);
  test.port->WriteLines(2);
  test.port->WriteLines(3);
  EXPECT_EQ(test.driver->opens(), 1);
  EXPECT_EQ(test.writes, (std::vector<std::uint8_t>{2, 3}));
}

TEST(TrackPort, AFailedOpenWritesNothingAndIsTriedAgainAtTheNextWrite) {
  PortUnderTest test;
  test.driver->FailOpenWith(EACCES);
  EXPECT_THROW(test.port->WriteLines(1), track::PortError);
  EXPECT_TRUE(test.writes.empty());
  EXPECT_FALSE(test.port->open());
  test.driver->FailOpenWith(0);
  test.port->WriteLines(1);
  EXPECT_EQ(test.driver->opens(), 2);
  EXPECT_EQ(test.writes, (std::vector<std::uint8_t>{1}));
}

struct ReleaseCase {
  std::uint8_t last;
  std::vector<std::uint8_t> writes;
};

void PrintTo(const ReleaseCase& test, std::ostream* out) { *out << +test.last; }

class ReleaseAfter : public ::testing::TestWithParam<ReleaseCase> {};

// Values 2 and 3 power the track and are cut; 0 is safe, and 1, the test
// level the user set by hand, stays on the lines.
TEST_P(ReleaseAfter, CutsThePowerOnlyWhenItMayBeOn) {
  PortUnderTest test;
  test.port->WriteLines(GetParam().last);
  test.port->Release();
  EXPECT_EQ(test.writes, GetParam().writes);
  EXPECT_EQ(test.driver->closes(), 1);
}

INSTANTIATE_TEST_SUITE_P(Values, ReleaseAfter,
                         ::testing::Values(ReleaseCase{0, {0}}, ReleaseCase{1, {1}},
                                           ReleaseCase{2, {2, 0}}, ReleaseCase{3, {3, 0}}));

TEST(TrackPort, DestroyingAPoweredPortCutsIt) {
  std::vector<std::uint8_t> writes;
  {
    track::TrackPort port(std::make_unique<RecordingPort>(writes));
    port.WriteLines(3);
  }
  EXPECT_EQ(writes, (std::vector<std::uint8_t>{3, 0}));
}

TEST(TrackPort, ANeverOpenedPortIsLeftAlone) {
  PortUnderTest test;
  test.port->CutTrackPower();
  test.port->Release();
  EXPECT_EQ(test.driver->opens(), 0);
  EXPECT_TRUE(test.writes.empty());
}

}  // namespace

namespace {

// The calibration drives D0 alone with the track unpowered; an operation
// that fails or is stopped there must still leave the lines at 0, while the
// same level set by the user's test button stays.
TEST(TrackPort, AnOperationThatLeavesTheTestLevelIsCut) {
  PortUnderTest test;
  {
    const track::TrackPort::OperationRunning running(*test.port);
    test.port->WriteLines(1);
    test.port->CutTrackPower();
  }
  EXPECT_EQ(test.writes, (std::vector<std::uint8_t>{1, 0}));
}

TEST(TrackPort, TheTestLevelTheUserSetStaysThroughAnOperation) {
  PortUnderTest test;
  test.port->WriteLines(1);
  {
    const track::TrackPort::OperationRunning running(*test.port);
    test.port->WriteLines(0);
    test.port->WriteLines(1);
    test.port->CutTrackPower();
  }
  test.port->CutTrackPower();
  EXPECT_EQ(test.writes, (std::vector<std::uint8_t>{1, 0, 1}));
}

}  // namespace
