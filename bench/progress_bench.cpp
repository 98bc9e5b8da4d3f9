// The report gate on the game's thread: a 64 KiB body without the marker must cost no more than
// memmem over the same bytes, whatever it holds; a real 60-achievement report is parsed and sent.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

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

std::string repeated(const std::string& unit) {
  std::string b;
  while (b.size() < 65536) b += unit;
  b.resize(65536);
  return b;
}

// The marker with byte k replaced, every `period` bytes.
std::string broken_marker_body(std::size_t k, std::size_t period) {
  std::string unit = "progressUpdate";
  unit[k] = unit[k] == 'x' ? 'y' : 'x';
  unit.resize(period, ' ');
  return repeated(unit);
}

// 64 KiB bodies without the marker, each against the gate's filter in another way.
struct NamedBody {
  std::string name;
  std::string bytes;
};
std::vector<NamedBody> bodies() {
  std::vector<NamedBody> v = {
      {"ordinary_json", ordinary_body()},
      {"no_marker_bytes", repeated("[0.125,-3.5,17,{\"k\":[1,2]},null,\"_ZZ_\"],")},
      {"dense_first_byte", repeated("p")},
      {"dense_first_two_bytes", repeated("pr")},
      {"cut_short_every_64", repeated("progressUpdat" + std::string(51, ' '))},
      {"cut_front_every_64", repeated("rogressUpdate" + std::string(51, ' '))},
      {"old_filter_every_14", repeated("pxxxxxxxUxxxxe")},
      {"far_pair_every_14", repeated("pxxxxxxxxxxxxe")},
      {"far_pair_every_5", repeated("pxtex")},
      {"first_last_two_every_14", repeated("pxxxxxxxxxxxte")},
      {"first_last_two_every_64", repeated("pxxxxxxxxxxxte" + std::string(50, 'p'))},
  };
  for (std::size_t k = 0; k < 14; ++k) v.push_back({"one_byte_wrong_" + std::to_string(k) + "_every_14", broken_marker_body(k, 14)});
  for (std::size_t k = 0; k < 14; ++k) v.push_back({"one_byte_wrong_" + std::to_string(k) + "_every_64", broken_marker_body(k, 64)});
  return v;
}

// The gate and memmem on the same body, in alternating batches within one benchmark, so that a
// busy machine slows both alike: the counters give each one's median time per body and their ratio.
void gate_against_memmem(benchmark::State& state, const std::string& body) {
  if (body.find("progressUpdate") != std::string::npos) state.SkipWithError("body holds the marker");
  ach::ReportGate gate;
  auto [tx, rx] = ach::ReportChannel::make();
  gate.set_sender(tx);
  constexpr int kBatch = 8;
  std::vector<double> ours, theirs;
  // The thread's own processor time: a time slice given to another process counts for neither.
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
  };
  for (auto _ : state) {
    const double t0 = now();
    for (int k = 0; k < kBatch; ++k) {
      benchmark::DoNotOptimize(body.data());
      gate.accept(body.data(), body.size());
      benchmark::ClobberMemory();
    }
    const double t1 = now();
    for (int k = 0; k < kBatch; ++k) {
      benchmark::DoNotOptimize(body.data());
      const void* hit = memmem(body.data(), body.size(), "progressUpdate", 14);
      benchmark::DoNotOptimize(hit);
      benchmark::ClobberMemory();
    }
    const double t2 = now();
    ours.push_back((t1 - t0) / kBatch);
    theirs.push_back((t2 - t1) / kBatch);
  }
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const double a = median(ours), b = median(theirs);
  state.counters["gate_ns"] = a;
  state.counters["memmem_ns"] = b;
  state.counters["ratio"] = a / b;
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

int main(int argc, char** argv) {
  static const std::vector<NamedBody> all = bodies();
  for (const NamedBody& b : all) {
    benchmark::RegisterBenchmark(("BM_GateVsMemmem/" + b.name).c_str(), gate_against_memmem, b.bytes);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
