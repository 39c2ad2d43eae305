/*
 * Builds the plot window: a row with the time range, pause and autoscale controls, a strip of
 * per-field check boxes, and a StripChart below them. Each control forwards to the chart through a
 * connection. SetFields rebuilds the field boxes and the chart's traces for a new page. OnRecord
 * passes values straight to the chart, and Advance moves the chart on only while the window is
 * visible.
 */
#include "app/plot/plot_panel.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/plot/strip_chart.h"

namespace ondrel::app::plot {

// Qt::Window makes it a top-level window of its own even with a parent.
PlotPanel::PlotPanel(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("plotPanel");
  setWindowTitle(tr("Ondrel plot"));
  auto* layout = new QVBoxLayout(this);
  auto* controls = new QHBoxLayout;
  m_range = new QDoubleSpinBox(this);
  m_range->setObjectName("plotRange");
  m_range->setRange(0.5, 600);
  m_range->setDecimals(1);
  m_range->setSuffix(tr(" s"));
  m_range->setValue(kDefaultRangeSeconds);
  m_range->setToolTip(tr("How many seconds the plot shows, up to now"));
  m_pause = new QCheckBox(tr("Pause"), this);
  m_pause->setObjectName("plotPause");
  m_autoscale = new QCheckBox(tr("Autoscale"), this);
  m_autoscale->setObjectName("plotAutoscale");
  m_autoscale->setChecked(true);
  controls->addWidget(new QLabel(tr("Last"), this));
  controls->addWidget(m_range);
  controls->addWidget(m_pause);
  controls->addWidget(m_autoscale);
  controls->addStretch(1);
  layout->addLayout(controls);
  m_fieldStrip = new QWidget(this);
  new QHBoxLayout(m_fieldStrip);
  m_fieldStrip->layout()->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_fieldStrip);
  m_chart = new StripChart(this);
  layout->addWidget(m_chart, 1);
  resize(720, 360);

  connect(m_range, &QDoubleSpinBox::valueChanged, this, [this](double seconds) { m_chart->SetRange(seconds); });
  connect(m_pause, &QCheckBox::toggled, this, [this](bool paused) {
    m_chart->SetPaused(paused);
    // Repaints at once so that the "paused" or "now" label changes without waiting for the next
    // tick.
    m_chart->update();
  });
  connect(m_autoscale, &QCheckBox::toggled, m_chart, &StripChart::SetAutoscale);
}

QCheckBox* PlotPanel::FieldBox(int field) const {
  return field >= 0 && field < static_cast<int>(m_fieldBoxes.size()) ? m_fieldBoxes[static_cast<size_t>(field)]
                                                                       : nullptr;
}

void PlotPanel::SetFields(std::span<const FieldInfo> fields, const QString& pageName) {
  // The old boxes are deleted by hand because they are rebuilt, not reused, for each page.
  for (QCheckBox* box : m_fieldBoxes) delete box;
  m_fieldBoxes.clear();
  std::vector<QString> names;
  for (const FieldInfo& field : fields) {
    QString name = QString::fromUtf8(field.name.data(), static_cast<qsizetype>(field.name.size()));
    if (!field.unit.empty()) {
      // A unit is appended in brackets, so a field v in m/s reads "v (m/s)".
      name += QStringLiteral(" (%1)").arg(QString::fromUtf8(field.unit.data(), static_cast<qsizetype>(field.unit.size())));
    }
    names.push_back(name);
  }
  // SetTraces replaces every trace with a hidden one, so only the boxes checked below make traces
  // visible.
  m_chart->SetTraces(names);
  for (size_t i = 0; i < names.size(); ++i) {
    auto* box = new QCheckBox(names[i], m_fieldStrip);
    box->setObjectName(QStringLiteral("plotField%1").arg(i));
    const int trace = static_cast<int>(i);
    connect(box, &QCheckBox::toggled, this, [this, trace](bool on) { m_chart->SetTraceVisible(trace, on); });
    // Checked after the connection is made so that the toggled signal shows the trace; with six
    // fields, the first four start shown. A box left unchecked emits nothing, and its trace is
    // already hidden.
    box->setChecked(static_cast<int>(i) < kDefaultShownFields);
    m_fieldStrip->layout()->addWidget(box);
    m_fieldBoxes.push_back(box);
  }
  setWindowTitle(names.empty() ? tr("Ondrel plot: %1 has no numeric fields").arg(pageName)
                               : tr("Ondrel plot: %1").arg(pageName));
}

void PlotPanel::OnRecord(double t, std::span<const double> values) {
  m_chart->Add(t, values.data(), static_cast<int>(values.size()));
}

void PlotPanel::Advance(double t) {
  // Records still go in while the window is hidden; only the chart's move and repaint are skipped.
  if (isVisible()) m_chart->Advance(t);
}

}  // namespace ondrel::app::plot
