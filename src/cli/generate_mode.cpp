/*
 * Sends a generator's messages out of an outbound link at a paced rate and reports one summary
 * line. RunGenerate parses the mode's own options, resolves the generator's values, opens the link
 * (waiting for a client when it listens), then loops: wait until the Pacer's due time, send
 * message n, and, when the generator has a ReplyChecker, await its reply. Every count lands in a
 * Tally that becomes the summary and the exit code. The signal handler sets g_stop, and each wait
 * loop checks it, so Ctrl-C ends any stage promptly.
 */
#include "cli/generate_mode.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "cli/cli_options.h"
#include "cli/standard_output.h"
#include "core/format.h"
#include "core/numbers.h"
#include "generate/generator.h"
#include "link/link_target.h"

namespace ondrel::cli {
namespace {

using Clock = Pacer::Clock;

// Written only by the signal handler and never reset, so once set it ends the listener wait,
// WaitUntil, AwaitReply and the send loop alike.
volatile std::sig_atomic_t g_stop = 0;
void OnStopSignal(int) { g_stop = 1; }

// How long the 9-pin controller waits for each reply.
constexpr int kReplyWaitMs = 200;
// Sleeps are cut into slices so that Ctrl-C ends a slow stream at once.
constexpr auto kSlice = std::chrono::milliseconds(100);

// An unset count or seconds means no limit on that side.
struct GenerateOptions {
  std::string generator;
  std::optional<std::string> to;
  double rate = kNominalRate;  // 0: as fast as possible
  std::optional<uint64_t> count;
  std::optional<double> seconds;
  std::vector<std::string> params;
};

// Every argument is taken as a name followed by its value, so a value is consumed even when it
// starts with "--". A repeated option keeps its last value, except --param, which accumulates. For
// ["--to", "x", "--rate"], the trailing name yields "--rate needs a value".
std::optional<GenerateOptions> Parse(const std::vector<std::string>& args, std::string& error) {
  GenerateOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (i + 1 >= args.size()) {
      error = name.rfind("--", 0) == 0 ? name + " needs a value" : "unexpected \"" + name + "\" (see --help)";
      return std::nullopt;
    }
    const std::string& value = args[++i];
    if (name == "--generate") {
      options.generator = value;
    } else if (name == "--to") {
      options.to = value;
    } else if (name == "--rate") {
      const std::optional<double> rate = WholeNumber(value);
      if (!rate || *rate < 0 || *rate > 1e6) {
        error = "--rate needs messages per second, 0 (as fast as possible) to 1000000";
        return std::nullopt;
      }
      options.rate = *rate;
    } else if (name == "--count") {
      const std::optional<double> count = WholeNumber(value);
      // The floor test refuses 2.5, and the 1e15 cap keeps the cast to uint64_t in range.
      if (!count || *count < 1 || *count > 1e15 || std::floor(*count) != *count) {
        error = "--count needs a whole number of messages, 1 or more";
        return std::nullopt;
      }
      options.count = static_cast<uint64_t>(*count);
    } else if (name == "--seconds") {
      const std::optional<double> seconds = WholeNumber(value);
      // The negated comparison refuses 0, negatives and NaN alike, since NaN > 0 is false.
      if (!seconds || !(*seconds > 0) || *seconds > 1e7) {
        error = "--seconds needs a positive number";
        return std::nullopt;
      }
      options.seconds = *seconds;
    } else if (name == "--param") {
      options.params.push_back(value);
    } else {
      error = "\"" + name + "\" is not an option of --generate (see --help)";
      return std::nullopt;
    }
  }
  return options;
}

std::string ErrnoText(int error) { return std::strerror(error); }

// Sleeps until deadline or a stop signal; false when stopped.
bool WaitUntil(Clock::time_point deadline) {
  // A deadline 350 ms away becomes sleeps of 100, 100, 100 and 50 ms, with g_stop checked between
  // them. A deadline already past returns true at once.
  while (g_stop == 0) {
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return true;
    std::this_thread::sleep_until(std::min(deadline, now + kSlice));
  }
  return false;
}

struct Tally {
  uint64_t sent = 0, bytes = 0, errors = 0;
  uint64_t good = 0, bad = 0, missing = 0;
  int lastError = 0;
};

// The reply to message n: read until the checker has a verdict or the wait is over.
void AwaitReply(OutboundLink& link, ReplyChecker& checker, Tally& tally) {
  // The 200 ms budget is fixed when the call starts. Each Receive gets only what is left, so
  // several short reads never stretch the wait.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kReplyWaitMs);
  uint8_t buffer[64];
  // The round cap bounds the loop even if Receive keeps returning zero bytes without blocking.
  for (int round = 0; round < 10000 && g_stop == 0; ++round) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    const ByteCount got = link.Receive(buffer, sizeof buffer, static_cast<int>(left));
    if (!got.ok()) {
      tally.lastError = got.error();
      break;
    }
    if (got.value() == 0) continue;
    const ReplyChecker::Verdict verdict = checker.Feed(ByteSpan(buffer, static_cast<size_t>(got.value())));
    if (verdict == ReplyChecker::Verdict::Good) return void(++tally.good);
    if (verdict == ReplyChecker::Verdict::Bad) return void(++tally.bad);
  }
  // A timeout, a receive error or a stop all end here. A reply that had begun counts as bad, and
  // no reply at all counts as missing.
  if (checker.PartialAtTimeout()) {
    ++tally.bad;
  } else {
    ++tally.missing;
  }
}

}  // namespace

const char* const kGenerateUsage =
    "       ondrel-cli --generate NAME --to TARGET [--rate HZ] [--count N] [--seconds S] [--param NAME=VALUE]...\n"
    "       ondrel-cli --generate list\n"
    "  sends a generator's stream: TARGET is udp:HOST:PORT, tcp:HOST:PORT, tcp-listen:HOST:PORT or\n"
    "  serial:DEVICE[:SPEED]; --rate in messages per second (default 25, 0 as fast as possible);\n"
    "  it runs until N messages or S seconds or Ctrl-C, then prints one summary line\n";

// Matches "--generate" in any position, including where it would be another option's value.
bool IsGenerateMode(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--generate") return true;
  }
  return false;
}

int RunGenerate(const std::vector<std::string>& args) {
  std::string error;
  const auto fail = [](const std::string& text, int code) {
    std::fprintf(stderr, "ondrel-cli: %s\n", EscapeControls(text).c_str());
    return code;
  };
  const std::optional<GenerateOptions> options = Parse(args, error);
  // Parse runs before the "list" check, so a bad option fails even with "--generate list".
  if (!options) return fail(error, 2);
  if (options->generator == "list") {
    WriteStandardOutput(GeneratorListText());
    return 0;
  }
  const std::optional<GeneratorValues> values =
      ResolveGeneratorValues(options->generator, options->params, options->rate, error);
  if (!values) return fail(error, 2);
  if (!options->to)
    return fail(
        "--generate needs --to TARGET (udp:HOST:PORT, tcp:HOST:PORT, tcp-listen:HOST:PORT or serial:DEVICE[:SPEED])",
        2);
  const Result<LinkTarget> parsed = ParseLinkTarget(*options->to);
  if (!parsed.ok()) return fail(parsed.message(), 2);
  const LinkTarget* target = &parsed.value();

  // The handlers are installed before Open, so Ctrl-C also ends a listener's wait for its client.
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  Result<std::unique_ptr<OutboundLink>> opened = OutboundLink::Open(*target);
  if (!opened.ok()) return fail(opened.message(), 1);
  const std::unique_ptr<OutboundLink> link = std::move(opened).value();
  const Clock::time_point openedAt = Clock::now();
  // --seconds counts from the open, a listener's wait for its client included.
  Clock::time_point end = Clock::time_point::max();
  if (options->seconds) {
    end = openedAt + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*options->seconds));
  }
  // Polls in 100 ms steps. It gives up with exit code 1 on a stop or once the --seconds deadline
  // passes.
  if (target->kind == LinkTarget::Kind::TcpListen) {
    std::fprintf(stderr, "ondrel-cli: waiting for a client on port %u\n", unsigned{link->LocalPort()});
    std::fflush(stderr);
    while (!link->WaitForPeer(100)) {
      if (g_stop != 0 || Clock::now() >= end) return fail("no client connected to " + LinkTargetText(*target), 1);
    }
  }

  const std::unique_ptr<Generator> generator = MakeGenerator(options->generator, *values);
  // May be null for a generator without replies; each use below tests it first.
  const std::unique_ptr<ReplyChecker> checker = MakeReplyChecker(options->generator, *values);
  Tally tally;
  // A listener starts its clock when its client comes; every other link at the open.
  const Pacer pacer(target->kind == LinkTarget::Kind::TcpListen ? Clock::now() : openedAt);
  for (uint64_t n = 0; g_stop == 0 && (!options->count || n < *options->count); ++n) {
    const Clock::time_point due = pacer.AtRate(n, options->rate);
    // A message due after the --seconds end is not sent, so the run stops before overshooting.
    if (due >= end) break;
    if (!WaitUntil(due)) break;
    const std::string message = generator->Message(n);
    // Expect comes before Send so that the checker knows which message the next bytes answer. A
    // reply is awaited only after a successful send, so a failed send adds no missing reply.
    if (checker) checker->Expect(n);
    const ByteCount result = link->Send(message.data(), message.size());
    if (result.ok()) {
      ++tally.sent;
      tally.bytes += message.size();
    } else {
      ++tally.errors;
      tally.lastError = result.error();
    }
    if (checker && result.ok()) AwaitReply(*link, *checker, tally);
  }
  // The trailer goes out only after at least one message. Its failure counts as an error, but its
  // bytes never enter sent or bytes.
  if (const std::string trailer = generator->Trailer(); !trailer.empty() && tally.sent > 0) {
    const ByteCount result = link->Send(trailer.data(), trailer.size());
    if (!result.ok()) {
      ++tally.errors;
      tally.lastError = result.error();
    }
  }
  // Measured from the pacer's start, so a listener's wait for its client is excluded.
  const double elapsed = std::chrono::duration<double>(Clock::now() - pacer.Start()).count();
  std::string summary =
      Format("%s to %s: sent %llu messages (%llu bytes) in %.2f s, errors %llu", options->generator.c_str(),
             LinkTargetText(*target).c_str(), static_cast<unsigned long long>(tally.sent),
             static_cast<unsigned long long>(tally.bytes), elapsed, static_cast<unsigned long long>(tally.errors));
  if (checker) {
    summary += Format(", replies good %llu, bad %llu, missing %llu", static_cast<unsigned long long>(tally.good),
                      static_cast<unsigned long long>(tally.bad), static_cast<unsigned long long>(tally.missing));
  }
  if (tally.lastError != 0) summary += " (last error: " + ErrnoText(tally.lastError) + ")";
  WriteStandardOutput(summary + "\n");
  // lastError can also come from a failed Receive in AwaitReply, so a receive error alone makes
  // the exit code 1.
  const bool clean = tally.errors == 0 && tally.bad == 0 && tally.missing == 0 && tally.lastError == 0;
  return clean ? 0 : 1;
}

}  // namespace ondrel::cli
