#pragma once
// The switches under the ASCII and Hex pages' lists: "Time stamps" shows each line's
// arrival time and the gap since the line before; "Freeze" stops the list following
// new lines (they are still received and counted, and shown on the thaw) and lets the
// user scroll, select, copy (Ctrl+C) and save ("Save...") what it shows.
#include <QObject>
#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace ondrel::app {

class FreezableList;

class ListTools : public QObject {
  Q_OBJECT

 public:
  // The tools become children of the list's parent, placed under the list's right end.
  ListTools(FreezableList& list, bool stamps, QObject* parent = nullptr);
  ~ListTools() override;

  QCheckBox* StampsBox() const { return m_stamps; }
  QCheckBox* FreezeBox() const { return m_freeze; }
  QPushButton* SaveButton() const { return m_save; }
  QLabel* HeldLabel() const { return m_held; }

  // Asks for the file to save to; empty when the user cancels. A file dialog by
  // default; tests put their own.
  using FileChooser = std::function<QString()>;
  void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

  void SetStamps(bool on);
  void SetFrozen(bool frozen);
  // Writes the frozen list's lines to path; the error text, empty on success.
  QString SaveTo(const QString& path) const;
  // After each display tick: the count of lines held while frozen.
  void Refresh();

 signals:
  // The user switched the stamps: the window keeps the choice as a setting.
  void StampsChanged(bool on);

 private:
  void Place();
  void Save();

  FreezableList& m_list;
  QWidget* m_strip;
  QCheckBox* m_stamps;
  QCheckBox* m_freeze;
  QPushButton* m_save;
  QLabel* m_held;
  FileChooser m_chooser;
};

}  // namespace ondrel::app
