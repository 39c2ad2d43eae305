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
  // Hours, minutes, seconds and frames of each time code, from either source.
  std::span<const FieldInfo> Fields() const override;
  // Datagrams and serial reads together: a time code decoded is a record, an Art-Net
  // time code of an old version or a reader datagram without its marker is bad.
  const DecoderCounters* Counters() const override { return &m_counters; }

 private:
  void OnArtNet(PageHost& host, ByteSpan datagram);
  void ShowReader(const Timecode& time);
  void SetSource(int source);
  void Decoded(PageHost& host, const Timecode& time);
  void NotDecoded(size_t size, bool bad);

  int m_tcSource = 0;
  // A reader on a serial line: records that straddle reads are put back together.
  ReaderRecordStream m_serialReader;
  DecoderCounters m_counters;
};

}  // namespace ondrel
