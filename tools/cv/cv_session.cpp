// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cv/cv_session.h"

#include <algorithm>
#include <cmath>

#include "programming/service_mode/address_cvs.h"
#include "store/address.h"
#include "store/address_entry.h"
#include "track/port/port.h"

namespace tools {
namespace {

using service_mode::CvResult;
using service_mode::CvVerdict;

// Address 0 speaks to every decoder at once: none is given it.
constexpr int kLowestWindowAddress = 1;

// The questions a step asks when all goes well, and the CVs it reads or
// writes.
struct Weight {
  int asks = 0;
  int cvs = 0;
};

Weight WeightOf(const CvStep& step) {
  switch (step.kind) {
    case CvStep::Kind::kRead: return {service_mode::kAsksPerRead, 1};
    case CvStep::Kind::kWrite: return {service_mode::kAsksPerWrite, 1};
    case CvStep::Kind::kAddress: {
      const int writes = static_cast<int>(service_mode::AddressWrites(step.address).size());
      return {writes * service_mode::kAsksPerWrite, writes};
    }
    case CvStep::Kind::kDump: {
      const int cvs = static_cast<int>(kDumpCvs.size());
      return {cvs * service_mode::kAsksPerRead, cvs};
    }
  }
  return {};
}

std::string Cv(int cv) { return "CV " + std::to_string(cv); }

// "du CV 17 = 196", "du bit 5 du CV 29 = 1"
std::string Of(const service_mode::CvWrite& write) {
  const std::string value = " = " + std::to_string(write.value);
  if (write.bit < 0) return "du " + Cv(write.cv) + value;
  return "du bit " + std::to_string(write.bit) + " du " + Cv(write.cv) + value;
}

}  // namespace

CvSession::CvSession(service_mode::ServiceTrack& service, CvReport& report,
                     const store::DataFolder& folder, ReadClock clock)
    : service_(service), report_(report), folder_(folder), clock_(std::move(clock)) {}

bool CvSession::Run(std::span<const CvStep> steps) {
  for (const CvStep& step : steps) {
    const Weight weight = WeightOf(step);
    plannedAsks_ += weight.asks;
    plannedCvs_ += weight.cvs;
  }
  start_ = clock_();
  try {
    service_.signal().Start({});
    service_.PowerOn();
    for (const CvStep& step : steps) {
      if (!RunStep(step)) break;
    }
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
  return allConfirmed_;
}

// The track is cut before the file is written: a file on a slow disk must
// not stretch a bit. The report says the file holds the address only once
// it does.
void CvSession::Finish() {
  service_.signal().WriteLines(track::kPowerOff);
  if (!lastAddress_) return;
  const GivenAddress given = *lastAddress_;
  lastAddress_.reset();
  if (!given.confirmed) {
    report_.LocoFileDone(given.address, LocoFile::kAddressUnsure);
  } else if (given.address < kLowestWindowAddress || given.address > store::kHighestAddress) {
    report_.LocoFileDone(given.address, LocoFile::kNotForWindow);
  } else {
    store::StoreAddress(folder_, static_cast<std::int16_t>(given.address));
    report_.LocoFileDone(given.address, LocoFile::kWritten);
  }
}

bool CvSession::RunStep(const CvStep& step) {
  switch (step.kind) {
    case CvStep::Kind::kRead: return Read(step.cv);
    case CvStep::Kind::kWrite: return Write(step.cv, step.value);
    case CvStep::Kind::kAddress: return Address(step.address);
    case CvStep::Kind::kDump: return Dump();
  }
  return false;
}

// The time left is the questions the plan has left, at the pace of those
// really asked so far: a CV read again, or packets sent again, slow the
// pace measured, not the plan.
void CvSession::Done(const std::string& what, int asks) {
  asksDone_ += asks;
  ++cvsDone_;
  const auto asked = service_.asked();
  std::optional<int> secondsLeft;
  if (asked > 0) {
    const double seconds = static_cast<double>(std::max<std::int64_t>(0, clock_() - start_)) / 1e9;
    const double pace = seconds / static_cast<double>(asked);
    const int asksLeft = std::max(0, plannedAsks_ - asksDone_);
    secondsLeft = static_cast<int>(std::lround(pace * asksLeft));
  }
  report_.Progress(what, cvsDone_, plannedCvs_, secondsLeft);
}

bool CvSession::ReadFailed(const CvResult& result, const std::string& what) {
  allConfirmed_ = false;
  report_.Failed(result.cv, what, service_mode::DescribeFailure(result, service_.limits()));
  const bool lineAtFault =
      result.verdict == CvVerdict::kLineStuck || result.verdict == CvVerdict::kFalseAnswer;
  const bool nobodyThere = result.verdict == CvVerdict::kNoAnswer && !anyAnswer_;
  return !lineAtFault && !nobodyThere;
}

bool CvSession::Read(int cv) {
  const CvResult result = service_mode::ReadCv(service_, cv);
  Done(Cv(cv) + " lu", service_mode::kAsksPerRead);
  if (!result.ok()) return ReadFailed(result, "lecture du " + Cv(cv));
  anyAnswer_ = true;
  report_.CvRead(cv, result.value);
  return true;
}

bool CvSession::Write(int cv, std::uint8_t value) {
  const CvResult result = service_mode::WriteCv(service_, cv, value);
  Done(Cv(cv) + " écrit", service_mode::kAsksPerWrite);
  if (!result.ok()) {
    allConfirmed_ = false;
    report_.Failed(cv, "écriture du " + Cv(cv) + " = " + std::to_string(value),
                   service_mode::DescribeFailure(result, service_.limits()));
    return false;
  }
  anyAnswer_ = true;
  report_.CvWritten(cv, value);
  return true;
}

bool CvSession::Address(int address) {
  // Unsure from the first write on, should any fail or the track fail.
  lastAddress_ = GivenAddress{address, false};
  const auto writes = service_mode::AddressWrites(address);
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const service_mode::CvWrite& write = writes[i];
    const CvResult result =
        write.bit < 0 ? service_mode::WriteCv(service_, write.cv, write.value)
                      : service_mode::WriteCvBit(service_, write.cv, write.bit, write.value != 0);
    Done(Cv(write.cv) + " écrit", service_mode::kAsksPerWrite);
    if (!result.ok()) {
      allConfirmed_ = false;
      const bool more = i + 1 < writes.size();
      report_.Failed(write.cv, "adresse " + std::to_string(address) + " : écriture " + Of(write),
                     service_mode::DescribeFailure(result, service_.limits()) +
                         (more ? " ; la suite n'a pas été écrite" : ""));
      return false;
    }
    anyAnswer_ = true;
  }
  lastAddress_->confirmed = true;
  report_.AddressSet(address, writes);
  return true;
}

bool CvSession::Dump() {
  DecoderCvs cvs;
  std::vector<int> unread;
  bool goOn = true;
  for (const int cv : kDumpCvs) {
    if (!goOn) {
      unread.push_back(cv);
      continue;
    }
    const CvResult result = service_mode::ReadCv(service_, cv);
    Done(Cv(cv) + " lu", service_mode::kAsksPerRead);
    if (result.ok()) {
      anyAnswer_ = true;
      cvs.Set(cv, result.value);
    } else {
      unread.push_back(cv);
      goOn = ReadFailed(result, "lecture du " + Cv(cv));
    }
  }
  report_.Dumped(cvs, unread);
  return goOn;
}

}  // namespace tools
