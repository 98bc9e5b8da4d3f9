// The report gate on the game's thread: an ordinary 64 KiB body must cost no more than a memmem
// over it; a real 60-achievement report is parsed and sent.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "base/fmt.h"
#include "progress/progress_store.h"
#include "progress/report.h"

namespace {

// Telemetry-like JSON, full of 'p' and quotes, with some capital letters, and no marker.
std::string ordinary_body() {
  const std::string unit =
      R"({"type":"presence","property":"playerPosition","payload":[1.5,2.25,-3],"lastUpdate":"p",)"
      R"("Upload":"pending","platformUser":"pUser_pp"},)";
  std::string b;
  while (b.size() < 65536) b += unit;
  b.resize(65536);
  return b;
}

std::string report_body(int count) {
  std::string b = R"({"serviceConfigId":"00000000-0000-0000-0000-00007952987a","titleId":"7952987A",)"
                  R"("userId":"2814650000000000","kind":"progressUpdate","achievements":[)";
  for (int i = 1; i <= count; ++i) {
    b += ach::format(R"({{"id":"{}","percentComplete":{},"progression":{{"requirements":[]}}}})", i, i % 101);
    b += i < count ? "," : "";
  }
  return b + "]}";
}

void BM_MemmemBaseline(benchmark::State& state) {
  const std::string body = ordinary_body();
  for (auto _ : state) {
    const void* hit = memmem(body.data(), body.size(), "progressUpdate", 14);
    benchmark::DoNotOptimize(hit);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_MemmemBaseline);

void BM_AcceptOrdinaryBody(benchmark::State& state) {
  const std::string body = ordinary_body();
  ach::ReportGate gate;
  auto [tx, rx] = ach::ReportChannel::make();
  gate.set_sender(tx);
  for (auto _ : state) {
    benchmark::DoNotOptimize(body.data());
    gate.accept(body.data(), body.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_AcceptOrdinaryBody);

// Built against the scan's filter: a near miss of the marker every 14 bytes.
void BM_AcceptNearMissBody(benchmark::State& state) {
  std::string body;
  while (body.size() < 65536) body += "pxxxxxxxUxxxxe";
  body.resize(65536);
  ach::ReportGate gate;
  auto [tx, rx] = ach::ReportChannel::make();
  gate.set_sender(tx);
  for (auto _ : state) {
    benchmark::DoNotOptimize(body.data());
    gate.accept(body.data(), body.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_AcceptNearMissBody);

void BM_MemmemNearMissBody(benchmark::State& state) {
  std::string body;
  while (body.size() < 65536) body += "pxxxxxxxUxxxxe";
  body.resize(65536);
  for (auto _ : state) {
    const void* hit = memmem(body.data(), body.size(), "progressUpdate", 14);
    benchmark::DoNotOptimize(hit);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_MemmemNearMissBody);

void BM_AcceptReport60(benchmark::State& state) {
  const std::string body = report_body(60);
  ach::ReportGate gate;
  auto [tx, rx] = ach::ReportChannel::make();
  gate.set_sender(tx);
  std::size_t received = 0;
  for (auto _ : state) {
    gate.accept(body.data(), body.size());
    // The runtime thread's side, so the queue does not grow: part of the figure.
    while (rx.try_receive()) ++received;
  }
  if (received != 60u * static_cast<std::size_t>(state.iterations())) state.SkipWithError("pairs lost");
  state.counters["body_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_AcceptReport60);

void BM_ParseReport60(benchmark::State& state) {
  const std::string body = report_body(60);
  for (auto _ : state) benchmark::DoNotOptimize(ach::parse_progress_update(body.data(), body.size()));
}
BENCHMARK(BM_ParseReport60);

void BM_LoadAndFormat4096(benchmark::State& state) {
  ach::ProgressMap m;
  for (uint32_t id = 1; id <= 4096; ++id) m[id] = {static_cast<uint8_t>(id % 101), 1700000000ull + id};
  const std::string text = ach::format_progress(m);
  for (auto _ : state) benchmark::DoNotOptimize(ach::format_progress(ach::parse_progress(text)));
}
BENCHMARK(BM_LoadAndFormat4096);

}  // namespace

BENCHMARK_MAIN();
