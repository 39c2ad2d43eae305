/*
 * Turns the program's arguments into an Options value and each command text into a Command.
 * SplitOptionValues runs first and rewrites every "--name=value" as two arguments. ParseOptions
 * then walks that list in order, checks each value as it is read, and afterwards checks the
 * combinations that only make sense together. ParseCommand parses one command line; it serves both
 * --do at start-up and each line read from standard input at run time. The name tables turn a
 * user's text into a position, and that position is kept as an index rather than the text itself.
 */
#include "cli/cli_options.h"

#include <charconv>
#include <cstdlib>

#include "core/format.h"
#include "core/ignore_case.h"
#include "core/numbers.h"
#include "pages/page_table.h"
#include "report/terminal_text.h"

namespace ondrel::cli {
namespace {

// ParseOptions stores a speed's position in this list as speedIndex, not the speed itself, so the
// order is part of the meaning: "9600" becomes 3 and "115200" becomes 9.
const char* const kSpeeds[] = {"1200",  "2400",  "4800",  "9600",   "14400",  "19200",
                               "38400", "56000", "57600", "115200", "128000", "256000"};
// Matched without regard to case through IndexIn, so "1.5" gives 1 and "ODD" gives parity 1; a
// reordered list would change the stored index.
const char* const kStopBits[] = {"1", "1.5", "2"};
const char* const kParities[] = {"no", "odd", "even", "mark", "space"};

// The whole text must be one decimal int. from_chars takes a leading '-' but not '+' or a space,
// and it fails on values outside int. So "80" gives 80, "-1" gives -1, and "+80", " 80", "8x" and
// "99999999999" all give nullopt.
std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Returns the position of the first name equal to text, ignoring case, or nullopt when none
// matches; N comes from the array itself, so the tables need no separate count.
template <size_t N>
std::optional<int> IndexIn(const char* const (&names)[N], std::string_view text) {
  for (size_t i = 0; i < N; ++i) {
    if (EqualsIgnoringCase(names[i], text)) return static_cast<int>(i);
  }
  return std::nullopt;
}

// Exactly four decimal fields 0 to 255 and nothing after the fourth.
bool IsDottedIpv4(std::string_view text) {
  // Every field except the last must end at a dot, and the last must have none left. So "1.2.3"
  // fails at the third field, which has no dot, and "1.2.3.4.5" fails at the fourth, which still
  // has one.
  for (int field = 0; field < 4; ++field) {
    const size_t dot = text.find('.');
    const bool last = field == 3;
    if (last != (dot == std::string_view::npos)) return false;
    const std::string_view part = last ? text : text.substr(0, dot);
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string_view::npos) return false;
    // The check above keeps the part to one to three digits, so ParseInt always succeeds here.
    // Leading zeros pass: "010" counts as 10, while "256" is refused.
    if (*ParseInt(part) > 255) return false;
    if (!last) text.remove_prefix(dot + 1);
  }
  return true;
}

// The pages, as "Ascii (134), VTR (135), ...", for a refused page name.
std::string PageNames() {
  // Built from kPageTable in table order, so the error text always lists exactly the pages
  // FindPage can find.
  std::string names;
  for (const PageTableEntry& entry : kPageTable) {
    names += (names.empty() ? "" : ", ") + std::string(entry.label) + " (" + std::to_string(entry.pageId) + ")";
  }
  return names;
}

// Splits off the first word; rest gets what follows its one separating space.
std::string_view FirstWord(std::string_view line, std::string_view& rest) {
  // Splits only at the first single space and trims nothing. For "click  5", with two spaces, rest
  // is " 5", whose own first word is empty, so the ID check refuses it.
  const size_t space = line.find(' ');
  if (space == std::string_view::npos) {
    rest = {};
    return line;
  }
  rest = line.substr(space + 1);
  return line.substr(0, space);
}

}  // namespace

const char* const kUsage =
    "usage: ondrel-cli [--page LABEL|PAGEID] [--udp | --tcp | --serial DEVICE] [--remote IPV4] [--port N|DEVICE]\n"
    "                  [--speed BPS] [--data-bits N] [--stop-bits 1|1.5|2] [--parity no|odd|even|mark|space]\n"
    "                  [--atem-dc IPV4[:PORT]] [--serial-reconnect on|off] [--vtr-rate 24|25|29.97df|30]\n"
    "                  [--json] [--seconds S]\n"
    "                  [--record FILE] [--replay FILE [--pace 1|N|max|step] [--to TARGET]] [--changes all|latest]\n"
    "                  [--no-input] [--stats] [--csv FILE] [--stream udp:HOST:PORT] [--do COMMAND]...\n"
    "  every option that takes a value also takes it as --option=value\n"
    "  --changes all prints every change of the page's controls in order (the default); latest\n"
    "  prints only each control's latest state at each display tick\n"
    "  --no-input reads no commands from standard input, for a run in the background (cmd &):\n"
    "  it ends at --seconds, at Ctrl-C or another end signal, or when a replay ends\n"
    "  --record FILE writes what the page receives and what pages send to a pcapng capture;\n"
    "  --replay FILE replays a capture through the page instead of a live link (at its recorded\n"
    "  pace times N, as fast as possible with max, or round by round on the recorded clock with\n"
    "  step) and ends when the replay has ended;\n"
    "  with --to udp:HOST:PORT|tcp:HOST:PORT|serial:DEVICE it re-sends the capture out of that link\n"
    "  --stats prints the link statistics once a second while records arrive (records, bytes, bad,\n"
    "  dropped, records/s, time between records over the last second) and a summary at the end\n"
    "  --csv FILE writes one row per decoded record: time_s, then the page's fields\n"
    "  --stream udp:HOST:PORT sends one JSON object per decoded record (\"timestamp\" in seconds, the\n"
    "  fields by name under the page's label), the form PlotJuggler's UDP server reads\n"
    "commands (also one per line on standard input): click ID, set ID TEXT, check ID 0|1,\n"
    "  select ID INDEX, slide ID POS, tab LABEL, send-udp, ping, quit\n"
    "  an ID names the page's control first; main:ID names the main dialog's (click main:2 is its Cancel)\n"
    "  --help and --version print this help or the version and end\n";

// Only trailing carriage returns and spaces and leading spaces are trimmed. A CRLF line from
// standard input therefore parses like an LF line, but a tab is kept as part of a word.
std::optional<Command> ParseCommand(std::string_view line, std::string& error) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  std::string_view rest;
  const std::string_view verb = FirstWord(line, rest);
  Command command;
  // These verbs must stand alone: "quit now" is refused rather than read as quit.
  if (verb == "send-udp" || verb == "ping" || verb == "quit") {
    if (!rest.empty()) {
      error = std::string(verb) + " takes no argument";
      return std::nullopt;
    }
    command.kind = verb == "send-udp" ? Command::Kind::SendUdp
                   : verb == "ping"   ? Command::Kind::Ping
                                      : Command::Kind::Quit;
    return command;
  }
  // The label is the whole rest of the line, spaces included. It is checked against the page table
  // here, so a bad "--do tab" fails before anything opens.
  if (verb == "tab") {
    if (FindPage(rest) == nullptr) {
      error = "tab: no page \"" + std::string(rest) + "\"; the pages are " + PageNames();
      return std::nullopt;
    }
    command.kind = Command::Kind::Tab;
    command.text = std::string(rest);
    return command;
  }
  // takesNumber and takesText are never both true. click has neither, so any word after its ID is
  // an error.
  struct Verb {
    const char* name;
    Command::Kind kind;
    bool takesNumber;
    bool takesText;
  };
  static const Verb kVerbs[] = {
      {"click", Command::Kind::Click, false, false}, {"set", Command::Kind::Set, false, true},
      {"check", Command::Kind::Check, true, false},  {"select", Command::Kind::Select, true, false},
      {"slide", Command::Kind::Slide, true, false},
  };
  for (const Verb& candidate : kVerbs) {
    if (verb != candidate.name) continue;
    std::string_view argument;
    std::string_view idWord = FirstWord(rest, argument);
    constexpr std::string_view kMainPrefix = "main:";
    // "main:2" gives ID 2 with mainDialog set. The host's Input then looks only at the main dialog
    // and skips a page control with the same ID.
    if (idWord.substr(0, kMainPrefix.size()) == kMainPrefix) {
      command.mainDialog = true;
      idWord.remove_prefix(kMainPrefix.size());
    }
    const auto id = ParseInt(idWord);
    // ParseInt accepts "-5", so negative IDs are refused here and not left to the host's lookup.
    if (!id || *id < 0) {
      error = std::string(verb) + ": ID must be a control number";
      return std::nullopt;
    }
    command.kind = candidate.kind;
    command.id = *id;
    // set keeps everything after the ID as it stands, spaces included, and it may be empty: "set
    // 1001 a b" gives the text "a b", and "set 1001" gives "".
    if (candidate.takesText) {
      command.text = std::string(argument);
    } else if (candidate.takesNumber) {
      const auto value = ParseInt(argument);
      // Only check is range-checked here. select and slide take any int, and the host checks a
      // select index against the control's entries when it runs.
      if (!value || (command.kind == Command::Kind::Check && *value != 0 && *value != 1)) {
        error = std::string(verb) + (command.kind == Command::Kind::Check ? ": the state must be 0 or 1"
                                                                          : ": the value must be a whole number");
        return std::nullopt;
      }
      command.value = *value;
    } else if (!argument.empty()) {
      error = std::string(verb) + " takes only an ID";
      return std::nullopt;
    }
    return command;
  }
  // A line that is empty after trimming gives "empty command", but the host skips blank input
  // lines before calling this.
  error = verb.empty() ? "empty command" : "unknown command \"" + std::string(verb) + "\"";
  return std::nullopt;
}

// Used for every message written to standard error, so user-supplied text such as a file name is
// passed through TerminalSafe before it reaches the terminal.
std::string EscapeControls(std::string_view text) { return TerminalSafe(text); }

// Rewrites "--speed=9600" as "--speed", "9600" and leaves every other argument to ParseOptions. It
// is split at the first '=', so "--do=set 5 a=b" keeps "set 5 a=b" whole.
std::optional<std::vector<std::string>> SplitOptionValues(const std::vector<std::string>& args, std::string& error) {
  static constexpr std::string_view kTakeValues[] = {
      "--page",      "--serial",    "--remote",  "--port",     "--speed",
      "--data-bits", "--stop-bits", "--parity",  "--atem-dc",  "--serial-reconnect",
      "--vtr-rate",  "--seconds",   "--record",  "--replay",   "--to",
      "--pace",      "--do",        "--changes", "--generate", "--rate",
      "--count",     "--param",     "--csv",     "--stream"};
  static constexpr std::string_view kFlags[] = {"--help", "--version",  "--json", "--udp",
                                                "--tcp",  "--no-input", "--stats"};
  auto among = [](const auto& names, std::string_view name) {
    for (std::string_view candidate : names) {
      if (candidate == name) return true;
    }
    return false;
  };
  std::vector<std::string> split;
  split.reserve(args.size() + 4);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const size_t equals = arg.find('=');
    const std::string_view name = std::string_view(arg).substr(0, equals);
    // An option written apart from its value copies that value without looking at it. So
    // "--record" "--json=1" makes "--json=1" the file name instead of rejecting it as a flag with
    // a value.
    if (arg.rfind("--", 0) != 0 || equals == std::string::npos) {
      split.push_back(arg);
      // The value of an option written apart is taken as it is.
      if (among(kTakeValues, arg) && i + 1 < args.size()) split.push_back(args[++i]);
      continue;
    }
    // A flag given with '=' is refused here. Passing it on would let ParseOptions report it as
    // unknown.
    if (among(kFlags, name)) {
      error = std::string(name) + " takes no value";
      return std::nullopt;
    }
    if (!among(kTakeValues, name)) {
      // An unknown "--x=1" stays whole, so ParseOptions's "unknown argument" message shows exactly
      // what was typed.
      split.push_back(arg);  // unknown: the parser names it
      continue;
    }
    split.emplace_back(name);
    split.push_back(arg.substr(equals + 1));
  }
  return split;
}

// Arguments are read in order. A repeated option replaces its earlier value, except that --port
// devices and --do commands add up. Checks between options wait until after the loop, because the
// options may come in any order.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    // Moves i past the value it returns, so the loop never reads a value as an option name; with
    // no value left it sets error and returns null.
    auto value = [&]() -> const std::string* {
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return nullptr;
      }
      return &args[++i];
    };
    // --udp, --tcp, --serial and --replay share one slot. Repeating the same choice is allowed,
    // but "--udp --tcp" is refused.
    auto chooseLink = [&](Options::Link link) {
      if (options.link != Options::Link::None && options.link != link) {
        error = "choose one of --udp, --tcp, --serial and --replay";
        return false;
      }
      options.link = link;
      return true;
    };
    if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--json") {
      options.json = true;
    } else if (name == "--udp") {
      if (!chooseLink(Options::Link::Udp)) return std::nullopt;
    } else if (name == "--tcp") {
      if (!chooseLink(Options::Link::Tcp)) return std::nullopt;
    } else if (name == "--serial") {
      // A missing value is reported before a clash of links, so "--udp --serial" alone reports
      // that --serial needs a value.
      const std::string* device = value();
      if (device == nullptr || !chooseLink(Options::Link::Serial)) return std::nullopt;
      if (device->empty()) {
        error = "--serial needs a device";
        return std::nullopt;
      }
      options.serialDevice = *device;
    } else if (name == "--page") {
      const std::string* page = value();
      if (page == nullptr) return std::nullopt;
      if (FindPage(*page) == nullptr) {
        error = "--page: no page \"" + *page + "\"; the pages are " + PageNames();
        return std::nullopt;
      }
      options.page = *page;
      options.pageGiven = true;
    } else if (name == "--remote") {
      const std::string* remote = value();
      if (remote == nullptr) return std::nullopt;
      if (!IsDottedIpv4(*remote)) {
        error = "--remote needs a dotted IPv4 address such as 127.0.0.1";
        return std::nullopt;
      }
      options.remote = *remote;
    } else if (name == "--port") {
      const std::string* port = value();
      if (port == nullptr) return std::nullopt;
      // Whatever looks like a number (a digit, a sign, a point or a space first: "80",
      // "-1", "1e3", " 80") must be a port; a device is a name or a path.
      const bool numeric =
          !port->empty() && std::string_view("+-.0123456789 \t").find(port->front()) != std::string_view::npos;
      if (numeric) {
        const auto number = ParseInt(*port);
        if (!number || *number < 1 || *number > 65535) {
          error = "--port needs a port from 1 to 65535 or a serial device";
          return std::nullopt;
        }
        // Kept as text, which the host types into the remote-port box. A name such as
        // "/dev/ttyUSB0" goes to namedDevices instead, and the host adds each of those as a serial
        // device.
        options.port = *port;
      } else if (port->empty()) {
        error = "--port needs a port from 1 to 65535 or a serial device";
        return std::nullopt;
      } else {
        options.namedDevices.push_back(*port);
      }
    } else if (name == "--speed") {
      const std::string* speed = value();
      if (speed == nullptr) return std::nullopt;
      options.speedIndex = IndexIn(kSpeeds, *speed);
      if (!options.speedIndex) {
        error = "--speed must be one of 1200 2400 4800 9600 14400 19200 38400 56000 57600 115200 128000 256000";
        return std::nullopt;
      }
    } else if (name == "--data-bits") {
      const std::string* bits = value();
      if (bits == nullptr) return std::nullopt;
      const auto number = ParseInt(*bits);
      if (!number || *number < 4 || *number > 8) {
        error = "--data-bits must be 4 to 8";
        return std::nullopt;
      }
      // Data bits 4 to 8 become indexes 0 to 4, so 8 data bits is index 4.
      options.dataBitsIndex = *number - 4;
    } else if (name == "--stop-bits") {
      const std::string* bits = value();
      if (bits == nullptr) return std::nullopt;
      options.stopBitsIndex = IndexIn(kStopBits, *bits);
      if (!options.stopBitsIndex) {
        error = "--stop-bits must be 1, 1.5 or 2";
        return std::nullopt;
      }
    } else if (name == "--parity") {
      const std::string* parity = value();
      if (parity == nullptr) return std::nullopt;
      options.parityIndex = IndexIn(kParities, *parity);
      if (!options.parityIndex) {
        error = "--parity must be no, odd, even, mark or space";
        return std::nullopt;
      }
    } else if (name == "--atem-dc") {
      const std::string* text = value();
      if (text == nullptr) return std::nullopt;
      const auto address = ParseAtemDcAddress(*text);
      if (!address) {
        error = "--atem-dc needs IPV4[:PORT], for example 192.168.1.20 or 192.168.1.20:8898";
        return std::nullopt;
      }
      options.settings.atemDcIp = address->ip;
      options.settings.atemDcPort = address->port;
    } else if (name == "--serial-reconnect") {
      const std::string* state = value();
      if (state == nullptr) return std::nullopt;
      if (*state != "on" && *state != "off") {
        error = "--serial-reconnect must be on or off";
        return std::nullopt;
      }
      options.settings.serialReconnect = *state == "on";
    } else if (name == "--vtr-rate") {
      const std::string* text = value();
      if (text == nullptr) return std::nullopt;
      const auto rate = ParseVtrFrameRate(*text);
      if (!rate) {
        error = "--vtr-rate must be 24, 25, 29.97df or 30";
        return std::nullopt;
      }
      options.settings.vtrRate = *rate;
    } else if (name == "--seconds") {
      const std::string* seconds = value();
      if (seconds == nullptr) return std::nullopt;
      const std::optional<double> parsed = WholeNumber(*seconds);
      // !(x > 0) also refuses NaN, which a plain x <= 0 would let through. The 1e7 ceiling keeps
      // the host's conversion to milliseconds finite.
      if (!parsed || !(*parsed > 0) || *parsed > 1e7) {
        error = "--seconds needs a positive number";
        return std::nullopt;
      }
      options.seconds = *parsed;
    } else if (name == "--record") {
      const std::string* file = value();
      if (file == nullptr) return std::nullopt;
      if (file->empty()) {
        error = "--record needs a file";
        return std::nullopt;
      }
      options.record = *file;
    } else if (name == "--replay") {
      const std::string* file = value();
      if (file == nullptr || !chooseLink(Options::Link::Replay)) return std::nullopt;
      if (file->empty()) {
        error = "--replay needs a file";
        return std::nullopt;
      }
      options.replayFile = *file;
    } else if (name == "--to") {
      const std::string* target = value();
      if (target == nullptr) return std::nullopt;
      if (target->empty()) {
        error = "--to needs a target such as udp:127.0.0.1:55535";
        return std::nullopt;
      }
      options.resendTo = *target;
    } else if (name == "--pace") {
      const std::string* text = value();
      if (text == nullptr) return std::nullopt;
      options.pace = ParseReplayPace(*text);
      if (!options.pace) {
        error = "--pace must be 1, a factor such as 4 or 0.5 (0.01 to 1000), max or step";
        return std::nullopt;
      }
    } else if (name == "--changes") {
      const std::string* mode = value();
      if (mode == nullptr) return std::nullopt;
      if (*mode != "all" && *mode != "latest") {
        error = "--changes must be all or latest";
        return std::nullopt;
      }
      // Read by the host: with latest, it does not ask the page window to keep every change, so
      // only each control's last state at a tick is printed.
      options.latestOnly = *mode == "latest";
    } else if (name == "--no-input") {
      options.noInput = true;
    } else if (name == "--stats") {
      options.stats = true;
    } else if (name == "--csv") {
      const std::string* file = value();
      if (file == nullptr) return std::nullopt;
      if (file->empty()) {
        error = "--csv needs a file";
        return std::nullopt;
      }
      options.csvFile = *file;
    } else if (name == "--stream") {
      const std::string* target = value();
      if (target == nullptr) return std::nullopt;
      // Only the "udp:" prefix is checked here. The host parses HOST:PORT when it opens the stream
      // and reports a bad target then.
      if (target->rfind("udp:", 0) != 0) {
        error = "--stream needs udp:HOST:PORT";
        return std::nullopt;
      }
      options.streamTo = *target;
    } else if (name == "--do") {
      const std::string* text = value();
      if (text == nullptr) return std::nullopt;
      std::string reason;
      // Parsed now so that a bad --do ends the run before any link opens. The host runs these
      // commands in the order given, after the link is open.
      auto command = ParseCommand(*text, reason);
      if (!command) {
        error = "--do: " + reason;
        return std::nullopt;
      }
      options.commands.push_back(std::move(*command));
    } else {
      error = "unknown argument \"" + name + "\" (try --help)";
      return std::nullopt;
    }
  }
  // Checked after the loop, so "--to X --replay F" in that order is allowed too.
  if (!options.resendTo.empty() && options.link != Options::Link::Replay) {
    error = "--to goes with --replay FILE";
    return std::nullopt;
  }
  if (options.pace && options.link != Options::Link::Replay) {
    error = "--pace goes with --replay FILE";
    return std::nullopt;
  }
  // record is optional: an unset record compares unequal to any text, and csvFile is not empty
  // here, so an unset replay file never matches it either.
  if (!options.csvFile.empty() && (options.csvFile == options.replayFile || options.record == options.csvFile)) {
    error = "--csv names a capture file of this run";
    return std::nullopt;
  }
  if (options.record && options.link == Options::Link::Replay && options.record == options.replayFile) {
    error = "--record and --replay name the same file";
    return std::nullopt;
  }
  return options;
}

}  // namespace ondrel::cli
