#pragma once
// A PlayStation pad's HID handle as Windows documents it, over a named pipe that a test writes
// reports into. Wine has no such pad, and a pipe read takes any buffer; a HID read does not:
//   - the device has one input report length (HidP_GetCaps' InputReportByteLength, the longest of
//     its reports, report id included);
//   - a read whose buffer is smaller than that fails at once with ERROR_INVALID_USER_BUFFER;
//   - every report arrives in a buffer of that length, a shorter report padded with zeros.
// The pipe's own device (the system's reader over the pipe handle) does the reading underneath.
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/system_error.h"
#include "input/pad_devices.h"

class HidPipeStandin final : public ach::HidDevice {
 public:
  HidPipeStandin(std::unique_ptr<ach::HidDevice> pipe, std::size_t report_length)
      : pipe_(std::move(pipe)), length_(report_length) {}

  std::optional<ach::HidAttributes> attributes() override { return pipe_->attributes(); }
  std::optional<std::size_t> input_report_length() override { return length_; }

  std::optional<std::size_t> read_report(std::span<uint8_t> buf) override {
    own_error_ = 0;
    if (buf.size() < length_) {
      own_error_ = ERROR_INVALID_USER_BUFFER;
      SetLastError(ERROR_INVALID_USER_BUFFER);
      return std::nullopt;
    }
    std::vector<uint8_t> report(length_, 0);
    std::optional<std::size_t> got = pipe_->read_report(report);
    if (!got) return std::nullopt;
    // Padded to the report length whatever the pipe message held.
    std::copy(report.begin(), report.end(), buf.begin());
    return length_;
  }

  std::string read_error_text() override {
    return own_error_ ? ach::system_error_text(own_error_) : pipe_->read_error_text();
  }

 private:
  std::unique_ptr<ach::HidDevice> pipe_;
  std::size_t length_;
  DWORD own_error_ = 0;
};
