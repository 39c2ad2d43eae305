// The main dialog's controls and where they sit. The window opens at this size and fits a
// 1366x768 screen with a title bar and a panel: link settings on top, the page host
// in the middle, status below (the window adds its About button left of Cancel).
#include "dialog/template_builders.h"
#include "ondrel_version.h"
#include "shell/main_dialog.h"

namespace ondrel {

const DialogTemplate& MainDialogModel::Template() {
  using namespace tpl;
  static const DialogTemplate kTemplate =
      Dialog(102,
             {
                 // Serial settings.
                 Group("Serial", {8, 2, 452, 88}),
                 Caption("Port", {18, 22, 40, 22}),
                 Combo(kIdPort, {}, -1, {60, 20, 130, 26}, kEditableCombo),
                 Caption("Speed:", {200, 22, 50, 22}),
                 Combo(kIdSpeed,
                       {"1200", "2400", "4800", "9600", "14400", "19200", "38400", "56000", "57600", "115200", "128000",
                        "256000"},
                       6, {252, 20, 100, 26}),
                 Button(kIdOpenSerial, "Open Serial", {362, 18, 90, 30}),
                 Caption("Data", {18, 56, 40, 22}),
                 Combo(kIdDataBits, {"4", "5", "6", "7", "8"}, 4, {60, 54, 56, 26}, kEditableCombo),
                 Caption("Stop", {124, 56, 36, 22}),
                 Combo(kIdStopBits, {"1", "1.5", "2"}, 0, {160, 54, 60, 26}, kEditableCombo),
                 Caption("Parity", {228, 56, 46, 22}),
                 Combo(kIdParity, {"No", "Odd", "Even", "Mark", "Space"}, 0, {276, 54, 76, 26}, kEditableCombo),
                 Button(kIdRescan, "Rescan", {362, 52, 90, 30}),
                 // Network settings.
                 Group("Network", {468, 2, 588, 88}),
                 Caption("Ip Address", {478, 20, 140, 20}, kCentred),
                 IpAddress(kIdRemoteIp, {478, 40, 140, 26}),
                 Caption("Port", {626, 20, 70, 20}, kCentred),
                 Edit(kIdRemotePort, "", {626, 40, 70, 26}),
                 Button(kIdOpenTcp, "Open Tcp", {706, 18, 90, 30}),
                 Button(kIdOpenUdp, "Open Udp", {706, 52, 90, 30}),
                 Button(kIdSendUdp, "Send UDP", {804, 18, 90, 30}),
                 Button(kIdPing, "Ping", {804, 52, 90, 30}),
                 Caption("IP1", {904, 22, 26, 22}),
                 IpAddress(kIdIp1, {930, 20, 118, 26}, kDisabled),
                 Caption("IP2", {904, 56, 26, 22}),
                 IpAddress(kIdIp2, {930, 54, 118, 26}, kDisabled),
                 // Pages.
                 Tab(kIdTab, {8, 94, 1048, 556}),
                 // Status and closing.
                 Label(kIdStatus, "Status", {8, 656, 822, 26}, kValueLabel),
                 Button(kIdCancel, "Cancel", {966, 655, 90, 28}),
             },
             1064, 690, "Ondrel v" ONDREL_VERSION_SHORT " - 1 Sept 2025");
  return kTemplate;
}

}  // namespace ondrel
