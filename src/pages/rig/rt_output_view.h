#pragma once
// The "RT Output" page: the motion-control software's real-time frames as a value row
// and a velocity row, the frame count, a checksum-failure indicator, and every frame
// forwarded through the "Send UDP" sender while it is open.
#include <cstdint>
#include <string>

#include "pages/page.h"
#include "protocols/rt_output/rt_output_decoder.h"

namespace ondrel {

class RTOutputView : public Page {
 public:
  static constexpr int kIdClear = 1017;
  static constexpr int kIdList = 1018;
  static constexpr int kIdValueRow = 1057;
  static constexpr int kIdVelocityRow = 1058;
  static constexpr int kIdStatus = 1121;
  static constexpr int kIdChecksumFailure = 1122;
  static constexpr int kIdAxes = 1126;
  static constexpr int kIdHeading = 1127;
  static constexpr int kIdAxisHeading = 1128;
  static constexpr int kIdVel1 = 1137;  // "Vel1" to "Vel12": 1137 to 1148, never set
  static constexpr int kIdVel12 = 1148;
  static constexpr int kIdFrameCount = 1189;
  static constexpr int kIdRunstate = 1190;

  // The good-frame count at which a forwarding report is shown, and its period.
  static constexpr int kReportAt = 25;
  static constexpr int kGoodPeriod = 50;

  static constexpr int kPageId = 133;

  int Id() const override { return kPageId; }
  const DialogTemplate& Template() const override;
  void OnInitDialog(PageHost& host) override;
  void OnData(PageHost& host, char* data, int length) override;
  void OnEvent(PageHost& host, const ControlEvent& event) override;

  int Axes() const { return m_decoder.Axes(); }
  const RtOutputDecoder& Decoder() const { return m_decoder; }
  // The axis values of every frame (axes the frame does not have are empty), and its
  // frame count.
  std::span<const FieldInfo> Fields() const override;
  const DecoderCounters* Counters() const override { return &m_decoder.Counters(); }

 protected:
  void OnDisplayTick(PageHost& host) override;

 private:
  void OnFrame(PageHost& host, Window* win, const RtFrame& frame);
  void BuildRows(const RtFrame& frame);

  // All of this outlives the window: the page object lives for the whole run.
  RtOutputDecoder m_decoder;
  bool m_checksumFailure = false;  // the last decoded frame failed its checksum
  int m_goodFrames = 0;            // 1 to 50, then back to 0
  std::string m_valueRow;          // rows of the last decoded frame
  std::string m_velocityRow;
};

}  // namespace ondrel
