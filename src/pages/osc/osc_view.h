#pragma once
// The OSC reader: one received message per row of a 30-row table (two columns of 15)
// showing the address, the argument's type and its value. Bundles fill the table from
// row 0. The row counter and the last message survive the page's window.
#include <string>

#include "osc/osc_codec.h"
#include "pages/page.h"

namespace ondrel {

class OscView : public Page {
 public:
  static constexpr int kIdAddressTemplate = 1211;
  static constexpr int kIdTypeTemplate = 1212;
  static constexpr int kIdValueTemplate = 1213;
  static constexpr int kIdClear = 1214;
  // Fields created at run time: row r has ids r, r + 30 and r + 60.
  static constexpr int kRows = 30;
  static constexpr int kRowsPerColumn = 15;
  static constexpr int kFirstTypeId = 30;
  static constexpr int kFirstValueId = 60;
  static constexpr int kRowGap = 10;  // pixels between rows
  static constexpr size_t kMaxAddressChars = 259;
  static constexpr size_t kMaxCellChars = 47;
  // What a value cell shows for an argument the tags announce but the message lacks.
  static constexpr const char* kMissingText = "Missing";

  static constexpr int kPageId = 143;

  int Id() const override { return kPageId; }
  const DialogTemplate& Template() const override;
  void OnInitDialog(PageHost& host) override;
  void OnData(PageHost& host, char* data, int length) override;
  void OnEvent(PageHost& host, const ControlEvent& event) override;

  int RowCounter() const { return m_rowCounter; }

 private:
  void ShowMessage(OscMessage& message, int row);
  void Clear();

  OscMessage m_message;  // points into the last chunk, valid during OnData only
  int m_rowCounter = 0;  // the row the next message fills
};

}  // namespace ondrel
