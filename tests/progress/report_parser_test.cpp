#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/fmt.h"
#include "progress/report.h"

namespace ach {
namespace {

using Pairs = std::vector<ProgressReport>;
}  // namespace

void PrintTo(const ProgressReport& r, std::ostream* os) { *os << "(" << r.id << ", " << r.percent << ")"; }

namespace {

Pairs parse(const std::string& body) { return parse_progress_update(body.data(), body.size()); }

std::vector<ProgressReport> drain(ReportReceiver& rx) {
  std::vector<ProgressReport> out;
  while (auto r = rx.try_receive()) out.push_back(*r);
  return out;
}

const std::string kTwo =
    R"({"kind":"progressUpdate","achievements":[{"id":"12","percentComplete":100},)"
    R"({"id":"3","percentComplete":40}]})";

TEST(ReportParse, KeyReadingAndObjects) {
  // Each body is a report head followed by the objects under test.
  const std::string head = R"({"type":"progressUpdate","achievements":[)";
  struct Case {
    std::string objects;
    Pairs want;
  } cases[] = {
      {R"({"id":"12","percentComplete":100},{"id":"3","percentComplete":40})", {{12, 100}, {3, 40}}},
      {R"({"id":5,"percentComplete":150})", {{5, 100}}},
      {R"({"id":0,"percentComplete":1},{"id":4097,"percentComplete":1},{"id":4096,"percentComplete":1})",
       {{4096, 1}}},
      {R"({"id":7,"percentComplete":45.5})", {{7, 45}}},
      {R"({"id":"7abc","percentComplete":"12abc"})", {{7, 12}}},
      {R"({"id":7,"percentComplete":-3})", {}},
      {R"({"id":7,"percentComplete":true})", {}},
      {R"({"id":7,"percentComplete":null})", {}},
      {R"({"id":7,"percentComplete":""})", {}},
      {R"({"id":7,"percentComplete":4294967295})", {{7, 100}}},
      {R"({"id":7,"percentComplete":4294967296})", {}},
      {R"({"id":0000000000007,"percentComplete":00000000000000000000000050})", {{7, 50}}},
      {R"({"id":4294967297,"percentComplete":1})", {}},
      {"{\"id\" \t\r\n: \xC2\xA0\xE3\x80\x80\"9\"  ,\"percentComplete\"\xE2\x80\xA8:\xE2\x80\x83 9}", {{9, 9}}},
      {R"({"id" = 9,"percentComplete":9})", {}},                     // no colon
      {R"({"id":"x","id":9,"percentComplete":9})", {}},              // first "id" decides
      {R"({"percentComplete":9,"id":9})", {{9, 9}}},                 // key order is free
      {R"({"id":9})", {}},
      {R"({"id":9,"x":{"a":1},"percentComplete":9},{"id":8,"percentComplete":8})", {{8, 8}}},
      {R"({"id":9,"percentComplete":9},{"id":9,"percentComplete":10})", {{9, 9}, {9, 10}}},  // duplicates stay
      {R"({"xid":1,"id":2,"percentComplete":2})", {{2, 2}}},         // "xid" is not "id"
      {R"({"i\u0064":2,"percentComplete":2})", {}},                   // escapes are not decoded
  };
  for (const auto& c : cases) EXPECT_EQ(parse(head + c.objects + "]}"), c.want) << c.objects;
}

TEST(ReportParse, WhatMakesABodyAReport) {
  EXPECT_EQ(parse(kTwo), (Pairs{{12, 100}, {3, 40}}));
  struct Case {
    std::string body;
    Pairs want;
  } cases[] = {
      // Only an unquoted longer word: no report.
      {R"({"kind":"myprogressUpdates","achievements":[{"id":1,"percentComplete":1}]})", {}},
      {R"({"kind":"progressUpdate","achievement":[{"id":1,"percentComplete":1}]})", {}},
      {R"({"kind":"progressupdate","achievements":[{"id":1,"percentComplete":1}]})", {}},
      // Objects before the first "achievements" are never read; the marker may come after it.
      {R"({"id":1,"percentComplete":1},"achievements":[{"id":2,"percentComplete":2}],"k":"progressUpdate"})",
       {{2, 2}}},
      // The scan starts at the opening quote of "achievements": its own object counts.
      {R"("progressUpdate" "achievements" {"id":3,"percentComplete":3})", {{3, 3}}},
      {kTwo + std::string(1, '\0'), {{12, 100}, {3, 40}}},                  // one trailing 0 dropped
      {std::string(R"({"progressUpdate","achievements":[{"id":1,"percent)") + '\0' +
           R"(Complete":1},{"id":2,"percentComplete":2}]})",
       {{2, 2}}},                                                           // an inner 0 is a character
      {kTwo + std::string(2, '\0'), {}},  // only one 0 is dropped: the other one is fine UTF-8 ...
      {kTwo + "\xFF", {}},                                                  // invalid UTF-8
      {kTwo + "\xC3", {}},
      {kTwo + "\xED\xA0\x80", {}},                                          // encoded surrogate
      {kTwo + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {{12, 100}, {3, 40}}},  // valid UTF-8
      {R"("progressUpdate" "achievements" {"id":1,"percentComplete":1} {"id":2,"percentComplete":2)",
       {{1, 1}}},                                                           // an object without "}"
      {"", {}},
  };
  // ... and it is not white space, so the last object is still read.
  cases[7].want = {{12, 100}, {3, 40}};
  for (const auto& c : cases) EXPECT_EQ(parse(c.body), c.want) << testing::PrintToString(c.body);
  EXPECT_TRUE(parse_progress_update(nullptr, 0).empty());
}

// Truncations and random damage never break the parser, and what it returns stays in range.
TEST(ReportParse, DamagedBodies) {
  std::string body = R"({"type":"progressUpdate","achievements":[)";
  for (int i = 1; i <= 60; ++i) body += format(R"({{"id":"{}","percentComplete":{}}},)", i, i * 7);
  body += "{}]}";
  ASSERT_EQ(parse(body).size(), 60u);
  for (std::size_t n = 0; n <= body.size(); ++n) {
    Pairs got = parse_progress_update(body.data(), n);
    EXPECT_LE(got.size(), 60u);
    for (std::size_t k = 0; k + 1 < got.size(); ++k) EXPECT_EQ(got[k].id, k + 1);
  }
  std::mt19937 rng(1234);
  const std::string alphabet = "{}\":, \t0123456789idpercentCompleteachievements\xC3\xA9\x80\xFF";
  for (int round = 0; round < 3000; ++round) {
    std::string b = body;
    int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      std::size_t at = rng() % b.size();
      switch (rng() % 3) {
        case 0: b[at] = alphabet[rng() % alphabet.size()]; break;
        case 1: b.erase(at, 1 + rng() % 5); break;
        default: b.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
      }
      if (b.empty()) b = "{";
    }
    for (const auto& r : parse(b)) {
      EXPECT_GE(r.id, 1u);
      EXPECT_LE(r.id, 4096u);
      EXPECT_LE(r.percent, 100u);
    }
  }
}

TEST(ReportMarker, AgreesWithAPlainSearch) {
  std::mt19937 rng(99);
  const std::string marker = "progressUpdate";
  const std::string alphabet = "pU progressUpdat\"ete";
  for (int round = 0; round < 20000; ++round) {
    std::size_t n = rng() % 400;
    std::string b(n, ' ');
    for (char& c : b) c = alphabet[rng() % alphabet.size()];
    if (n >= 14 && rng() % 2) b.replace(rng() % (n - 13), 14, marker);
    const bool want = b.find(marker) != std::string::npos;
    ASSERT_EQ(contains_progress_marker(b.data(), b.size()), want) << b;
  }
  // Every position of a large buffer, including the last possible one.
  std::string big(65536, 'p');
  for (std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{31}, std::size_t{32}, std::size_t{40},
                         std::size_t{65536 - 46}, std::size_t{65536 - 15}, std::size_t{65536 - 14}}) {
    std::string b = big;
    b.replace(at, 14, marker);
    EXPECT_TRUE(contains_progress_marker(b.data(), b.size())) << at;
    EXPECT_FALSE(contains_progress_marker(b.data(), at + 13)) << at;
  }
  EXPECT_FALSE(contains_progress_marker(big.data(), big.size()));
  EXPECT_FALSE(contains_progress_marker(nullptr, 100));
}

// Fillers that pass the scan's first sifts everywhere (near misses with one byte wrong, the first
// and last bytes at their distance): the one real marker is found at every offset across a few
// steps of the scan, and a marker one byte short is never taken for one.
TEST(ReportMarker, FindsTheMarkerAmongNearMissesAtEveryOffset) {
  const std::string marker = "progressUpdate";
  std::vector<std::string> units = {"pxxxxxxxxxxxte", "pxtex", "p", "te"};
  for (std::size_t k = 0; k < 14; ++k) {
    std::string u = marker;
    u[k] = 'x';
    units.push_back(u);
  }
  for (const std::string& unit : units) {
    std::string filler;
    while (filler.size() < 300) filler += unit;
    ASSERT_EQ(filler.find(marker), std::string::npos) << unit;
    EXPECT_FALSE(contains_progress_marker(filler.data(), filler.size())) << unit;
    for (std::size_t at = 0; at + 14 <= filler.size(); ++at) {
      std::string b = filler;
      b.replace(at, 14, marker);
      if (b.find(marker) != at) continue;  // the filler made an earlier one
      ASSERT_TRUE(contains_progress_marker(b.data(), b.size())) << unit << " at " << at;
      ASSERT_FALSE(contains_progress_marker(b.data(), at + 13)) << unit << " at " << at;
      ASSERT_FALSE(contains_progress_marker(b.data() + at + 1, b.size() - at - 1) &&
                   b.find(marker, at + 1) == std::string::npos)
          << unit << " at " << at;
    }
  }
}

TEST(ReportGate, LengthsMarkerAndSending) {
  ReportGate gate;
  auto [tx, rx] = ReportChannel::make();
  gate.accept(kTwo.data(), kTwo.size());  // no sender yet: ignored
  ASSERT_TRUE(gate.set_sender(tx));
  auto [tx2, rx2] = ReportChannel::make();
  EXPECT_FALSE(gate.set_sender(tx2));  // first one wins
  EXPECT_TRUE(drain(rx).empty());

  gate.accept(kTwo.data(), kTwo.size());
  EXPECT_EQ(drain(rx), (Pairs{{12, 100}, {3, 40}}));
  EXPECT_TRUE(drain(rx2).empty());

  // Length bounds: 13 bytes is too short even with the marker; exactly 65536 bytes is read.
  const std::string thirteen = "progressUpdat";
  gate.accept(thirteen.data(), thirteen.size());
  std::string full = kTwo;
  full.resize(65536, ' ');
  gate.accept(full.data(), full.size());
  EXPECT_EQ(drain(rx), (Pairs{{12, 100}, {3, 40}}));
  std::string over = full + " ";
  gate.accept(over.data(), over.size());
  gate.accept(nullptr, 100);
  EXPECT_TRUE(drain(rx).empty());

  // A receiver that is gone: the call still returns normally.
  ReportGate orphan;
  {
    auto [tx3, rx3] = ReportChannel::make();
    orphan.set_sender(tx3);
  }
  orphan.accept(kTwo.data(), kTwo.size());
}

TEST(ReportGate, TheProcessGate) {
  // The only test that touches the process's gate, so the body before the sender is really first.
  auto [tx, rx] = ReportChannel::make();
  accept_request_body(kTwo.data(), kTwo.size());
  EXPECT_FALSE(set_report_sender(ReportSender{}));  // an empty sender is no sending end
  EXPECT_TRUE(set_report_sender(tx));
  auto [tx2, rx2] = ReportChannel::make();
  EXPECT_FALSE(set_report_sender(tx2));
  EXPECT_TRUE(drain(rx).empty());
  accept_request_body(kTwo.data(), kTwo.size());
  EXPECT_EQ(drain(rx), (Pairs{{12, 100}, {3, 40}}));
  EXPECT_TRUE(drain(rx2).empty());
}

// Bodies from 16 threads at once: every pair arrives, and the pairs of one body stay together in
// body order. Ids encode the thread and the place in the body, the percent encodes the body.
TEST(ReportGate, SixteenThreadsAtOnce) {
  ReportGate gate;
  auto [tx, rx] = ReportChannel::make();
  gate.set_sender(tx);
  constexpr int kThreads = 16, kBodies = 150;
  auto body_len = [](int t, int b) { return 1 + (t * 7 + b) % 40; };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int b = 0; b < kBodies; ++b) {
        std::string body = R"({"kind":"progressUpdate","achievements":[)";
        for (int k = 0; k < body_len(t, b); ++k)
          body += format(R"({{"id":{},"percentComplete":{}}},)", t * 256 + k + 1, b % 101);
        body += "]}";
        gate.accept(body.data(), body.size());
        // An ordinary body in between costs nothing and sends nothing.
        const std::string plain = R"({"event":"heartbeat","progress":"none"})";
        gate.accept(plain.data(), plain.size());
      }
    });
  }
  for (auto& th : threads) th.join();
  std::vector<ProgressReport> got = drain(rx);
  std::vector<int> next_body(kThreads, 0);
  std::size_t i = 0, total = 0;
  while (i < got.size()) {
    const int t = static_cast<int>((got[i].id - 1) / 256);
    ASSERT_LT(t, kThreads);
    const int b = next_body[t]++;
    ASSERT_LT(b, kBodies);
    const int len = body_len(t, b);
    ASSERT_LE(i + len, got.size());
    for (int k = 0; k < len; ++k, ++i) {
      ASSERT_EQ(got[i], (ProgressReport{static_cast<uint32_t>(t * 256 + k + 1), static_cast<uint32_t>(b % 101)}))
          << "thread " << t << " body " << b << " pair " << k;
    }
    total += len;
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next_body[t], kBodies);
  EXPECT_EQ(total, got.size());
}

}  // namespace
}  // namespace ach
