#pragma once
// The "TC" page: Art-Net OpTimeCode datagrams and time-code reader records, the
// source seen last (kept across showings) and the Art-Net frame-rate type.
#include "pages/page.h"
#include "protocols/timecode/timecode_record.h"

namespace ondrel {

class TimecodeView : public Page {
 public:
  static constexpr int kIdTimecode = 1334;
  static constexpr int kIdArtNet = 1335;
  static constexpr int kIdReader = 1336;
  static constexpr int kIdType = 1190;

  static constexpr int kPageId = 150;

  int Id() const override { return kPageId; }
  const DialogTemplate& Template() const override;
  void OnInitDialog(PageHost& host) override;
  void OnData(PageHost& host, char* data, int length) override;

  // 0 for Art-Net, 1 for the reader.
  int Source() const { return m_tcSource; }

 private:
  void OnArtNet(PageHost& host, ByteSpan datagram);
  void ShowReader(const Timecode& time);
  void SetSource(int source);

  int m_tcSource = 0;
  // A reader on a serial line: records that straddle reads are put back together.
  ReaderRecordStream m_serialReader;
};

}  // namespace ondrel
