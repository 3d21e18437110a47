// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "programming/service_mode/address_cvs.h"
#include "tools/cv/cv_meaning.h"

namespace tools {

// What became of loco1.txt at the end of a call that gave the decoder an
// address: the file follows the last one.
enum class LocoFile {
  kWritten,        // it holds the address now
  kNotForWindow,   // left as it was: the window drives 1 to 15 only
  kAddressUnsure,  // left as it was: that address was not confirmed to the end
};

// What quendra-cv tells the user, in its own words: the results of the
// commands, the failures, and the progress. The session says what happened;
// a report alone knows the form (text or JSON Lines) and which stream.
class CvReport {
 public:
  virtual ~CvReport() = default;

  virtual void CvRead(int cv, std::uint8_t value) = 0;
  virtual void CvWritten(int cv, std::uint8_t value) = 0;
  virtual void AddressSet(int address, const std::vector<service_mode::CvWrite>& writes) = 0;
  // Once the track is cut, what became of loco1.txt for the last address.
  virtual void LocoFileDone(int address, LocoFile outcome) = 0;
  // The CVs of dump that were read; those in `unread` could not be.
  virtual void Dumped(const DecoderCvs& cvs, const std::vector<int>& unread) = 0;
  // A CV that could not be read or written (`cv` 0 for none): `what` was
  // being done ("lecture du CV 19"), `why` it failed.
  virtual void Failed(int cv, const std::string& what, const std::string& why) = 0;
  // A line about the CV just done ("CV 29 lu"), the CVs done and planned,
  // and an estimate of the time left for the whole call, once there is one.
  virtual void Progress(const std::string& done, int finished, int planned,
                        std::optional<int> secondsLeft) = 0;
};

// Results as lines of French text on `out`; failures and progress on `err`.
class CvTextReport final : public CvReport {
 public:
  CvTextReport(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

  void CvRead(int cv, std::uint8_t value) override;
  void CvWritten(int cv, std::uint8_t value) override;
  void AddressSet(int address, const std::vector<service_mode::CvWrite>& writes) override;
  void LocoFileDone(int address, LocoFile outcome) override;
  void Dumped(const DecoderCvs& cvs, const std::vector<int>& unread) override;
  void Failed(int cv, const std::string& what, const std::string& why) override;
  void Progress(const std::string& done, int finished, int planned,
                std::optional<int> secondsLeft) override;

 private:
  std::ostream& out_;
  std::ostream& err_;
};

// Results as JSON Lines on `out`, one object each, failures included;
// failures and progress also in French on `err`.
class CvJsonReport final : public CvReport {
 public:
  CvJsonReport(std::ostream& out, std::ostream& err) : out_(out), text_(out, err) {}

  void CvRead(int cv, std::uint8_t value) override;
  void CvWritten(int cv, std::uint8_t value) override;
  void AddressSet(int address, const std::vector<service_mode::CvWrite>& writes) override;
  void LocoFileDone(int address, LocoFile outcome) override;
  void Dumped(const DecoderCvs& cvs, const std::vector<int>& unread) override;
  void Failed(int cv, const std::string& what, const std::string& why) override;
  void Progress(const std::string& done, int finished, int planned,
                std::optional<int> secondsLeft) override {
    text_.Progress(done, finished, planned, secondsLeft);
  }

 private:
  std::ostream& out_;
  CvTextReport text_;
};

// "0b00000110"
std::string BinaryOf(std::uint8_t value);

}  // namespace tools
