// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cv/cv_station.h"

namespace tools {

CvStation::CvStation(const track::TrackOptions& options, std::unique_ptr<track::Trace> trace)
    : CvStation(track::MakePort(options.port, *options.ack), options, std::move(trace)) {}

CvStation::CvStation(track::ChosenPort chosen, const track::TrackOptions& options,
                     std::unique_ptr<track::Trace> trace)
    : virtualPort_(chosen.virtualPort),
      port_(std::move(chosen.driver), std::move(trace)),
      signal_(port_),
      listening_(port_, signal_, *options.ack) {}

}  // namespace tools
