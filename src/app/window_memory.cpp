#include "app/window_memory.h"

#include <QByteArray>
#include <QString>

#include "app/app_window.h"
#include "app/my_tab_ctrl.h"
#include "link/net_util.h"
#include "pages/page_table.h"

namespace ondrel::app {
namespace {

constexpr char kGroup[] = "window";
constexpr char kSerialDevice[] = "window/serialDevice";
constexpr char kGeometry[] = "window/geometry";
constexpr char kTab[] = "window/tab";
constexpr char kRemoteIp[] = "window/remoteIp";
constexpr char kRemotePort[] = "window/remotePort";

// The serial boxes that are remembered by the index chosen in them.
struct ChoiceKey {
  const char* key;
  int id;
};
constexpr ChoiceKey kChoices[] = {
    {"window/speedIndex", MainDialogModel::kIdSpeed},
    {"window/dataBitsIndex", MainDialogModel::kIdDataBits},
    {"window/stopBitsIndex", MainDialogModel::kIdStopBits},
    {"window/parityIndex", MainDialogModel::kIdParity},
};

// A choice made the way the user makes it: into the model, then the dialog hears of it.
void Choose(MainDialogModel& dialog, int id, int index) {
  dialog.MainWindow().InputSelection(id, index);
  dialog.OnMainEvent({id, EventKind::SelectionChanged});
}

void Type(MainDialogModel& dialog, int id, const QString& text) {
  dialog.MainWindow().InputText(id, text.toStdString());
  dialog.OnMainEvent({id, EventKind::TextChanged});
}

}  // namespace

void WindowMemory::Restore(QSettings& store, AppWindow& window) {
  MainDialogModel& dialog = window.Dialog();
  Window& model = dialog.MainWindow();
  for (const ChoiceKey& choice : kChoices) {
    bool ok = false;
    const int index = store.value(choice.key).toInt(&ok);
    const Control* box = model.Find(choice.id);
    if (ok && box != nullptr && index >= 0 && index < static_cast<int>(box->items.size())) {
      Choose(dialog, choice.id, index);
    }
  }
  const QString device = store.value(kSerialDevice).toString();
  if (!device.isEmpty()) {
    const int index = dialog.SerialPortIndex(device.toStdString());
    if (index >= 0) Choose(dialog, MainDialogModel::kIdPort, index);
  }
  const QString ip = store.value(kRemoteIp).toString();
  if (ParseDottedAddress(ip.toStdString()) != 0 || ip == "0.0.0.0") Type(dialog, MainDialogModel::kIdRemoteIp, ip);
  const QString port = store.value(kRemotePort).toString();
  if (ParsePortText(port.toStdString())) Type(dialog, MainDialogModel::kIdRemotePort, port);

  bool ok = false;
  const int tab = store.value(kTab).toInt(&ok);
  if (ok && tab > 0 && tab < static_cast<int>(kPageCount) && window.Tabs() != nullptr) {
    window.Tabs()->Bar()->setCurrentIndex(tab);
  }
  const QByteArray geometry = store.value(kGeometry).toByteArray();
  if (!geometry.isEmpty()) window.restoreGeometry(geometry);
  window.ApplyChanges();
}

void WindowMemory::Save(QSettings& store, AppWindow& window) {
  MainDialogModel& dialog = window.Dialog();
  const MainDialogModel::SerialChoice& serial = dialog.SerialSelection();
  const int values[] = {serial.speedIndex, serial.dataBitsIndex, serial.stopBitsIndex, serial.parityIndex};
  for (size_t i = 0; i < std::size(kChoices); ++i) store.setValue(kChoices[i].key, values[i]);
  const Control* ports = dialog.MainWindow().Find(MainDialogModel::kIdPort);
  if (ports != nullptr && serial.portIndex >= 0 && serial.portIndex < static_cast<int>(ports->items.size())) {
    store.setValue(kSerialDevice, QString::fromStdString(ports->items[static_cast<size_t>(serial.portIndex)]));
  }
  store.setValue(kRemoteIp, QString::fromStdString(DottedAddress(dialog.RemoteIp())));
  store.setValue(kRemotePort, static_cast<int>(dialog.RemotePort()));
  store.setValue(kTab, dialog.CurrentTab());
  store.setValue(kGeometry, window.saveGeometry());
  store.sync();
}

void WindowMemory::Forget(QSettings& store) {
  store.remove(kGroup);
  store.sync();
}

}  // namespace ondrel::app
