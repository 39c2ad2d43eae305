// Which plotting code the window's live plot uses: our QPainter strip chart against
// QCustomPlot (Debian's Qt 6 build), at the window's rate. Both get four fields of
// 50,000 records a second and keep the last 10 s; measured are the cost of taking one
// record in and of one repaint of an 800 x 300 plot holding those 10 s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/plot/strip_chart.h"

#ifdef ONDREL_HAVE_QCUSTOMPLOT
#include <qcustomplot.h>
#endif

namespace {

constexpr int kFields = 4;
constexpr double kRate = 50000;  // records a second
constexpr double kRange = 10;    // seconds shown
constexpr int kWidth = 800;
constexpr int kHeight = 300;

QApplication& App() {
  static int argc = 1;
  static char name[] = "ondrel_plot_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);
  }();
  return *app;
}

// A camera move with a little noise: smooth fields that still differ per record.
void Values(long n, double* out) {
  const double t = static_cast<double>(n) / kRate;
  for (int f = 0; f < kFields; ++f) out[f] = 30 * std::sin(t * (f + 1)) + ((n * 7919 + f) % 17) * 0.01;
}

ondrel::app::plot::StripChart& FilledChart() {
  App();
  static ondrel::app::plot::StripChart* chart = [] {
    auto* c = new ondrel::app::plot::StripChart;
    c->SetTraces({"X", "Y", "Z", "Pan"});
    for (int f = 0; f < kFields; ++f) c->SetTraceVisible(f, true);
    c->resize(kWidth, kHeight);
    double values[kFields];
    for (long n = 0; n < static_cast<long>(kRate * kRange); ++n) {
      Values(n, values);
      c->Add(static_cast<double>(n) / kRate, values, kFields);
    }
    c->Advance(kRange);
    return c;
  }();
  return *chart;
}

void BM_StripChartAddRecord(benchmark::State& state) {
  ondrel::app::plot::StripChart& chart = FilledChart();
  long n = static_cast<long>(kRate * kRange);
  double values[kFields];
  Values(n, values);
  for (auto _ : state) {
    chart.Add(static_cast<double>(n++) / kRate, values, kFields);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StripChartAddRecord);

void BM_StripChartRepaint(benchmark::State& state) {
  ondrel::app::plot::StripChart& chart = FilledChart();
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&image);
    chart.Render(painter, image.rect());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StripChartRepaint)->Unit(benchmark::kMillisecond);

#ifdef ONDREL_HAVE_QCUSTOMPLOT
QCustomPlot& FilledCustomPlot() {
  App();
  static QCustomPlot* plot = [] {
    auto* p = new QCustomPlot;
    p->resize(kWidth, kHeight);
    for (int f = 0; f < kFields; ++f) p->addGraph();
    double values[kFields];
    for (long n = 0; n < static_cast<long>(kRate * kRange); ++n) {
      Values(n, values);
      for (int f = 0; f < kFields; ++f) p->graph(f)->addData(static_cast<double>(n) / kRate, values[f]);
    }
    p->xAxis->setRange(0, kRange);
    p->rescaleAxes();
    return p;
  }();
  return *plot;
}

void BM_QCustomPlotAddRecord(benchmark::State& state) {
  QCustomPlot& plot = FilledCustomPlot();
  long n = static_cast<long>(kRate * kRange);
  double values[kFields];
  Values(n, values);
  for (auto _ : state) {
    const double t = static_cast<double>(n++) / kRate;
    // The window keeps the last 10 s: what falls out of it goes.
    for (int f = 0; f < kFields; ++f) {
      plot.graph(f)->addData(t, values[f]);
      plot.graph(f)->data()->removeBefore(t - kRange);
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QCustomPlotAddRecord);

void BM_QCustomPlotRepaint(benchmark::State& state) {
  QCustomPlot& plot = FilledCustomPlot();
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    // Autoscale as the strip chart does, then draw (adaptive sampling is on).
    plot.rescaleAxes();
    QCPPainter painter(&image);
    plot.toPainter(&painter, kWidth, kHeight);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QCustomPlotRepaint)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
