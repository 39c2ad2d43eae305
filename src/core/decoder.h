#pragma once
// The one shape of every decoder under src/protocols.
//
// Stream decoders (serial and TCP reads, where a record may straddle reads and one read
// may hold several records) all look alike:
//
//   class XDecoder {
//    public:
//     using Record = XRecord;
//     void Feed(ByteSpan bytes, RecordSink<Record> sink);  // every record the bytes complete, in order
//     const DecoderCounters& Counters() const;
//   };
//
// Feed takes a chunk of any length (empty included); each record it completes goes to
// the sink at once, by const reference, valid only during the call: a caller that needs
// it later copies it. What the sink sees and what the counters say never depend on how
// the stream was cut into chunks; the counters are whole when Feed returns. The sink is
// a plain callable (a lambda), taken by reference for the length of the call and never
// stored, so a decoder can be written in its .cpp file without a template and a page's
// lambda costs one indirect call per record.
//
// Datagram protocols (one datagram is one message, nothing carries over) have no state
// and are free functions of one shape:
//
//   std::optional<XRecord> ParseX(ByteSpan datagram);   // or an XResult with a status
//
// Every decoder counts the same four things in the same struct (see DecoderCounters);
// a page that shows a count reads it from there.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace ondrel {

using ByteSpan = std::span<const std::uint8_t>;

inline ByteSpan AsBytes(const char* data, size_t length) {
  return {reinterpret_cast<const std::uint8_t*>(data), data == nullptr ? 0 : length};
}
inline ByteSpan AsBytes(std::string_view text) { return AsBytes(text.data(), text.size()); }
inline std::string_view AsText(ByteSpan bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// What a stream decoder has seen since it was made.
//   bytesIn         every byte handed to Feed
//   recordsDecoded  records handed to the sink
//   recordsBad      records found broken (a failed check, broken framing); whether a
//                   bad record still reaches the sink, flagged, is the decoder's to say
//   bytesDropped    bytes that were no part of any record (garbage before a sync, the
//                   rest of an overlong record)
struct DecoderCounters {
  uint64_t bytesIn = 0;
  uint64_t recordsDecoded = 0;
  uint64_t recordsBad = 0;
  uint64_t bytesDropped = 0;

  bool operator==(const DecoderCounters&) const = default;
};

// A non-owning reference to a callable taking const Record&: what Feed hands its
// records to. It lives only for the call it is passed to.
template <typename Record>
class RecordSink {
 public:
  template <typename F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, RecordSink> && std::invocable<F&, const Record&>)
      RecordSink(F&& f)  // NOLINT: implicit, so that a lambda is passed as it stands
      : m_object(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        m_call(
            [](void* object, const Record& record) { (*static_cast<std::remove_reference_t<F>*>(object))(record); }) {}

  void operator()(const Record& record) const { m_call(m_object, record); }

 private:
  void* m_object;
  void (*m_call)(void*, const Record&);
};

// What every stream decoder satisfies; each decoder's header checks itself against it.
template <typename D>
concept StreamDecoder = requires(D decoder, const D& seen, ByteSpan bytes, RecordSink<typename D::Record> sink) {
  typename D::Record;
  { decoder.Feed(bytes, sink) } -> std::same_as<void>;
  { seen.Counters() } -> std::same_as<const DecoderCounters&>;
};

}  // namespace ondrel
