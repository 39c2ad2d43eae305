#include "app/app_settings.h"

namespace ondrel::app {
namespace {

// The DC link as "IPV4:PORT", the form --atem-dc takes; no key means not set.
constexpr char kAtemDcKey[] = "atem/dcLink";
// Whether a serial device that went away is reopened when it is back; no key means on.
constexpr char kSerialReconnectKey[] = "serial/reconnect";
// The VTR emulator's frame rate as --vtr-rate takes it; no key or an unknown text means 25.
constexpr char kVtrRateKey[] = "vtr/frameRate";
constexpr char kListStampsKey[] = "lists/timeStamps";

}  // namespace

Settings LoadSettings(QSettings& store) {
  Settings settings;
  const QString text = store.value(kAtemDcKey).toString();
  if (const auto address = ParseAtemDcAddress(text.toStdString())) {
    settings.atemDcIp = address->ip;
    settings.atemDcPort = address->port;
  }
  settings.serialReconnect = store.value(kSerialReconnectKey, true).toBool();
  if (const auto rate = ParseVtrFrameRate(store.value(kVtrRateKey).toString().toStdString())) settings.vtrRate = *rate;
  return settings;
}

void StoreSettings(QSettings& store, const Settings& settings) {
  if (settings.HasAtemDcAddress()) {
    store.setValue(kAtemDcKey, QString::fromStdString(AtemDcAddressText(settings)));
  } else {
    store.remove(kAtemDcKey);
  }
  store.setValue(kSerialReconnectKey, settings.serialReconnect);
  store.setValue(kVtrRateKey, QString(VtrFrameRateText(settings.vtrRate)));
  store.sync();
}

bool LoadListStamps(QSettings& store) { return store.value(kListStampsKey, false).toBool(); }

void StoreListStamps(QSettings& store, bool on) {
  store.setValue(kListStampsKey, on);
  store.sync();
}

}  // namespace ondrel::app
