#pragma once
#include <cstdint>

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

}  // namespace ach
