// Golden captures: every capture in tests/golden/captures replayed through its page by
// ondrel-cli, round by round on the recorded clock (--pace step), and its JSON output
// compared line by line with the expected output beside it. The captures are written
// by make_captures.py from hand-written streams, not by Ondrel's encoders.
//
// `ondrel_golden_tests --update` writes the expected outputs instead of comparing: run
// it only on purpose, and commit what it changes with the reason (tests/golden/README.md).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool g_update = false;

struct GoldenCase {
  std::string name;
  std::vector<std::string> arguments;  // after --replay FILE --pace step --json
};

void PrintTo(const GoldenCase& golden, std::ostream* out) { *out << golden.name; }

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::vector<GoldenCase> LoadCases() {
  std::vector<GoldenCase> cases;
  std::ifstream file(ONDREL_GOLDEN_DIR "/cases.txt");
  std::string line;
  while (std::getline(file, line)) {
    if (Trim(line).empty() || Trim(line)[0] == '#') continue;
    GoldenCase golden;
    std::stringstream fields(line);
    std::string field;
    while (std::getline(fields, field, '|')) {
      const std::string value = Trim(field);
      if (golden.name.empty()) {
        golden.name = value;
      } else {
        golden.arguments.push_back(value);
      }
    }
    cases.push_back(golden);
  }
  return cases;
}

// The output without what differs from run to run: the time field and where the
// capture lies.
std::vector<std::string> Normalised(const QByteArray& output, const std::string& capturePath,
                                    const std::string& captureName) {
  static const QRegularExpression kTime(QStringLiteral("^\\{\"t\":[0-9]+,"));
  std::vector<std::string> lines;
  for (const QByteArray& raw : output.split('\n')) {
    if (raw.isEmpty()) continue;
    QString line = QString::fromLatin1(raw);
    line.replace(kTime, QStringLiteral("{"));
    line.replace(QString::fromStdString(capturePath), QString::fromStdString(captureName));
    lines.push_back(line.toLatin1().toStdString());
  }
  return lines;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

class GoldenCapture : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenCapture, ReplaysToTheExpectedOutput) {
  const GoldenCase& golden = GetParam();
  const std::string captureName = golden.name + ".pcapng";
  const std::string capturePath = std::string(ONDREL_GOLDEN_DIR) + "/captures/" + captureName;
  const std::string expectedPath = std::string(ONDREL_GOLDEN_DIR) + "/expected/" + golden.name + ".jsonl";

  QStringList arguments{"--replay", QString::fromStdString(capturePath), "--pace", "step", "--json"};
  for (const std::string& argument : golden.arguments) arguments << QString::fromStdString(argument);
  QProcess cli;
  cli.setProcessChannelMode(QProcess::SeparateChannels);
  cli.start(ONDREL_CLI_PATH, arguments);
  ASSERT_TRUE(cli.waitForStarted(10000));
  cli.closeWriteChannel();
  ASSERT_TRUE(cli.waitForFinished(60000)) << "ondrel-cli did not end its replay";
  const QByteArray errors = cli.readAllStandardError();
  EXPECT_EQ(cli.exitCode(), 0) << errors.toStdString();
  const std::vector<std::string> actual = Normalised(cli.readAllStandardOutput(), capturePath, captureName);

  if (g_update) {
    std::ofstream out(expectedPath, std::ios::trunc);
    for (const std::string& line : actual) out << line << '\n';
    ASSERT_TRUE(out.good()) << "cannot write " << expectedPath;
    return;
  }
  const std::vector<std::string> expected = ReadLines(expectedPath);
  ASSERT_FALSE(expected.empty()) << "no expected output: " << expectedPath;
  const size_t common = std::min(actual.size(), expected.size());
  for (size_t i = 0; i < common; ++i) {
    ASSERT_EQ(actual[i], expected[i]) << golden.name << " line " << (i + 1);
  }
  EXPECT_EQ(actual.size(), expected.size())
      << golden.name << ": " << (actual.size() > expected.size() ? "more" : "fewer") << " lines than expected; "
      << "first differing: " << (common < actual.size() ? actual[common] : expected[common]);
}

std::string CaseName(const ::testing::TestParamInfo<GoldenCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Captures, GoldenCapture, ::testing::ValuesIn(LoadCases()), CaseName);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::string(argv[i]) == "--update") {
      g_update = true;
    } else {
      rest.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(rest.size());
  QCoreApplication app(count, rest.data());
  ::testing::InitGoogleTest(&count, rest.data());
  return RUN_ALL_TESTS();
}
