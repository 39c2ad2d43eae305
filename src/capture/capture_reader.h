#pragma once
// Reads a capture file (layout in capture_format.h) back into records, in file order.
// Either byte order is read. Blocks of other kinds are skipped, and so are packets on
// links of other kinds and IPv4 packets that are not whole UDP datagrams. Damage
// (a cut-off or inconsistent block, an option running past its block, a packet on an
// interface its section does not describe) ends the reading: every record before it
// is kept and error says, in one line, at which byte and what was wrong.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "capture/capture_format.h"

namespace ondrel {

// The records of a capture in a compact form: a replay of a file of millions of small
// records holds about the file's size, not a string and its bookkeeping per record.
// Records come out whole, by value; the replay's pacing reads single fields.
class CaptureRecordList {
 public:
  class Iterator {
   public:
    Iterator(const CaptureRecordList* list, size_t index) : m_list(list), m_index(index) {}
    CaptureRecord operator*() const { return (*m_list)[m_index]; }
    Iterator& operator++() {
      ++m_index;
      return *this;
    }
    bool operator==(const Iterator& other) const { return m_index == other.m_index; }

   private:
    const CaptureRecordList* m_list;
    size_t m_index;
  };

  size_t size() const { return m_records.size(); }
  bool empty() const { return m_records.empty(); }
  CaptureRecord operator[](size_t index) const;
  CaptureRecord front() const { return (*this)[0]; }
  CaptureRecord back() const { return (*this)[size() - 1]; }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

  void push_back(const CaptureRecord& record);
  // Room for the payloads of a file of fileBytes, taken only as it is written.
  void ReservePayload(size_t fileBytes) { m_payload.reserve(fileBytes); }

  uint64_t TimeUs(size_t index) const {
    const Packed& p = m_records[index];
    return static_cast<uint64_t>(p.timeHigh) << 32 | p.timeLow;
  }
  uint32_t Round(size_t index) const { return m_records[index].round; }
  uint32_t InterfaceId(size_t index) const { return m_records[index].interfaceId; }
  CaptureDirection Direction(size_t index) const { return static_cast<CaptureDirection>(m_records[index].direction); }
  std::string_view Bytes(size_t index) const;

 private:
  // 36 bytes a record; the payloads one after another in m_payload.
  struct Packed {
    uint32_t timeLow, timeHigh;
    uint32_t payloadAt;  // where its payload starts; it ends where the next one starts
    uint32_t round;
    int32_t pageId;
    uint32_t interfaceId;
    uint32_t peerAddress;
    uint16_t peerPort, localPort;
    uint8_t link, direction;
  };
  std::deque<Packed> m_records;  // grows without moving what it holds
  std::string m_payload;
};

struct CaptureContents {
  // Of every section in file order (recordings joined with cat are several sections);
  // a record's interfaceId indexes this list.
  std::vector<CaptureInterface> interfaces;
  CaptureRecordList records;
  std::string error;   // empty when the whole file was read
  size_t skipped = 0;  // packets of a kind Ondrel does not replay
};

constexpr uint64_t kMaxCaptureFileBytes = 1ull << 30;

CaptureContents ParseCapture(const uint8_t* data, size_t size);
// Reads the file (at most kMaxCaptureFileBytes) block by block as it parses, so that
// the file is never held whole beside its records.
CaptureContents ReadCaptureFile(const std::string& path);

}  // namespace ondrel
