#include "pages/osc/osc_out_view.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "core/format.h"
#include "core/numbers.h"
#include "dialog/template_builders.h"
#include "osc/osc_codec.h"

namespace ondrel {
namespace {

struct MoveRow {
  const char* label;
  const char* axis;
};

// In id order: row r has "+" at kIdFirstMove + 2r and "-" one above it.
constexpr MoveRow kMoveRows[] = {
    {"Browse", "browse"}, {"Track", "track"},  {"Lift", "lift"},      {"Rotate", "rotate"},  {"Arm", "arm"},
    {"Pan", "pan"},       {"Tilt", "tilt"},    {"Roll", "roll"},      {"X Cam", "XCam"},     {"Y Cam", "YCam"},
    {"Z Cam", "ZCam"},    {"Cart Pan", "pan"}, {"Cart Tilt", "tilt"}, {"Cart Roll", "roll"},
};
static_assert(std::size(kMoveRows) * 2 == OscOutView::kIdLastMove - OscOutView::kIdFirstMove + 1);

struct Preset {
  int id;
  const char* address;
};

// Buttons that send a Boolean command with the Boolean combo as it stands.
constexpr Preset kBooleanPresets[] = {
    {OscOutView::kIdForwardRun, "/mokra/command/fwdrun"},  {OscOutView::kIdBackwardRun, "/mokra/command/backrun"},
    {OscOutView::kIdGoto, "/mokra/command/goto"},          {OscOutView::kIdGotoClosest, "/mokra/command/gotoclosest"},
    {OscOutView::kIdShoot, "/mokra/command/shoot"},        {OscOutView::kIdBrowse, "/mokra/command/browse"},
    {OscOutView::kIdStore, "/mokra/edit/store"},           {OscOutView::kIdAddLine, "/mokra/edit/addline"},
    {OscOutView::kIdDeleteLine, "/mokra/edit/deleteline"}, {OscOutView::kIdStop, "/mokra/command/stop"},
};

const std::vector<std::string> kCartModes = {"Carts Off",  "Carts World", "Locked World", "Carts View", "Locked View",
                                             "Carts Roll", "Locked Roll", "Carts Up",     "Locked Up",  "Locked Flat"};

// Layout: the message fields on the left, the motion-control commands in the middle,
// the fourteen move rows on the right.
constexpr int kFieldX = 100;
constexpr int kLineStep = 34;
constexpr int kFirstLine = 44;
constexpr int kButtonHeight = 28;
constexpr Rect kSendRect{12, kFirstLine + 8 * kLineStep + 8, 110, 30};
constexpr int kCommandsX = 392;
constexpr int kCommandsX2 = 550;
constexpr int kCommandWidth = 150;
constexpr int kMovesX = 730;
constexpr int kMoveTop = 40;
constexpr int kMoveStep = 33;

constexpr int Line(int n) { return kFirstLine + n * kLineStep; }
constexpr Rect LabelAt(int line) { return {12, Line(line) + 4, 84, 20}; }
constexpr Rect CommandAt(int x, int line) { return {x, Line(line), kCommandWidth, kButtonHeight}; }

}  // namespace

const DialogTemplate& OscOutView::Template() const {
  static const DialogTemplate kTemplate = [] {
    std::vector<ControlTemplate> c;
    c.push_back(tpl::Caption("Osc Output", {12, 12, 200, 20}));
    c.push_back(tpl::Caption("Command", LabelAt(0)));
    c.push_back(tpl::Captioned("Command", tpl::Edit(kIdCommand, "/hog/hardware/go", {kFieldX, Line(0), 270, 24})));
    c.push_back(tpl::Caption("Data Type", LabelAt(1)));
    c.push_back(tpl::Captioned(
        "Data Type", tpl::Combo(kIdDataType, {"Boolean", "Integer", "Floating Point", "Double Float", "String"}, 0,
                                {kFieldX, Line(1), 150, 24}, kEditableCombo)));
    c.push_back(tpl::Caption("Boolean", LabelAt(2)));
    c.push_back(tpl::Captioned(
        "Boolean", tpl::Combo(kIdBoolean, {"True", "False"}, 0, {kFieldX, Line(2), 100, 24}, kEditableCombo)));
    c.push_back(tpl::CheckBox(kIdToggle, "Toggle", {kFieldX + 116, Line(2), 90, 24}));
    c.push_back(tpl::Caption("Integer", LabelAt(3)));
    c.push_back(tpl::Captioned("Integer", tpl::Edit(kIdInteger, "10", {kFieldX, Line(3), 150, 24})));
    c.push_back(tpl::Caption("Float", LabelAt(4)));
    c.push_back(tpl::Captioned("Float", tpl::Edit(kIdFloat, "3.1415", {kFieldX, Line(4), 150, 24})));
    c.push_back(tpl::Caption("String", LabelAt(5)));
    c.push_back(tpl::Captioned("String", tpl::Edit(kIdString, "Hello World", {kFieldX, Line(5), 270, 24})));
    c.push_back(tpl::Caption("To Port", LabelAt(6)));
    c.push_back(tpl::Captioned("To Port", tpl::Edit(kIdToPort, "7002", {kFieldX, Line(6), 80, 24})));
    c.push_back(tpl::Caption("Examples", LabelAt(7)));
    c.push_back(tpl::Captioned(
        "Examples",
        tpl::Combo(kIdExamples, {"Hog Lighting Desk", "Mokra Run Control", "Mokra Goto Control", "Mokra Estop"}, 0,
                   {kFieldX, Line(7), 200, 24}, kEditableCombo)));
    c.push_back(tpl::Button(kIdSend, "Send", kSendRect));
    c.push_back(tpl::Value(kIdResult, "", {12, kSendRect.y + kSendRect.height + 10, 350, 20}));

    c.push_back(tpl::Caption("Mokra Osc Commands", {kCommandsX, 12, 300, 20}));
    c.push_back(tpl::Button(kIdForwardRun, "Forward Run", CommandAt(kCommandsX, 0)));
    c.push_back(tpl::Button(kIdBackwardRun, "Backward Run", CommandAt(kCommandsX2, 0)));
    c.push_back(tpl::Button(kIdGoto, "Goto", CommandAt(kCommandsX, 1)));
    c.push_back(tpl::Button(kIdGotoClosest, "Goto Closest", CommandAt(kCommandsX2, 1)));
    c.push_back(tpl::Button(kIdShoot, "Shoot", CommandAt(kCommandsX, 2)));
    c.push_back(tpl::Button(kIdStop, "Stop", CommandAt(kCommandsX2, 2)));
    c.push_back(tpl::Button(kIdBrowse, "Browse", CommandAt(kCommandsX, 3)));
    c.push_back(tpl::CheckBox(kIdAutoBrowse, "Auto Browse", CommandAt(kCommandsX2, 3)));
    c.push_back(tpl::Button(kIdBrowseStart, "Browse Start", CommandAt(kCommandsX, 4)));
    c.push_back(tpl::Button(kIdBrowseEnd, "Browse End", CommandAt(kCommandsX2, 4)));
    c.push_back(tpl::Button(kIdStore, "Store", CommandAt(kCommandsX, 5)));
    c.push_back(tpl::Button(kIdAddLine, "Add Line", CommandAt(kCommandsX2, 5)));
    c.push_back(tpl::Button(kIdDeleteLine, "Delete Line", CommandAt(kCommandsX, 6)));
    c.push_back(tpl::Caption("Cart Control Modes", {kCommandsX, Line(7) + 4, kCommandWidth, 20}));
    c.push_back(tpl::Captioned(
        "Cart Control Modes",
        tpl::Combo(kIdCartModes, kCartModes, 0, {kCommandsX2, Line(7), kCommandWidth, 24}, kEditableCombo)));
    c.push_back(tpl::Caption("HHB Speed", {kCommandsX, Line(8) + 4, kCommandWidth, 20}));
    c.push_back(tpl::Captioned("HHB Speed",
                               tpl::Slider(kIdHhbSpeed, 0, 100, {kCommandsX2, Line(8), kCommandWidth, kButtonHeight})));
    c.push_back(tpl::Edit(kIdSectionNumber, "", {kCommandsX, Line(9), kCommandWidth, 24}));
    c.push_back(tpl::Button(kIdPartSection, "Part Section", CommandAt(kCommandsX2, 9)));
    c.push_back(tpl::Button(kIdRunPartSection, "Run Part Section", CommandAt(kCommandsX, 10)));
    c.push_back(tpl::Button(kIdRunToPosition, "Run Move to Position", CommandAt(kCommandsX2, 10)));

    for (size_t row = 0; row < std::size(kMoveRows); ++row) {
      const int y = kMoveTop + static_cast<int>(row) * kMoveStep;
      const int plusId = kIdFirstMove + 2 * static_cast<int>(row);
      c.push_back(tpl::Caption(kMoveRows[row].label, {kMovesX, y + 4, 100, 20}));
      c.push_back(tpl::Button(plusId, "+", {kMovesX + 110, y, 70, kButtonHeight}));
      c.push_back(tpl::Button(plusId + 1, "-", {kMovesX + 190, y, 70, kButtonHeight}));
    }
    return tpl::Dialog(kPageId, std::move(c));
  }();
  return kTemplate;
}

void OscOutView::OnInitDialog(PageHost& host) {
  Window* win = window();
  if (win == nullptr) return;
  // Each showing starts on a fresh sender socket. (No socket library needs starting
  // here, so the start-up failure of the sockets library cannot happen.)
  if (host.UdpSenderIsOpen()) host.CloseUdpSender();
  if (const Status created = host.CreateUdpSender(); !created.ok()) {
    host.Report().ReportSocketError(created.error(), " UDP Socket Send socket() failed ");
  }
  win->SetSelection(kIdExamples, 0);
  win->SetSelection(kIdBoolean, 0);
  win->SetSelection(kIdDataType, kBoolean);
  win->SetCheck(kIdToggle, false);
  m_autoBrowse = false;
  win->SetText(kIdCommand, "/hog/hardware/go");
  win->SetText(kIdToPort, "7002");
  win->SetText(kIdInteger, "10");
  win->SetText(kIdFloat, "3.1415");
  win->SetText(kIdString, "Hello World");
  win->SetItems(kIdCartModes, kCartModes);
  win->SetSelection(kIdCartModes, 0);

  // "Send Osc" sends like Send; "Another" does nothing. Both sit right of Send.
  Rect rect = kSendRect;
  rect.x += rect.width + 4;
  win->CreateControl(tpl::Button(kIdSend, "Send Osc", rect, kRightAligned));
  rect.x += rect.width + 4;
  win->CreateControl(tpl::Button(kIdAnother, "Another", rect));
}

void OscOutView::OnSend(PageHost& host) {
  Window* win = window();
  if (win == nullptr) return;
  m_params.toggle = win->IsChecked(kIdToggle);
  m_params.dataType = win->Selection(kIdDataType);
  m_params.address = win->Text(kIdCommand);
  m_params.stringArgument = win->Text(kIdString);
  m_params.integerArgument = LeadingInt(win->Text(kIdInteger));
  m_params.doubleArgument = LeadingDouble(win->Text(kIdFloat));
  m_params.floatArgument = ToFloat32(m_params.doubleArgument);
  m_params.port = LeadingInt(win->Text(kIdToPort));
  if (m_params.port == 0) m_params.port = kDefaultPort;
  m_params.booleanValue = win->Selection(kIdBoolean) == 0;
  if (m_params.toggle) win->SetSelection(kIdBoolean, m_params.booleanValue ? 1 : 0);

  SharedNetState& net = host.Net();
  net.udpPeer = Ipv4Endpoint{net.remoteIp, static_cast<uint16_t>(static_cast<unsigned>(m_params.port) & 0xffffu)};

  char* buffer = m_message.data();
  const size_t capacity = m_message.size();
  const char* address = m_params.address.c_str();
  int length = 0;
  switch (m_params.dataType) {
    case kBoolean: length = OscWriteMessage(buffer, capacity, address, m_params.booleanValue ? "T" : "F"); break;
    case kInteger: length = OscWriteMessage(buffer, capacity, address, "i", m_params.integerArgument); break;
    case kFloatingPoint:
      length = OscWriteMessage(buffer, capacity, address, "f", static_cast<double>(m_params.floatArgument));
      break;
    case kDoubleFloat: length = OscWriteMessage(buffer, capacity, address, "d", m_params.doubleArgument); break;
    case kString: length = OscWriteMessage(buffer, capacity, address, "s", m_params.stringArgument.c_str()); break;
    default: std::memset(buffer, 0, capacity); break;
  }

  // A message that cannot be built is not sent; EMSGSIZE names why.
  int error = EMSGSIZE;
  if (length >= 0) {
    const ByteCount sent = host.SendFromUdpSender(net.udpPeer, buffer, static_cast<size_t>(length));
    if (sent.ok() && sent.value() == static_cast<size_t>(length)) {
      win->SetText(kIdResult, "Osc Message Sent");
      return;
    }
    error = sent.error();
  }
  host.Report().ReportSocketError(error, "Osc Failed to send");
  win->SetText(kIdResult, "Osc Message Failed");
}

void OscOutView::SendMove(PageHost& host, const char* axis, double step) {
  Window* win = window();
  if (win == nullptr) return;
  win->SetText(kIdCommand, Format("/mokra/move/%s", axis != nullptr ? axis : ""));
  win->SetText(kIdToPort, "7003");
  win->SetText(kIdFloat, Format("%4.1f", step));
  win->SetText(kIdInteger, "");
  win->SetText(kIdString, "");
  win->SetCheck(kIdToggle, false);
  win->SetSelection(kIdBoolean, 1);
  win->SetSelection(kIdDataType, kFloatingPoint);
  OnSend(host);
}

void OscOutView::SendPreset(PageHost& host, const char* address, int dataType) {
  Window* win = window();
  if (win == nullptr) return;
  win->SetText(kIdCommand, address);
  win->SetText(kIdToPort, "7003");
  win->SetCheck(kIdToggle, false);
  win->SetSelection(kIdDataType, dataType);
  OnSend(host);
}

void OscOutView::OnExample(int index) {
  Window* win = window();
  if (win == nullptr) return;
  struct Example {
    const char* command;
    const char* port;
    const char* integer;
    bool toggle;
  };
  static constexpr Example kExamples[] = {
      {"/hog/hardware/go", "7001", "1", true},
      {"/mokra/command/shoot", "7002", "", false},
      {"/mokra/command/goto", "7002", "", false},
      {"/mokra/command/stop", "7002", "-2", false},
  };
  if (index < 0 || index >= static_cast<int>(std::size(kExamples))) return;
  const Example& example = kExamples[index];
  win->SetText(kIdCommand, example.command);
  win->SetText(kIdToPort, example.port);
  win->SetText(kIdInteger, example.integer);
  win->SetText(kIdFloat, "");
  win->SetText(kIdString, "");
  win->SetCheck(kIdToggle, example.toggle);
  if (index == 3) win->SetSelection(kIdDataType, kInteger);
}

void OscOutView::OnEvent(PageHost& host, const ControlEvent& event) {
  Window* win = window();
  if (win == nullptr) return;
  switch (event.kind) {
    case EventKind::SelectionChanged:
      if (event.id == kIdExamples) {
        OnExample(win->Selection(kIdExamples));
      } else if (event.id == kIdCartModes) {
        const std::string mode = win->Text(kIdCartModes);
        win->SetText(kIdInteger, "");
        win->SetText(kIdFloat, "");
        win->SetText(kIdString, mode);
        SendPreset(host, "/mokra/control/carts", kString);
      }
      return;
    case EventKind::SliderReleased:
      if (event.id == kIdHhbSpeed) {
        win->SetText(kIdInteger, Format("%d", win->Pos(kIdHhbSpeed)));
        win->SetText(kIdFloat, "");
        win->SetText(kIdString, "");
        SendPreset(host, "/mokra/move/hhb", kInteger);
      }
      return;
    case EventKind::Click: break;
    default: return;
  }

  const int id = event.id;
  if (id == kIdSend) {
    OnSend(host);
    return;
  }
  if (id == kIdAutoBrowse) {
    m_autoBrowse = win->IsChecked(kIdAutoBrowse);
    return;
  }
  if (id >= kIdFirstMove && id <= kIdLastMove) {
    const int offset = id - kIdFirstMove;
    SendMove(host, kMoveRows[offset / 2].axis, offset % 2 == 0 ? 1.0 : -1.0);
    return;
  }
  const char* sectionAddress = id == kIdPartSection      ? "/mokra/command/partsection"
                               : id == kIdRunPartSection ? "/mokra/command/runpartsection"
                               : id == kIdRunToPosition  ? "/mokra/command/RunToPosition"
                                                         : nullptr;
  if (sectionAddress != nullptr) {
    win->SetText(kIdInteger, win->Text(kIdSectionNumber));
    win->SetText(kIdFloat, "");
    win->SetText(kIdString, "");
    SendPreset(host, sectionAddress, kInteger);
    return;
  }
  const char* address = id == kIdBrowseStart ? "/mokra/command/browsestart"
                        : id == kIdBrowseEnd ? "/mokra/command/browseend"
                                             : nullptr;
  // Browse Start and End carry the Auto Browse state; the others the Boolean combo's.
  if (address != nullptr) win->SetSelection(kIdBoolean, m_autoBrowse ? 0 : 1);
  for (const Preset& preset : kBooleanPresets) {
    if (preset.id == id) address = preset.address;
  }
  if (address == nullptr) return;
  win->SetText(kIdInteger, "");
  win->SetText(kIdFloat, "");
  win->SetText(kIdString, "");
  SendPreset(host, address, kBoolean);
}

}  // namespace ondrel
