#pragma once
// ondrel-cli's command line and its commands (from --do and standard input).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/replay_pace.h"
#include "core/settings.h"

namespace ondrel::cli {

struct Command {
  enum class Kind { Click, Set, Check, Select, Slide, Tab, SendUdp, Ping, Quit };
  Kind kind = Kind::Quit;
  int id = 0;
  int value = 0;            // check, select, slide
  std::string text;         // set: the text; tab: the label or PageId
  bool mainDialog = false;  // "main:ID": the main dialog's control even when the page has one
};

// Parses one command line; on failure returns nullopt and a one-line reason.
std::optional<Command> ParseCommand(std::string_view line, std::string& error);

struct Options {
  enum class Link { None, Udp, Tcp, Serial, Replay };
  std::string page = "Ascii";
  Link link = Link::None;
  std::string serialDevice;
  std::vector<std::string> namedDevices;  // --port DEVICE
  std::optional<std::string> remote;      // dotted IPv4
  std::optional<std::string> port;        // decimal text for the port box
  std::optional<int> speedIndex, dataBitsIndex, stopBitsIndex, parityIndex;
  bool json = false;
  std::optional<double> seconds;
  std::vector<Command> commands;
  Settings settings;  // --atem-dc IPV4[:PORT], --vtr-rate ...
  bool help = false;
  bool version = false;               // --version
  bool pageGiven = false;             // --page was given (a replay shows the recorded page otherwise)
  std::optional<std::string> record;  // --record FILE
  std::string replayFile;             // --replay FILE
  std::optional<ReplayPace> pace;     // --pace 1|N|max, with --replay
  std::string resendTo;               // --to TARGET with --replay: re-send out of that link
  // --changes all|latest: every change in order (the default), or only each control's
  // latest state at each display tick (for high rates).
  bool latestOnly = false;
  // --lines full|compact: how --json writes the Hexadecimal and Ascii pages' list
  // lines; full (the default) as every other text, compact in fewer bytes for floods.
  bool compactLines = false;
  // --no-input: standard input is not read (for a run in the background); the run
  // ends at --seconds, a signal, or the end of a replay.
  bool noInput = false;
  // --stats: the link statistics once a second and a summary at the end.
  bool stats = false;
  // --csv FILE: one row per decoded record of the page on show.
  std::string csvFile;
  // --stream udp:HOST:PORT: one JSON object per decoded record, to another tool.
  std::string streamTo;
};

// Writes each "--option=value" as "--option" "value", for every option of either mode
// that takes a value; a flag given a value is refused. The value after an option
// written apart is left whole, even when it holds an '='. On failure returns nullopt
// and a one-line reason.
std::optional<std::vector<std::string>> SplitOptionValues(const std::vector<std::string>& args, std::string& error);

// Parses argv (without argv[0]); on failure returns nullopt and a one-line reason.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

extern const char* const kUsage;

// Bad input goes back to the terminal with its control characters (C0, DEL, C1) as
// \xHH, so that it cannot move the cursor, retitle the window or ring the bell
// (report/terminal_text.h).
std::string EscapeControls(std::string_view text);

}  // namespace ondrel::cli
