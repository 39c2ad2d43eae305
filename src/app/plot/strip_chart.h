#pragma once
// A strip chart of our own, drawn with QPainter: each trace's min and max per pixel
// column over the last Range() seconds (trace_buckets.h). It has no timer: its owner
// calls Advance at the display tick, so a chart with nothing arriving wakes nobody.
#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

#include "app/plot/trace_buckets.h"

namespace ondrel::app::plot {

class StripChart : public QWidget {
  Q_OBJECT

 public:
  explicit StripChart(QWidget* parent = nullptr);

  // The traces, one per field; all start hidden.
  void SetTraces(const std::vector<QString>& names);
  int TraceCount() const { return static_cast<int>(m_traces.size()); }
  void SetTraceVisible(int trace, bool visible);
  bool TraceVisible(int trace) const;

  // One record: a value per trace (extra values are ignored), at t seconds.
  void Add(double t, const double* values, int count);
  // The right edge moves to t and the chart repaints (at the display tick).
  void Advance(double t);

  void SetRange(double seconds);
  double Range() const { return m_range; }
  // Paused: the chart holds still; what arrives meanwhile is not kept.
  void SetPaused(bool paused) { m_paused = paused; }
  bool Paused() const { return m_paused; }
  // Autoscale: the vertical axis spans the visible traces' extremes at every repaint;
  // off, it keeps the span it had.
  void SetAutoscale(bool on);
  bool Autoscale() const { return m_autoscale; }
  double AxisMin() const { return m_axisMin; }
  double AxisMax() const { return m_axisMax; }

  // Draws the chart on painter's device in rect: what paintEvent does, for benchmarks.
  void Render(QPainter& painter, const QRect& rect);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Trace {
    QString name;
    QColor colour;
    TraceBuckets buckets;
    bool visible = false;
  };

  std::vector<Trace> m_traces;
  double m_range = 10.0;
  double m_right = 0;
  bool m_paused = false;
  bool m_autoscale = true;
  double m_axisMin = -1;
  double m_axisMax = 1;
};

}  // namespace ondrel::app::plot
