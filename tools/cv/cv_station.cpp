// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cv/cv_station.h"

#include "track/port_choice.h"

namespace tools {

CvStation::CvStation(const track::TrackOptions& options, std::unique_ptr<track::Trace> trace)
    : CvStation(track::MakePort(options.port, *options.ack), options, std::move(trace)) {}

CvStation::CvStation(std::unique_ptr<track::Port> driver, const track::TrackOptions& options,
                     std::unique_ptr<track::Trace> trace)
    : virtualPort_(dynamic_cast<track::VirtualPort*>(driver.get())),
      port_(std::move(driver), std::move(trace)),
      signal_(port_),
      listening_(port_, signal_, *options.ack) {}

}  // namespace tools
