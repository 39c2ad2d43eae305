#pragma once
// The list control's widget: a scroll area that draws a list of display lines itself.
// A list that follows a fast stream changes every tick; an item view would lay out all
// of its rows and repaint every visible one each time, shaping each line's text anew,
// which cost more than everything else in the window. Here a tick's lines go in with
// one append that drops as many from the top; when the lines in view only moved up,
// the view moves its pixels and draws just the new rows, each laid out once.
//
// One line can be the current one: the user picks it with a click or the arrow keys,
// and Ctrl+C copies it, as in a standard list. Shift with a click or a key, or Ctrl+A,
// selects the lines from an anchor to the current one, and Ctrl+C copies them all.
#include <QAbstractScrollArea>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QStaticText>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

namespace ondrel::app {

class LineListView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit LineListView(QWidget* parent = nullptr);

  // Appends lines, then drops the oldest beyond limit; more new lines than limit
  // leave only their newest. With followNewest the last line comes into view;
  // otherwise the lines in view stay where they are unless they were dropped. The
  // current line stays the same line (none once it is dropped).
  void Append(const QStringList& lines, int limit, bool followNewest);
  void Clear();

  int count() const { return static_cast<int>(m_rows.size()); }
  QString LineText(int row) const;
  // The current (and selected) line, -1 for none. Setting it reports nothing.
  int currentRow() const { return m_current; }
  void setCurrentRow(int row);
  // The selected lines: from the anchor to the current line, or the current line alone.
  // Empty range (first > last) when nothing is selected.
  int SelectionFirst() const;
  int SelectionLast() const;
  void SelectRange(int anchor, int current);
  // The selected lines' texts, one a line.
  QString SelectedText() const;
  // Every line, one a line, each ended by a line feed.
  QString AllText() const;
  void scrollToBottom();
  // Scrolls as little as needed to show row whole.
  void ScrollToRow(int row);
  // The first row in view.
  int TopRow() const;
  int RowHeight() const { return m_rowHeight; }

 signals:
  // The user made row the current line.
  void currentRowChanged(int row);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  struct Row {
    QString text;
    quint64 serial;  // stays with the line while older lines are dropped
  };

  // A line drawn from its font's glyphs placed one advance apart, which a fixed
  // font allows without shaping; text the font has no glyph for is laid out whole.
  struct Laid {
    QGlyphRun glyphs;
    std::optional<QStaticText> shaped;
    int width = 0;  // pixels
  };

  void Measure();
  void TrimLaidOut();
  void UpdateScrollBars(int topRow);
  void UpdateRow(int row);
  void ChooseByUser(int row, bool extend = false);
  bool IsSelected(int row) const { return row >= SelectionFirst() && row <= SelectionLast(); }
  int VisibleRows() const;
  const Laid& LaidOut(const Row& row) const;

  std::deque<Row> m_rows;
  quint64 m_nextSerial = 0;
  int m_current = -1;
  int m_anchor = -1;  // the other end of a range selection; -1 for the current line alone
  int m_rowHeight = 1;
  int m_charWidth = 1;
  int m_textMargin = 1;
  QRawFont m_rawFont;      // the font's own glyphs, when it is fixed-pitch
  int m_contentWidth = 0;  // widest line so far, for the horizontal bar
  int m_paintedRight = 0;  // right edge of the widest line drawn so far
  bool m_moving = false;   // the bars move with the rows: no pixels to scroll
  // The lines in view and about a screenful around them (TrimLaidOut).
  mutable QHash<quint64, Laid> m_laid;
};

}  // namespace ondrel::app
