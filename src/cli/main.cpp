// ondrel-cli: the headless host. Runs one page on one link and prints what the page
// shows, one line per change (JSON with --json).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_host.h"
#include "cli/cli_options.h"
#include "cli/generate_mode.h"
#include "cli/json_text.h"
#include "cli/standard_output.h"
#include "core/format.h"
#include "link/resend.h"
#include "ondrel_version.h"

namespace {

// --replay FILE --to TARGET: the capture out of a link, no page; status lines as the
// host prints them. Returns the exit code.
int ResendCapture(const ondrel::cli::Options& options) {
  QElapsedTimer clock;
  clock.start();
  auto status = [&](const std::string& text) {
    const std::string line =
        options.json ? ondrel::Format("{\"t\":%lld,\"status\":%s}\n", static_cast<long long>(clock.elapsed()),
                                      ondrel::cli::JsonString(text).c_str())
                     : ondrel::Format("%6lld ms  status: %s\n", static_cast<long long>(clock.elapsed()),
                                      ondrel::cli::ReadableString(text).c_str());
    ondrel::cli::WriteStandardOutput(line);
  };
  const std::string& file = options.replayFile;
  const ondrel::Result<ondrel::LinkTarget> target = ondrel::ParseLinkTarget(options.resendTo);
  if (!target.ok()) {
    std::fprintf(stderr, "ondrel-cli: --to: %s\n", ondrel::cli::EscapeControls(target.message()).c_str());
    return 2;
  }
  const ondrel::CaptureContents contents = ondrel::ReadCaptureFile(file);
  const size_t count = ondrel::ResendCount(contents);
  if (count == 0) {
    const std::string reason = contents.error.empty() ? "it holds no received data to re-send" : contents.error;
    status("Re-send " + file + " failed: " + reason);
    std::fprintf(stderr, "ondrel-cli: %s\n",
                 ondrel::cli::EscapeControls("the re-send did not start: " + reason).c_str());
    return 1;
  }
  const auto link = ondrel::OutboundLink::Open(target.value());
  if (!link.ok()) {
    status("Re-send " + file + " failed: " + link.message());
    std::fprintf(stderr, "ondrel-cli: %s\n",
                 ondrel::cli::EscapeControls("the re-send did not start: " + link.message()).c_str());
    return 1;
  }
  const ondrel::ReplayPace pace = options.pace.value_or(ondrel::ReplayPace{});
  status(ondrel::Format("Re-send %s to %s: %zu records, pace %s%s%s", file.c_str(),
                        ondrel::LinkTargetText(target.value()).c_str(), count, ondrel::PaceText(pace).c_str(),
                        contents.error.empty() ? "" : "; the file is ", contents.error.c_str()));
  const ondrel::Result<ondrel::ResendCounts> sent = ondrel::Resend(contents, *link.value(), pace);
  if (!sent.ok()) {
    status(ondrel::Format("Re-send %s failed after %zu records: %s", file.c_str(), sent.value().sent,
                          sent.message().c_str()));
    return 1;
  }
  if (sent.value().refused > 0) {
    status(ondrel::Format("Re-send %s ended: %zu records sent, %zu refused (nothing listens at %s?)", file.c_str(),
                          sent.value().sent, sent.value().refused, ondrel::LinkTargetText(target.value()).c_str()));
    return 1;
  }
  status(ondrel::Format("Re-send %s ended: %zu records sent", file.c_str(), sent.value().sent));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Output to a closed pipe is a write error, said in one line, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  std::string error;
  const auto split = ondrel::cli::SplitOptionValues(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!split) {
    std::fprintf(stderr, "ondrel-cli: %s\n", ondrel::cli::EscapeControls(error).c_str());
    return 2;
  }
  const std::vector<std::string>& args = *split;
  if (ondrel::cli::IsGenerateMode(args)) return ondrel::cli::ExitCodeWithOutput(ondrel::cli::RunGenerate(args));
  auto options = ondrel::cli::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "ondrel-cli: %s\n", ondrel::cli::EscapeControls(error).c_str());
    return 2;
  }
  using ondrel::cli::ExitCodeWithOutput;
  using ondrel::cli::WriteStandardOutput;
  if (options->version) {
    WriteStandardOutput("ondrel " ONDREL_VERSION "\n");
    return ExitCodeWithOutput(0);
  }
  if (options->help) {
    WriteStandardOutput(std::string(ondrel::cli::kUsage) + ondrel::cli::kGenerateUsage);
    return ExitCodeWithOutput(0);
  }
  // The re-send goes on when its status lines cannot be shown (sending is its work);
  // the exit code says they were lost.
  if (!options->resendTo.empty()) return ExitCodeWithOutput(ResendCapture(*options));
  QCoreApplication app(argc, argv);
  ondrel::cli::CliHost host(std::move(*options));
  // Started from inside the event loop, so that every way out can end it.
  QTimer::singleShot(0, &host, [&host] { host.Start(); });
  return app.exec();
}
