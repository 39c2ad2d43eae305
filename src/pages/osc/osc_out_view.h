#pragma once
// The OSC output page: sends one OSC message per command over the shared UDP sender
// to the remote address. Every command writes its values into the page's fields and
// then sends what the fields say, so the fields always show what went out last.
#include <array>
#include <string>

#include "pages/page.h"

namespace ondrel {

class OscOutView : public Page {
 public:
  // The generic message fields.
  static constexpr int kIdDataType = 1280;
  static constexpr int kIdToggle = 1282;
  static constexpr int kIdInteger = 1283;
  static constexpr int kIdFloat = 1284;
  static constexpr int kIdCommand = 1285;
  static constexpr int kIdToPort = 1286;
  static constexpr int kIdString = 1190;
  static constexpr int kIdSend = 1135;     // also "Send Osc", created at run time
  static constexpr int kIdAnother = 1136;  // created at run time; no action
  static constexpr int kIdResult = 1287;
  static constexpr int kIdExamples = 1288;
  static constexpr int kIdBoolean = 1289;
  // Motion-control commands.
  static constexpr int kIdGoto = 1290;
  static constexpr int kIdForwardRun = 1291;
  static constexpr int kIdBackwardRun = 1292;
  static constexpr int kIdShoot = 1293;
  static constexpr int kIdStore = 1294;
  static constexpr int kIdAddLine = 1295;
  static constexpr int kIdDeleteLine = 1296;
  static constexpr int kIdCartModes = 1297;
  static constexpr int kIdGotoClosest = 1298;
  static constexpr int kIdBrowse = 1299;
  static constexpr int kIdBrowseStart = 1300;
  static constexpr int kIdBrowseEnd = 1301;
  static constexpr int kIdAutoBrowse = 1302;
  static constexpr int kIdPartSection = 1303;
  static constexpr int kIdFirstMove = 1304;  // "+" of the first row; "-" is the next id
  static constexpr int kIdLastMove = 1331;
  static constexpr int kIdRunPartSection = 1332;
  static constexpr int kIdHhbSpeed = 1333;
  static constexpr int kIdSectionNumber = 1334;
  static constexpr int kIdRunToPosition = 1335;
  static constexpr int kIdStop = 1003;

  // Data Type combo entries.
  enum DataType { kBoolean = 0, kInteger = 1, kFloatingPoint = 2, kDoubleFloat = 3, kString = 4 };

  static constexpr uint16_t kDefaultPort = 7003;
  static constexpr size_t kMessageCapacity = 260;

  static constexpr int kPageId = 148;

  int Id() const override { return kPageId; }
  const DialogTemplate& Template() const override;
  void OnInitDialog(PageHost& host) override;
  void OnData(PageHost&, char*, int) override {}
  void OnEvent(PageHost& host, const ControlEvent& event) override;
  bool SupportsStopAll() const override { return true; }
  void StopAll(PageHost& host) override { SendMove(host, "all", 0.0); }

  // Fills the fields for the move address of axis and sends the step as a float.
  void SendMove(PageHost& host, const char* axis, double step);
  // Sends what the fields say to the remote address the user typed, at the To Port.
  void OnSend(PageHost& host);

 private:
  struct SendParameters {
    bool toggle = false;
    int dataType = -1;
    std::string address;
    std::string stringArgument;
    int32_t integerArgument = 0;
    float floatArgument = 0.0f;
    double doubleArgument = 0.0;
    int port = 0;
    bool booleanValue = false;
  };

  void SendPreset(PageHost& host, const char* address, int dataType);
  void OnExample(int index);

  SendParameters m_params;
  std::array<char, kMessageCapacity> m_message{};
  bool m_autoBrowse = false;
};

}  // namespace ondrel
