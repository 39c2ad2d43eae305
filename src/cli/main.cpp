// ondrel-cli: the headless host. Runs one page on one link and prints what the page
// shows, one line per change (JSON with --json).
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_host.h"
#include "cli/cli_options.h"
#include "cli/generate_mode.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (ondrel::cli::IsGenerateMode(args)) return ondrel::cli::RunGenerate(args);
  std::string error;
  auto options = ondrel::cli::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "ondrel-cli: %s\n", ondrel::cli::EscapeControls(error).c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(ondrel::cli::kUsage, stdout);
    std::fputs(ondrel::cli::kGenerateUsage, stdout);
    return 0;
  }
  QCoreApplication app(argc, argv);
  ondrel::cli::CliHost host(std::move(*options));
  // Started from inside the event loop, so that every way out can end it.
  QTimer::singleShot(0, &host, [&host] { host.Start(); });
  return app.exec();
}
