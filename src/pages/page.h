#pragma once
// The contract every page keeps. A page object lives for the whole run; its window
// exists only while its tab is on show, created from its template and destroyed on
// the next switch, so controls come back with their template texts. What must
// survive a switch lives in the page object.
#include <memory>
#include <span>
#include <string>

#include "core/decoder.h"
#include "core/field_table.h"
#include "dialog/dialog_template.h"
#include "dialog/window.h"
#include "pages/page_host.h"

namespace ondrel {

enum class EventKind {
  Click,             // push button, check box or radio button (already flipped)
  TextChanged,       // an edit's or IP address control's text was changed by the user
  SelectionChanged,  // a combo entry was chosen
  SliderMoved,       // the user drags a slider; its position is in the model. Never
                     // raised by the page's own SetPos: a redraw sends nothing.
  SliderReleased,    // a slider was let go, or moved by a key or a click on its groove
                     // (after a SliderMoved); its position is in the model
};

struct ControlEvent {
  int id = kNoId;
  EventKind kind = EventKind::Click;
};

class Page {
 public:
  virtual ~Page() = default;

  virtual int Id() const = 0;  // the PageId
  virtual const DialogTemplate& Template() const = 0;

  // Runs once the window exists.
  virtual void OnInitDialog(PageHost& /*host*/) {}
  // One received chunk: 1 <= length <= 1024, and data[length] may be written (the
  // receive buffer has room for a terminating byte). data is valid during the call only.
  virtual void OnData(PageHost& host, char* data, int length) = 0;
  // A wake-up the page asked for with PageHost::RequestWakeUp.
  virtual void OnTimer(PageHost& /*host*/) {}
  // Another page is about to be shown: the last call before the window goes.
  virtual void OnHide(PageHost& /*host*/) {}
  // The display tick, just before the host shows the window's changes: runs
  // OnDisplayTick when the page asked for it (ShowAtNextTick) since the last one.
  void DisplayTick(PageHost& host);
  // User input, already written into the window.
  virtual void OnEvent(PageHost& /*host*/, const ControlEvent& /*event*/) {}
  // The stop-all call of the main window's keyboard filter; only the OSC output page acts.
  virtual bool SupportsStopAll() const { return false; }
  virtual void StopAll(PageHost& /*host*/) {}

  // The numeric fields of the page's records, in the order RecordDecoded hands their
  // values over; empty for a page that decodes no numbers.
  virtual std::span<const FieldInfo> Fields() const { return {}; }
  // What the page's decoder has counted since the page was made; nullptr for a page
  // without a decoder (the host counts the bytes it handed over itself). A page with
  // a datagram parser keeps its own counters.
  virtual const DecoderCounters* Counters() const { return nullptr; }

  // Window lifetime, driven by the tab host.
  Window& CreateWindow(PageHost& host);
  void DestroyWindow();
  Window* window() { return m_window.get(); }
  const Window* window() const { return m_window.get(); }

 protected:
  // Value fields that change at stream rate are written once per display tick from
  // the latest decoded record, not once per chunk: OnData keeps the record and calls
  // ShowAtNextTick, OnDisplayTick writes it. Lists and logs keep every line in OnData.
  void ShowAtNextTick();
  virtual void OnDisplayTick(PageHost& /*host*/) {}

 private:
  std::unique_ptr<Window> m_window;
  bool m_tickWanted = false;  // for the window on show; a new window starts without
};

}  // namespace ondrel
