#pragma once
// Achievement progress reports: the pairs the game sends to its online service, and the gate through
// which the body detours hand every request body over.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/channel.h"

namespace ach {

// One (achievement id, percent) pair of a progress report: id in 1..4096, percent in 0..100.
struct ProgressReport {
  uint32_t id = 0;
  uint32_t percent = 0;
  bool operator==(const ProgressReport&) const = default;
};

// The unlock channel: many senders (the report detours), the runtime thread receives.
using ReportChannel = Channel<ProgressReport>;
using ReportSender = ReportChannel::Sender;
using ReportReceiver = ReportChannel::Receiver;

// Bodies longer than this are never reports (the detours pass nothing longer).
inline constexpr std::size_t kMaxReportBody = 65536;

// Whether the raw bytes hold "progressUpdate" (exact case, no quotes) anywhere. No allocation,
// no lock: this is all an ordinary request body costs the game's thread.
bool contains_progress_marker(const void* bytes, std::size_t length) noexcept;

// The pure parser: every (id, percent) pair of the "achievements" array, in body order. Empty when
// the body is not valid UTF-8 or lacks "\"progressUpdate\"" or "\"achievements\"". Reads the bytes
// in place; allocates only the result.
std::vector<ProgressReport> parse_progress_update(const void* bytes, std::size_t length);

// The report sender and its gate. The process has one (below); tests make their own.
class ReportGate {
 public:
  ReportGate() = default;
  ReportGate(const ReportGate&) = delete;
  ReportGate& operator=(const ReportGate&) = delete;

  // Stores the sending end once; a later (or empty) one is dropped. True when this one was stored.
  bool set_sender(ReportSender sender);
  // Length check, marker scan, then parse and send every pair under the sender's mutex, so the
  // pairs of one body reach the channel together and in order. Never throws, never blocks an
  // ordinary body.
  void accept(const void* bytes, std::size_t length) noexcept;

 private:
  std::mutex mutex_;
  std::atomic<bool> has_sender_{false};
  ReportSender sender_;
};

// The process's gate, used by the body detours on the game's threads. The hook thread stores its
// sending end first thing, before any detour is installed.
bool set_report_sender(ReportSender sender);
void accept_request_body(const void* bytes, std::size_t length) noexcept;

}  // namespace ach
