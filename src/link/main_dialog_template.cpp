// The main dialog's controls and where they sit. The window is fixed-size and fits a
// 1366x768 screen: link settings on top, the page host in the middle, status below.
#include "dialog/template_builders.h"
#include "link/main_dialog.h"

namespace ondrel {

const DialogTemplate& MainDialog::Template() {
  using namespace tpl;
  static const DialogTemplate kTemplate = Dialog(
      102,
      {
          // Serial settings.
          Group("Serial", {8, 4, 452, 94}),
          Caption("Port", {18, 24, 40, 22}),
          Combo(kIdPort, {}, -1, {60, 22, 130, 26}, kEditableCombo),
          Caption("Speed:", {200, 24, 50, 22}),
          Combo(kIdSpeed,
                {"1200", "2400", "4800", "9600", "14400", "19200", "38400", "56000", "57600", "115200", "128000",
                 "256000"},
                6, {252, 22, 100, 26}),
          Button(kIdOpenSerial, "Open Serial", {362, 20, 90, 30}),
          Caption("Data", {18, 60, 40, 22}),
          Combo(kIdDataBits, {"4", "5", "6", "7", "8"}, 4, {60, 58, 56, 26}, kEditableCombo),
          Caption("Stop", {124, 60, 36, 22}),
          Combo(kIdStopBits, {"1", "1.5", "2"}, 0, {160, 58, 60, 26}, kEditableCombo),
          Caption("Parity", {228, 60, 46, 22}),
          Combo(kIdParity, {"No", "Odd", "Even", "Mark", "Space"}, 0, {276, 58, 76, 26}, kEditableCombo),
          Button(kIdRescan, "Rescan", {362, 56, 90, 30}),
          // Network settings.
          Group("Network", {468, 4, 588, 94}),
          Caption("Ip Address", {478, 22, 140, 20}, kCentred),
          IpAddress(kIdRemoteIp, {478, 42, 140, 26}),
          Caption("Port", {626, 22, 70, 20}, kCentred),
          Edit(kIdRemotePort, "", {626, 42, 70, 26}),
          Button(kIdOpenTcp, "Open Tcp", {706, 20, 90, 30}),
          Button(kIdOpenUdp, "Open Udp", {706, 56, 90, 30}),
          Button(kIdSendUdp, "Send UDP", {804, 20, 90, 30}),
          Button(kIdPing, "Ping", {804, 56, 90, 30}),
          Caption("IP1", {904, 24, 26, 22}),
          IpAddress(kIdIp1, {930, 22, 118, 26}, kDisabled),
          Caption("IP2", {904, 60, 26, 22}),
          IpAddress(kIdIp2, {930, 58, 118, 26}, kDisabled),
          // Pages.
          Tab(kIdTab, {8, 104, 1048, 556}),
          // Status and closing.
          Label(kIdStatus, "Status", {8, 666, 948, 24}, kValueLabel),
          Button(kIdCancel, "Cancel", {966, 664, 90, 28}),
      },
      1064, 698, "Ondrel v2.5 - 1 Sept 2025");
  return kTemplate;
}

}  // namespace ondrel
