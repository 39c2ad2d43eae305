#pragma once
// The "Space" page: a raw monitor for a Spaceball on the serial link. It shows the
// first bytes queued after each chunk and the chunk's size, takes whole packets out
// of the queue, and sends the controller's initialisation commands on "Init".
#include <string>

#include "pages/page.h"
#include "protocols/spaceball/spaceball_decoder.h"

namespace ondrel {

class SpaceballView : public Page {
 public:
  static constexpr int kIdOk = 1;
  static constexpr int kIdCancel = 2;
  static constexpr int kIdInit = 1135;
  static constexpr int kIdSize = 1237;
  static constexpr int kIdPacket = 1238;

  static constexpr int kPageId = 146;

  int Id() const override { return kPageId; }
  const DialogTemplate& Template() const override;
  void OnData(PageHost& host, char* data, int length) override;
  // OK and Cancel end the page's own dialog (its window hides); the program goes on.
  void OnEvent(PageHost& host, const ControlEvent& event) override;

  // The queued bytes of a chunk as Packet shows them: each a signed number, and
  // nothing for positions the queue does not fill.
  static std::string PacketText(const SpaceballChunk& chunk);

  const SpaceballDecoder& Decoder() const { return m_decoder; }
  // Each packet's length and first eight bytes, signed as the Packet box shows them.
  std::span<const FieldInfo> Fields() const override;
  const DecoderCounters* Counters() const override { return &m_decoder.Counters(); }

 private:
  void SendInit(PageHost& host);

  SpaceballDecoder m_decoder;  // outlives the window: the queue is never reset
};

}  // namespace ondrel
