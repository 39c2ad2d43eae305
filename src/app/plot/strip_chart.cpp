/*
 * Draws each trace as min-to-max strokes per pixel column over the last m_range seconds ending at
 * m_right. Add feeds every trace's buckets, visible or not, and Advance moves the right edge and
 * repaints; both do nothing while paused. Render asks each visible trace's buckets for one column
 * per pixel and derives the vertical axis from their extremes when autoscale is on. It then draws
 * the frame, axis figures, legend and joined strokes.
 */
#include "app/plot/strip_chart.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace ondrel::app::plot {
namespace {

constexpr int kLeftMargin = 64;  // the axis labels
constexpr int kRightMargin = 8;
constexpr int kTopMargin = 22;  // the legend
constexpr int kBottomMargin = 20;

// Trace colours, taken in turn and repeated from the first after the ninth trace.
const QColor kColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c),
                           QColor(0xff, 0x7f, 0x0e), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                           QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f), QColor(0x17, 0xbe, 0xcf)};

}  // namespace

StripChart::StripChart(QWidget* parent) : QWidget(parent) {
  setObjectName("stripChart");
  setMinimumSize(320, 160);
  // Render fills the whole rect with the Base colour first, so Qt need not clear behind it.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void StripChart::SetTraces(const std::vector<QString>& names) {
  m_traces.clear();
  m_traces.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    // Each new trace gets buckets set to the chart's current range.
    m_traces.push_back(Trace{names[i], kColours[i % std::size(kColours)], TraceBuckets(m_range), false});
  }
  update();
}

void StripChart::SetTraceVisible(int trace, bool visible) {
  if (trace < 0 || trace >= TraceCount()) return;
  m_traces[static_cast<size_t>(trace)].visible = visible;
  update();
}

bool StripChart::TraceVisible(int trace) const {
  return trace >= 0 && trace < TraceCount() && m_traces[static_cast<size_t>(trace)].visible;
}

void StripChart::Add(double t, const double* values, int count) {
  if (m_paused) return;
  // Values past the trace count are ignored, and a short record fills only its first traces.
  const int n = std::min(count, TraceCount());
  // Hidden traces are kept too: a trace switched on shows its last seconds at once.
  for (int i = 0; i < n; ++i) m_traces[static_cast<size_t>(i)].buckets.Add(t, values[i]);
}

void StripChart::Advance(double t) {
  if (m_paused) return;
  m_right = t;
  update();
}

void StripChart::SetRange(double seconds) {
  // Rejects zero, negative and NaN ranges, and skips resetting the buckets when the range is
  // unchanged.
  if (!(seconds > 0) || seconds == m_range) return;
  m_range = seconds;
  for (Trace& trace : m_traces) trace.buckets.SetRange(seconds);
  update();
}

void StripChart::SetAutoscale(bool on) {
  m_autoscale = on;
  update();
}

void StripChart::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  Render(painter, rect());
}

void StripChart::Render(QPainter& painter, const QRect& rect) {
  painter.fillRect(rect, palette().color(QPalette::Base));
  const QRect area = rect.adjusted(kLeftMargin, kTopMargin, -kRightMargin, -kBottomMargin);
  // A rect no larger than the margins gets only the background.
  if (area.width() <= 0 || area.height() <= 0) return;
  const int width = area.width();

  std::vector<std::vector<Column>> columns(m_traces.size());
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (size_t i = 0; i < m_traces.size(); ++i) {
    if (!m_traces[i].visible) continue;
    columns[i] = m_traces[i].buckets.Columns(m_right, width);
    for (const Column& column : columns[i]) {
      if (column.Empty()) continue;
      low = std::min(low, column.min);
      high = std::max(high, column.max);
    }
  }
  // With no visible data, low stays above high and the axis keeps its last span.
  if (m_autoscale && low <= high) {
    // A flat trace gets a little room above and below.
    const double pad = high > low ? (high - low) * 0.05 : std::max(1e-9, std::fabs(high) * 0.05 + 0.5);
    m_axisMin = low - pad;
    m_axisMax = high + pad;
  }
  const double span = m_axisMax - m_axisMin;
  auto y = [&](double value) {
    // m_axisMin maps to area.bottom() and m_axisMax to area.bottom() - (height - 1), the top row;
    // values beyond the axis fall outside and are clipped later.
    return area.bottom() - static_cast<int>(std::lround((value - m_axisMin) / span * (area.height() - 1)));
  };

  // The frame, a middle line and the axis figures.
  const QColor text = palette().color(QPalette::Text);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(area.adjusted(0, 0, -1, -1));
  painter.drawLine(area.left(), area.center().y(), area.right(), area.center().y());
  painter.setPen(text);
  const QFontMetrics metrics = painter.fontMetrics();
  const auto figure = [](double value) { return QString::number(value, 'g', 6); };
  painter.drawText(QRect(rect.left(), area.top() - metrics.height() / 2, kLeftMargin - 4, metrics.height()),
                   Qt::AlignRight | Qt::AlignVCenter, figure(m_axisMax));
  painter.drawText(QRect(rect.left(), area.bottom() - metrics.height() / 2, kLeftMargin - 4, metrics.height()),
                   Qt::AlignRight | Qt::AlignVCenter, figure(m_axisMin));
  painter.drawText(QRect(area.left(), area.bottom() + 2, width, kBottomMargin - 2), Qt::AlignLeft | Qt::AlignTop,
                   tr("-%1 s").arg(m_range));
  painter.drawText(QRect(area.left(), area.bottom() + 2, width, kBottomMargin - 2), Qt::AlignRight | Qt::AlignTop,
                   m_paused ? tr("paused") : tr("now"));

  // The legend: the visible traces' names in their colours.
  int legendX = area.left();
  for (const Trace& trace : m_traces) {
    if (!trace.visible) continue;
    painter.setPen(trace.colour);
    painter.drawText(legendX, rect.top() + metrics.ascent() + 3, trace.name);
    // Names are laid out left to right with 16 pixels between them.
    legendX += metrics.horizontalAdvance(trace.name) + 16;
  }

  // Each column a stroke from its min to its max, joined to the column with data
  // before it where they do not overlap: a steady trace reads as a line, a noisy one as
  // a band. Records slower than the columns leave a few empty columns between them,
  // which the join bridges; a longer silence stays a gap.
  const int maxBridge = std::max(4, width / 20);
  // Clipping keeps strokes for values outside a fixed axis off the margins and labels.
  painter.setClipRect(area);
  std::vector<QLine> lines;
  // Each column adds its stroke and at most one join, since a column cannot lie both wholly above
  // and wholly below the one before, so two lines per column is enough.
  lines.reserve(static_cast<size_t>(width) * 2);
  for (size_t i = 0; i < m_traces.size(); ++i) {
    if (!m_traces[i].visible) continue;
    lines.clear();
    int previousTop = 0;
    int previousBottom = 0;
    int previousX = -1;
    for (int x = 0; x < width; ++x) {
      const Column& column = columns[i][static_cast<size_t>(x)];
      if (column.Empty()) continue;
      const int top = y(column.max);
      const int bottom = y(column.min);
      const int px = area.left() + x;
      if (previousX >= 0 && x - previousX <= maxBridge) {
        const int from = area.left() + previousX;
        // Screen y grows downward: a bottom above previousTop means this column lies wholly above
        // the last one, so it is joined from the last one's top to this one's bottom.
        if (bottom < previousTop) lines.emplace_back(from, previousTop, px, bottom);
        if (top > previousBottom) lines.emplace_back(from, previousBottom, px, top);
        // Overlapping neighbours already touch; overlapping columns with empty ones between them
        // are joined midpoint to midpoint.
        if (top <= previousBottom && bottom >= previousTop && x - previousX > 1) {
          lines.emplace_back(from, (previousTop + previousBottom) / 2, px, (top + bottom) / 2);
        }
      }
      lines.emplace_back(px, top, px, bottom);
      previousTop = top;
      previousBottom = bottom;
      previousX = x;
    }
    painter.setPen(QPen(m_traces[i].colour, 1));
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
  }
  painter.setClipping(false);
}

}  // namespace ondrel::app::plot
