// OSC parse and write, our codec side by side with oscpack and liblo on the messages
// the OSC pages handle most. Items are messages (a bundle of three counts three), so
// items_per_second compares per message. Our codec's heap allocations per message are
// counted through the global operator new and reported as allocs_per_msg.
#include <benchmark/benchmark.h>
#include <lo/lo.h>
#include <oscpack/osc/OscOutboundPacketStream.h>
#include <oscpack/osc/OscReceivedElements.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "core/byte_writer.h"
#include "osc/osc_codec.h"

namespace {

std::atomic<long> g_allocations{0};

// Out of line, so that the compiler does not pair the standard operator new with free.
[[gnu::noinline]] void* Allocate(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void Release(void* p) noexcept { std::free(p); }

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

long ondrel::bench::Allocations() { return g_allocations.load(); }

namespace {

using ondrel::OscMessage;

constexpr size_t kCapacity = 260;  // the output page's buffer

enum Case { kBool, kFloat, kString, kTriad, kBundle };

const char* CaseName(int c) {
  static const char* const kNames[] = {"go_T", "pan_f", "carts_s", "triad_fff", "bundle_of_3"};
  return kNames[c];
}

int MessagesIn(int c) { return c == kBundle ? 3 : 1; }

// The wire bytes of each case, built once by our writer (checked against liblo in the tests).
std::string Wire(int c) {
  std::array<char, 1024> buffer{};
  int n = 0;
  switch (c) {
    case kBool: n = ondrel::OscWriteMessage(buffer.data(), kCapacity, "/hog/hardware/go", "T"); break;
    case kFloat: n = ondrel::OscWriteMessage(buffer.data(), kCapacity, "/mokra/move/pan", "f", 1.0); break;
    case kString:
      n = ondrel::OscWriteMessage(buffer.data(), kCapacity, "/mokra/control/carts", "s", "Locked View");
      break;
    case kTriad:
      n = ondrel::OscWriteMessage(buffer.data(), kCapacity, "/tracker/position", "fff", 1.0, 2.0, 3.0);
      break;
    default: {
      std::string bundle("#bundle\0\0\0\0\0\0\0\0\x01", 16);
      for (int k = kBool; k <= kString; ++k) {
        const std::string element = Wire(k);
        ondrel::ByteAppender append(bundle);
        append.U32Be(static_cast<uint32_t>(element.size()));
        append.Bytes(element.data(), element.size());
      }
      return bundle;
    }
  }
  return std::string(buffer.data(), static_cast<size_t>(n));
}

// Reads every argument our way; returns something that depends on all of them.
double ReadOurs(OscMessage& message) {
  double sum = static_cast<unsigned char>(*ondrel::OscAddress(message));
  for (const char* tag = message.tags; *tag != '\0'; ++tag) {
    switch (*tag) {
      case 'i': sum += ondrel::OscNextInt32(message).value_or(0); break;
      case 'f': sum += static_cast<double>(ondrel::OscNextFloat(message).value_or(0)); break;
      case 'd': sum += ondrel::OscNextDouble(message).value_or(0); break;
      case 's': {
        const char* text = ondrel::OscNextString(message);
        sum += text != nullptr ? static_cast<unsigned char>(*text) : 0;
        break;
      }
      case 'T': sum += 1; break;
      default: break;
    }
  }
  return sum;
}

void FinishParse(benchmark::State& state, int c, long allocations) {
  const auto messages = static_cast<int64_t>(state.iterations()) * MessagesIn(c);
  state.SetItemsProcessed(messages);
  if (allocations >= 0) {
    state.counters["allocs_per_msg"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(messages > 0 ? messages : 1));
  }
  state.SetLabel(CaseName(c));
}

void BM_Parse_Ours(benchmark::State& state) {
  const int c = static_cast<int>(state.range(0));
  std::string wire = Wire(c);
  const long before = g_allocations.load();
  for (auto _ : state) {
    double sum = 0;
    char* data = wire.data();
    const int length = static_cast<int>(wire.size());
    OscMessage message;
    if (ondrel::OscIsBundle(data, length)) {
      ondrel::OscBundle bundle;
      ondrel::OscParseBundle(bundle, data, length);
      sum += static_cast<double>(ondrel::OscBundleTimeTag(bundle));
      int result = 0;
      while (ondrel::OscNextMessage(bundle, message, result)) {
        if (result == 0) sum += ReadOurs(message);
      }
    } else if (ondrel::OscParseMessage(message, data, length) == 0) {
      sum += ReadOurs(message);
    }
    benchmark::DoNotOptimize(sum);
  }
  FinishParse(state, c, g_allocations.load() - before);
}

double ReadOscpack(const osc::ReceivedMessage& message) {
  double sum = static_cast<unsigned char>(*message.AddressPattern());
  for (auto arg = message.ArgumentsBegin(); arg != message.ArgumentsEnd(); ++arg) {
    switch (arg->TypeTag()) {
      case 'i': sum += arg->AsInt32(); break;
      case 'f': sum += static_cast<double>(arg->AsFloat()); break;
      case 'd': sum += arg->AsDouble(); break;
      case 's': sum += static_cast<unsigned char>(*arg->AsString()); break;
      case 'T': sum += 1; break;
      default: break;
    }
  }
  return sum;
}

void BM_Parse_Oscpack(benchmark::State& state) {
  const int c = static_cast<int>(state.range(0));
  const std::string wire = Wire(c);
  for (auto _ : state) {
    double sum = 0;
    const osc::ReceivedPacket packet(wire.data(), static_cast<osc::osc_bundle_element_size_t>(wire.size()));
    if (packet.IsBundle()) {
      const osc::ReceivedBundle bundle(packet);
      sum += static_cast<double>(bundle.TimeTag());
      for (auto element = bundle.ElementsBegin(); element != bundle.ElementsEnd(); ++element) {
        if (element->IsMessage()) sum += ReadOscpack(osc::ReceivedMessage(*element));
      }
    } else {
      sum += ReadOscpack(osc::ReceivedMessage(packet));
    }
    benchmark::DoNotOptimize(sum);
  }
  FinishParse(state, c, -1);
}

double ReadLiblo(char* data, size_t size) {
  int result = 0;
  lo_message message = lo_message_deserialise(data, size, &result);
  if (message == nullptr) return 0;
  double sum = static_cast<unsigned char>(*data);
  const char* types = lo_message_get_types(message);
  lo_arg** argv = lo_message_get_argv(message);
  for (int k = 0; types[k] != '\0'; ++k) {
    switch (types[k]) {
      case 'i': sum += argv[k]->i; break;
      case 'f': sum += static_cast<double>(argv[k]->f); break;
      case 'd': sum += argv[k]->d; break;
      case 's': sum += static_cast<unsigned char>(argv[k]->s); break;
      case 'T': sum += 1; break;
      default: break;
    }
  }
  lo_message_free(message);
  return sum;
}

uint32_t Big32(const char* p) {
  return (uint32_t{static_cast<unsigned char>(p[0])} << 24) | (uint32_t{static_cast<unsigned char>(p[1])} << 16) |
         (uint32_t{static_cast<unsigned char>(p[2])} << 8) | uint32_t{static_cast<unsigned char>(p[3])};
}

void BM_Parse_Liblo(benchmark::State& state) {
  const int c = static_cast<int>(state.range(0));
  std::string wire = Wire(c);
  for (auto _ : state) {
    double sum = 0;
    char* data = wire.data();
    if (c == kBundle) {
      // liblo has no public bundle reader: its server walks the elements like this.
      for (size_t at = 16; at + 4 <= wire.size();) {
        const uint32_t size = Big32(data + at);
        sum += ReadLiblo(data + at + 4, size);
        at += 4 + size;
      }
    } else {
      sum += ReadLiblo(data, wire.size());
    }
    benchmark::DoNotOptimize(sum);
  }
  FinishParse(state, c, -1);
}

// Our writer clears its whole buffer, as the format's writer must; a bundle is framed
// by hand (the codec writes messages only).
int WriteOurs(char* buffer, int c) {
  switch (c) {
    case kBool: return ondrel::OscWriteMessage(buffer, kCapacity, "/hog/hardware/go", "T");
    case kFloat: return ondrel::OscWriteMessage(buffer, kCapacity, "/mokra/move/pan", "f", 1.0);
    case kString: return ondrel::OscWriteMessage(buffer, kCapacity, "/mokra/control/carts", "s", "Locked View");
    case kTriad: return ondrel::OscWriteMessage(buffer, kCapacity, "/tracker/position", "fff", 1.0, 2.0, 3.0);
    default: {
      std::memcpy(buffer, "#bundle\0\0\0\0\0\0\0\0\x01", 16);
      size_t at = 16;
      for (int k = kBool; k <= kString; ++k) {
        const int n = WriteOurs(buffer + at + 4, k);
        if (n < 0) return n;
        const auto size = static_cast<uint32_t>(n);
        ondrel::StoreU32Be(reinterpret_cast<uint8_t*>(buffer + at), size);
        at += 4 + size;
      }
      return static_cast<int>(at);
    }
  }
}

void FinishWrite(benchmark::State& state, int c, long allocations) { FinishParse(state, c, allocations); }

void BM_Write_Ours(benchmark::State& state) {
  const int c = static_cast<int>(state.range(0));
  // Three 260-byte buffers for a bundle: each message is written as the page writes one.
  std::vector<char> buffer(16 + 3 * (4 + kCapacity));
  const long before = g_allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(buffer.data());
    const int n = WriteOurs(buffer.data(), c);
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  FinishWrite(state, c, g_allocations.load() - before);
}

void WriteOscpackMessage(osc::OutboundPacketStream& stream, int c) {
  switch (c) {
    case kBool: stream << osc::BeginMessage("/hog/hardware/go") << true << osc::EndMessage; break;
    case kFloat: stream << osc::BeginMessage("/mokra/move/pan") << 1.0f << osc::EndMessage; break;
    case kString: stream << osc::BeginMessage("/mokra/control/carts") << "Locked View" << osc::EndMessage; break;
    case kTriad: stream << osc::BeginMessage("/tracker/position") << 1.0f << 2.0f << 3.0f << osc::EndMessage; break;
    default:
      stream << osc::BeginBundle(1);
      for (int k = kBool; k <= kString; ++k) WriteOscpackMessage(stream, k);
      stream << osc::EndBundle;
      break;
  }
}

void BM_Write_Oscpack(benchmark::State& state) {
  const int c = static_cast<int>(state.range(0));
  std::vector<char> buffer(16 + 3 * (4 + kCapacity));
  for (auto _ : state) {
    osc::OutboundPacketStream stream(buffer.data(), buffer.size());
    WriteOscpackMessage(stream, c);
    benchmark::DoNotOptimize(stream.Size());
    benchmark::ClobberMemory();
  }
  FinishWrite(state, c, -1);
}

lo_message BuildLiblo(int c) {
  lo_message message = lo_message_new();
  switch (c) {
    case kBool: lo_message_add_true(message); break;
    case kFloat: lo_message_add_float(message, 1.0f); break;
    case kString: lo_message_add_string(message, "Locked View"); break;
    default:
      lo_message_add_float(message, 1.0f);
      lo_message_add_float(message, 2.0f);
      lo_message_add_float(message, 3.0f);
      break;
  }
  return message;
}

const char* PathOf(int c) {
  static const char* const kPaths[] = {"/hog/hardware/go", "/mokra/move/pan", "/mokra/control/carts",
                                       "/tracker/position"};
  return kPaths[c];
}

void BM_Write_Liblo(benchmark::State& state) {
  const int c = static_cast<int>(state.range(0));
  std::vector<char> buffer(16 + 3 * (4 + kCapacity));
  for (auto _ : state) {
    size_t size = buffer.size();
    if (c == kBundle) {
      lo_bundle bundle = lo_bundle_new(lo_timetag{0, 1});
      for (int k = kBool; k <= kString; ++k) lo_bundle_add_message(bundle, PathOf(k), BuildLiblo(k));
      lo_bundle_serialise(bundle, buffer.data(), &size);
      lo_bundle_free_recursive(bundle);
    } else {
      lo_message message = BuildLiblo(c);
      lo_message_serialise(message, PathOf(c), buffer.data(), &size);
      lo_message_free(message);
    }
    benchmark::DoNotOptimize(size);
    benchmark::ClobberMemory();
  }
  FinishWrite(state, c, -1);
}

void Cases(benchmark::internal::Benchmark* b) {
  for (int c = kBool; c <= kBundle; ++c) b->Arg(c);
}

BENCHMARK(BM_Parse_Ours)->Apply(Cases);
BENCHMARK(BM_Parse_Oscpack)->Apply(Cases);
BENCHMARK(BM_Parse_Liblo)->Apply(Cases);
BENCHMARK(BM_Write_Ours)->Apply(Cases);
BENCHMARK(BM_Write_Oscpack)->Apply(Cases);
BENCHMARK(BM_Write_Liblo)->Apply(Cases);

}  // namespace
