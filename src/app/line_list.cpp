#include "app/line_list.h"

#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <cmath>
#include <vector>

namespace ondrel::app {
namespace {

// Laid-out lines kept before those far from the view are dropped.
constexpr qsizetype kMinLaidLines = 64;

}  // namespace

LineListView::LineListView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  Measure();
  UpdateScrollBars(0);
}

QString LineListView::LineText(int row) const {
  return row >= 0 && row < count() ? m_rows[static_cast<size_t>(row)].text : QString();
}

int LineListView::TopRow() const { return verticalScrollBar()->value(); }

int LineListView::VisibleRows() const { return std::max(1, viewport()->height() / m_rowHeight); }

void LineListView::Measure() {
  // The height a standard list gives a line of text in this font and style.
  QStyleOptionViewItem option;
  option.initFrom(this);
  option.font = font();
  option.fontMetrics = fontMetrics();
  option.features = QStyleOptionViewItem::HasDisplay;
  option.text = QStringLiteral("Xg");
  option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  m_rowHeight = std::max(1, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height());
  m_charWidth = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('M')));
  m_textMargin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  m_rawFont = QFontInfo(font()).fixedPitch() ? QRawFont::fromFont(font()) : QRawFont();
  m_laid.clear();
}

void LineListView::UpdateScrollBars(int topRow) {
  // The bars follow the rows here; whoever moves the rows repaints.
  m_moving = true;
  const int visible = VisibleRows();
  QScrollBar* vertical = verticalScrollBar();
  vertical->setRange(0, std::max(0, count() - visible));
  vertical->setPageStep(visible);
  vertical->setSingleStep(1);
  vertical->setValue(topRow);
  QScrollBar* horizontal = horizontalScrollBar();
  horizontal->setRange(0, std::max(0, std::max(m_contentWidth, m_paintedRight) - viewport()->width()));
  horizontal->setPageStep(viewport()->width());
  horizontal->setSingleStep(m_charWidth);
  m_moving = false;
}

void LineListView::Append(const QStringList& lines, int limit, bool followNewest) {
  if (lines.isEmpty() || limit <= 0) return;
  const int oldTop = TopRow();
  const quint64 oldTopSerial = oldTop < count() ? m_rows[static_cast<size_t>(oldTop)].serial : m_nextSerial;

  const qsizetype keepNew = std::min<qsizetype>(lines.size(), limit);
  const qsizetype firstNew = lines.size() - keepNew;
  m_nextSerial += static_cast<quint64>(firstNew);  // lines that never got a row
  const int drop = std::max(0, count() + static_cast<int>(keepNew) - limit);
  m_rows.erase(m_rows.begin(), m_rows.begin() + drop);
  const int oldCurrent = m_current;
  if (m_current >= 0) m_current = m_current >= drop ? m_current - drop : -1;
  if (m_anchor >= 0) m_anchor = m_current >= 0 ? std::max(0, m_anchor - drop) : -1;
  for (qsizetype i = firstNew; i < lines.size(); ++i) {
    m_rows.push_back(Row{lines[i], m_nextSerial++});
    m_contentWidth = std::max(m_contentWidth, static_cast<int>(lines[i].size()) * m_charWidth + 2 * m_textMargin);
  }

  const int visible = VisibleRows();
  const int lastTop = std::max(0, count() - visible);
  const int top = followNewest ? lastTop : std::min(lastTop, std::max(0, oldTop - drop));
  UpdateScrollBars(top);

  // Lines still in view move up by as many rows as the top line moved on; the view
  // moves their pixels and draws only the rows that are new to it.
  const quint64 topSerial = m_rows[static_cast<size_t>(top)].serial;
  const qint64 shift = static_cast<qint64>(topSerial) - static_cast<qint64>(oldTopSerial);
  if (shift > 0 && shift <= visible) {
    // Right of the widest line drawn there is only background, but for the current
    // line's highlight across the row: that part is drawn again where it was and where
    // it goes.
    const int width = viewport()->width();
    const int moving = std::clamp(std::max(m_contentWidth, m_paintedRight) - horizontalScrollBar()->value(), 1, width);
    const int dy = -static_cast<int>(shift) * m_rowHeight;
    viewport()->scroll(0, dy, QRect(0, 0, moving, viewport()->height()));
    if (oldCurrent >= 0 && moving < width) {
      const int oldY = (oldCurrent - oldTop) * m_rowHeight;
      viewport()->update(moving, oldY, width - moving, m_rowHeight);
      viewport()->update(moving, oldY + dy, width - moving, m_rowHeight);
    }
  } else if (shift != 0) {
    viewport()->update();
  }
  const int firstNewRow = std::max(top, count() - static_cast<int>(keepNew));
  const int y = (firstNewRow - top) * m_rowHeight;
  if (y < viewport()->height()) viewport()->update(0, y, viewport()->width(), viewport()->height() - y);

  TrimLaidOut();
}

void LineListView::TrimLaidOut() {
  // Lines are laid out as they come into view; keep those near the view so that a
  // list scrolled to and fro does not lay them out again, and drop the rest in one go.
  const qsizetype visible = VisibleRows();
  if (m_laid.size() <= std::max<qsizetype>(kMinLaidLines, 4 * visible) || m_rows.empty()) return;
  const quint64 top = m_rows[static_cast<size_t>(TopRow())].serial;
  const quint64 low = top - std::min<quint64>(top, static_cast<quint64>(visible));
  const quint64 high = top + 2 * static_cast<quint64>(visible);
  for (auto it = m_laid.begin(); it != m_laid.end();) {
    it = it.key() < low || it.key() > high ? m_laid.erase(it) : std::next(it);
  }
}

void LineListView::Clear() {
  m_rows.clear();
  m_laid.clear();
  m_current = -1;
  m_anchor = -1;
  m_contentWidth = 0;
  m_paintedRight = 0;
  UpdateScrollBars(0);
  viewport()->update();
}

void LineListView::setCurrentRow(int row) {
  if (row < 0 || row >= count()) row = -1;
  if (m_anchor >= 0) {
    m_anchor = -1;
    viewport()->update();
  }
  if (row == m_current) return;
  UpdateRow(m_current);
  m_current = row;
  UpdateRow(m_current);
}

int LineListView::SelectionFirst() const {
  if (m_current < 0) return 0;
  return m_anchor >= 0 ? std::min(m_anchor, m_current) : m_current;
}

int LineListView::SelectionLast() const {
  if (m_current < 0) return -1;
  return m_anchor >= 0 ? std::max(m_anchor, m_current) : m_current;
}

void LineListView::SelectRange(int anchor, int current) {
  if (current < 0 || current >= count()) {
    setCurrentRow(-1);
    return;
  }
  m_current = current;
  m_anchor = std::clamp(anchor, 0, count() - 1);
  viewport()->update();
}

QString LineListView::SelectedText() const {
  QStringList lines;
  for (int row = SelectionFirst(); row <= SelectionLast(); ++row) lines << LineText(row);
  return lines.join(QLatin1Char('\n'));
}

QString LineListView::AllText() const {
  QString text;
  for (const Row& row : m_rows) {
    text += row.text;
    text += QLatin1Char('\n');
  }
  return text;
}

void LineListView::UpdateRow(int row) {
  const int top = TopRow();
  if (row < top || row > top + VisibleRows()) return;
  viewport()->update(0, (row - top) * m_rowHeight, viewport()->width(), m_rowHeight);
}

void LineListView::scrollToBottom() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }

void LineListView::ScrollToRow(int row) {
  if (row < 0 || row >= count()) return;
  const int top = TopRow();
  const int visible = VisibleRows();
  if (row < top) {
    verticalScrollBar()->setValue(row);
  } else if (row >= top + visible) {
    verticalScrollBar()->setValue(row - visible + 1);
  }
}

void LineListView::scrollContentsBy(int dx, int dy) {
  if (m_moving) return;
  viewport()->scroll(dx, dy * m_rowHeight);
  TrimLaidOut();
}

const LineListView::Laid& LineListView::LaidOut(const Row& row) const {
  auto found = m_laid.find(row.serial);
  if (found != m_laid.end()) return *found;
  Laid& laid = m_laid[row.serial];
  if (m_rawFont.isValid()) {
    const QList<quint32> indexes = m_rawFont.glyphIndexesForString(row.text);
    if (!indexes.contains(0u)) {
      const QList<QPointF> advances = m_rawFont.advancesForGlyphIndexes(indexes);
      QList<QPointF> positions;
      positions.reserve(advances.size());
      QPointF at;
      for (const QPointF& advance : advances) {
        positions.append(at);
        at += advance;
      }
      laid.glyphs.setRawFont(m_rawFont);
      laid.glyphs.setGlyphIndexes(indexes);
      laid.glyphs.setPositions(positions);
      laid.width = static_cast<int>(std::ceil(at.x()));
      return laid;
    }
  }
  QStaticText& text = laid.shaped.emplace();
  text.setTextFormat(Qt::PlainText);  // device text is never markup
  text.setPerformanceHint(QStaticText::AggressiveCaching);
  text.setText(row.text);
  text.prepare(QTransform(), font());
  laid.width = static_cast<int>(std::ceil(text.size().width()));
  return laid;
}

void LineListView::paintEvent(QPaintEvent* event) {
  if (count() == 0) return;
  QPainter painter(viewport());
  // The rows under each part of the region: a tick's update is the new rows and the
  // current line's old and new places, which may lie far apart.
  const int top = TopRow();
  std::vector<bool> exposed(static_cast<size_t>(VisibleRows()) + 2, false);
  for (const QRect& rect : event->region()) {
    const int from = std::max(0, rect.top()) / m_rowHeight;
    const int to = std::max(0, rect.bottom()) / m_rowHeight;
    for (int i = from; i <= to && i < static_cast<int>(exposed.size()); ++i) exposed[static_cast<size_t>(i)] = true;
  }
  const int xOffset = horizontalScrollBar()->value();
  QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
  if (group == QPalette::Active && !isActiveWindow()) group = QPalette::Inactive;
  const QFontMetrics metrics = fontMetrics();
  const int textTop = (m_rowHeight - metrics.height()) / 2;
  painter.setFont(font());
  for (size_t i = 0; i < exposed.size() && top + static_cast<int>(i) < count(); ++i) {
    if (!exposed[i]) continue;
    const int row = top + static_cast<int>(i);
    const QRect rowRect(0, (row - top) * m_rowHeight, viewport()->width(), m_rowHeight);
    const bool selected = IsSelected(row);
    if (selected) painter.fillRect(rowRect, palette().brush(group, QPalette::Highlight));
    painter.setPen(palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    const Laid& laid = LaidOut(m_rows[static_cast<size_t>(row)]);
    m_paintedRight = std::max(m_paintedRight, m_textMargin + laid.width + 1);
    if (laid.shaped) {
      painter.drawStaticText(QPointF(m_textMargin - xOffset, rowRect.top() + textTop), *laid.shaped);
    } else {
      painter.drawGlyphRun(QPointF(m_textMargin - xOffset, rowRect.top() + textTop + metrics.ascent()), laid.glyphs);
    }
    if (selected && hasFocus()) {
      QStyleOptionFocusRect focus;
      focus.initFrom(this);
      focus.rect = rowRect;
      focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
      focus.backgroundColor = palette().color(group, QPalette::Highlight);
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
  }
}

void LineListView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars(TopRow());
  viewport()->update();
}

void LineListView::ChooseByUser(int row, bool extend) {
  if (row < 0 || row >= count()) return;
  ScrollToRow(row);
  if (extend) {
    SelectRange(m_anchor >= 0 ? m_anchor : std::max(0, m_current), row);
    emit currentRowChanged(row);
    return;
  }
  const bool hadRange = m_anchor >= 0;
  if (row == m_current && !hadRange) return;
  setCurrentRow(row);
  emit currentRowChanged(row);
}

void LineListView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  const int y = static_cast<int>(event->position().y());
  if (y >= 0) ChooseByUser(TopRow() + y / m_rowHeight, (event->modifiers() & Qt::ShiftModifier) != 0);
  event->accept();
}

void LineListView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    // As a standard list does: the selected lines' text.
    if (m_current >= 0) QGuiApplication::clipboard()->setText(SelectedText());
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::SelectAll)) {
    if (count() > 0) {
      SelectRange(0, count() - 1);
      emit currentRowChanged(m_current);
    }
    event->accept();
    return;
  }
  const int last = count() - 1;
  int row = m_current;
  switch (event->key()) {
    case Qt::Key_Up: row = m_current < 0 ? 0 : m_current - 1; break;
    case Qt::Key_Down: row = m_current < 0 ? 0 : m_current + 1; break;
    case Qt::Key_PageUp: row = std::max(0, m_current) - VisibleRows(); break;
    case Qt::Key_PageDown: row = std::max(0, m_current) + VisibleRows(); break;
    case Qt::Key_Home: row = 0; break;
    case Qt::Key_End: row = last; break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  if (last >= 0) ChooseByUser(std::clamp(row, 0, last), (event->modifiers() & Qt::ShiftModifier) != 0);
  event->accept();
}

void LineListView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    Measure();
    UpdateScrollBars(TopRow());
    viewport()->update();
  }
}

void LineListView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  UpdateRow(m_current);
}

void LineListView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  UpdateRow(m_current);
}

}  // namespace ondrel::app
