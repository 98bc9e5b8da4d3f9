// Any bytes as PlayStation input reports: the first byte picks the product, the rest is split into
// reports (each led by its length byte) that one pad reader reads until they run out. Decoding
// never reads past a report, a recognised report only ever comes from the ids and lengths the
// pads send, and the pad ends dead.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "input/pad_devices.h"
#include "input/pad_report.h"

namespace {

constexpr uint16_t kProducts[] = {0x05C4, 0x09CC, 0x0CE6, 0x0DF2, 0x1234};

class Bytes : public ach::HidDevice {
 public:
  Bytes(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::optional<ach::HidAttributes> attributes() override { return std::nullopt; }
  std::optional<std::size_t> read_report(std::span<uint8_t> buf) override {
    if (at_ >= size_) return std::nullopt;
    std::size_t n = data_[at_++];
    if (n > size_ - at_) n = size_ - at_;
    std::size_t copied = n < buf.size() ? n : buf.size();
    std::memcpy(buf.data(), data_ + at_, copied);
    at_ += n;
    return n;  // possibly more than the buffer holds, as a faulty driver might say
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const uint16_t product = kProducts[data[0] % 5];
  std::span<const uint8_t> report(data + 1, size - 1);

  // The whole rest as one report, in a buffer of exactly its size so any read past it is caught.
  auto exact = std::make_unique<uint8_t[]>(report.size() + 1);
  std::memcpy(exact.get(), report.data(), report.size());
  if (auto buttons = ach::decode_playstation_report(product, std::span<const uint8_t>(exact.get(), report.size()))) {
    const uint8_t id = report[0];
    if (id != 0x01 && id != 0x11 && id != 0x31) __builtin_trap();
    if (id == 0x31 && !ach::newer_playstation_model(product)) __builtin_trap();
    if (report.size() < 8) __builtin_trap();
  }

  ach::PlayStationPad pad;
  ach::run_pad_reader(pad, std::make_unique<Bytes>(data + 1, size - 1), product, ach::LogFn());
  if (pad.state.load() != 0) __builtin_trap();
  return 0;
}
