// The OSC reader: a datagram as a message or a bundle, every argument read as its tag says.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "osc/osc_codec.h"

namespace {

void ReadArguments(ondrel::OscMessage& message) {
  if (message.tags == nullptr) return;
  for (const char* tag = message.tags; *tag != '\0'; ++tag) {
    switch (*tag) {
      case 'i':
      case 'm':
      case 'r':
      case 'c': (void)ondrel::OscNextInt32(message); break;
      case 'f': (void)ondrel::OscNextFloat(message); break;
      case 'd':
      case 'h':
      case 't': (void)ondrel::OscNextDouble(message); break;
      case 's':
      case 'S':
        if (const char* text = ondrel::OscNextString(message)) (void)std::strlen(text);
        break;
      default: break;
    }
  }
  if (message.cursor > message.start + message.length) ondrel::fuzz::Finding("cursor past the message");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return 0;  // one datagram
  // A copy of exactly the datagram's size, so that any read past it is caught.
  std::vector<char> bytes(data, data + size);
  bool read = false;
  ondrel::OscDatagram packet = ondrel::ParseOsc(ondrel::AsBytes(bytes.data(), bytes.size()));
  if (packet.isBundle) {
    (void)ondrel::OscBundleTimeTag(packet.bundle);
    ondrel::OscMessage message;
    int result = 0;
    for (int i = 0; i < 1024 && ondrel::OscNextMessage(packet.bundle, message, result); ++i) {
      if (result >= 0) ReadArguments(message);
      read = read || result >= 0;
    }
  } else if (packet.message) {
    ReadArguments(*packet.message);
    read = true;
  }
  ondrel::fuzz::SeedReaches(size, read, "a message read");
  return 0;
}
