#pragma once
// The plot panel: the numeric fields of the page on show against time, in a window
// of its own beside the main one. The user picks the fields, the time range (the last
// 10 s unless changed), pauses and switches autoscale. It is fed every decoded record
// and moves on at the display tick; hidden, a record costs one test.
#include <QWidget>
#include <functional>
#include <span>
#include <vector>

#include "core/field_table.h"

class QCheckBox;
class QDoubleSpinBox;
class QVBoxLayout;

namespace ondrel::app::plot {

class StripChart;

class PlotPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDefaultShownFields = 4;
  static constexpr double kDefaultRangeSeconds = 10.0;

  explicit PlotPanel(QWidget* parent = nullptr);

  // The page on show's fields: the first kDefaultShownFields are shown at first.
  void SetFields(std::span<const FieldInfo> fields, const QString& pageName);
  // One decoded record of the page on show, at t seconds.
  void OnRecord(double t, std::span<const double> values);
  // The display tick: the chart's right edge moves to t.
  void Advance(double t);

  StripChart* Chart() const { return m_chart; }
  QCheckBox* FieldBox(int field) const;
  QCheckBox* PauseBox() const { return m_pause; }
  QCheckBox* AutoscaleBox() const { return m_autoscale; }
  QDoubleSpinBox* RangeBox() const { return m_range; }

 private:
  StripChart* m_chart;
  QWidget* m_fieldStrip;
  std::vector<QCheckBox*> m_fieldBoxes;
  QCheckBox* m_pause;
  QCheckBox* m_autoscale;
  QDoubleSpinBox* m_range;
};

}  // namespace ondrel::app::plot
