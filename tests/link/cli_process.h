#pragma once
// ondrel-cli as a child process for the end-to-end tests: its JSON lines read with a
// bounded wait, and a start on a free UDP port.
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "link_test_support.h"

namespace ondrel::test {

using Texts = std::map<int, std::string>;  // the latest text of each control

class CliProcess {
 public:
  // Starts the CLI with arguments and "--json --seconds seconds"; false when it did not start.
  bool Start(const QStringList& arguments, int seconds = 30) {
    m_process.start(ONDREL_CLI_PATH, arguments + QStringList{"--json", "--seconds", QString::number(seconds)});
    return m_process.waitForStarted(10000);
  }
  ~CliProcess() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.write("quit\n");
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
  }
  QProcess& Process() { return m_process; }
  void Do(const std::string& command) {
    m_process.write((command + "\n").c_str());
    m_process.waitForBytesWritten(3000);
  }
  // Reads lines until one satisfies done, for at most timeoutMs; false on time-out or exit.
  template <typename Done>
  bool ReadUntil(Done done, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    for (int round = 0; round < 100000 && !deadline.hasExpired(); ++round) {
      while (m_process.canReadLine()) {
        const QJsonObject line = QJsonDocument::fromJson(m_process.readLine()).object();
        if (done(line)) return true;
      }
      if (m_process.state() == QProcess::NotRunning) return false;
      m_process.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    return false;
  }
  // As ReadUntil, keeping each control's text in texts before done sees the line.
  template <typename Done>
  bool ReadTexts(Texts& texts, Done done, int timeoutMs = 10000) {
    return ReadUntil(
        [&](const QJsonObject& line) {
          if (line.contains("id") && line.contains("text")) {
            texts[line.value("id").toInt()] = line.value("text").toString().toStdString();
          }
          return done(line);
        },
        timeoutMs);
  }

 private:
  QProcess m_process;
};

// Starts the CLI on page over UDP on a free port, set in port. The CLI takes ports
// from 1 up, so the test picks one; another test may take it first, so a failed open
// moves on to a new pick with a new process. nullptr when no pick opened.
inline std::unique_ptr<CliProcess> StartUdpCli(const QString& page, uint16_t& port, const QStringList& more = {}) {
  port = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const uint16_t candidate = LoopbackSocket(SOCK_DGRAM).Port();
    auto cli = std::make_unique<CliProcess>();
    if (!cli->Start(QStringList{"--page", page, "--udp", "--port", QString::number(candidate)} + more)) return nullptr;
    bool opened = false;
    const bool answered = cli->ReadUntil([&](const QJsonObject& line) {
      const QString status = line.value("status").toString();
      opened = status.startsWith("Open UDP Port");
      return opened || status.contains("failed");
    });
    if (answered && opened) {
      port = candidate;
      return cli;
    }
  }
  return nullptr;
}

}  // namespace ondrel::test
