#include "protocols/doggicam/doggicam_encoder.h"

#include <cmath>

#include "protocols/doggicam/doggicam_decoder.h"

namespace ondrel {
namespace {

void Put16(DoggiPayload& p, size_t offset, uint16_t value) {
  p[offset] = static_cast<uint8_t>(value >> 8);
  p[offset + 1] = static_cast<uint8_t>(value);
}
void Put24(DoggiPayload& p, size_t offset, int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  p[offset] = static_cast<uint8_t>(bits >> 16);
  p[offset + 1] = static_cast<uint8_t>(bits >> 8);
  p[offset + 2] = static_cast<uint8_t>(bits);
}
void Put32(DoggiPayload& p, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) p[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

}  // namespace

int32_t DoggiFields::Count(double position) { return static_cast<int32_t>(std::lround(position * 2500.0)); }

DoggiPayload EncodeDoggiPayload(const DoggiFields& fields, uint32_t checksum) {
  DoggiPayload p{};
  p[0] = fields.first;
  Put16(p, 1, fields.focus);
  Put16(p, 3, fields.iris);
  Put16(p, 5, fields.zoom);
  Put24(p, 7, fields.pan);
  Put24(p, 10, fields.tilt);
  Put24(p, 13, fields.roll);
  Put24(p, 16, fields.sled);
  p[19] = fields.byte19;
  Put32(p, 20, checksum);
  return p;
}

DoggiPayload EncodeDoggiPayload(const DoggiFields& fields) {
  DoggiPayload p = EncodeDoggiPayload(fields, 0);
  Put32(p, 20, DoggicamDecoder::Checksum(p.data()));
  return p;
}

std::string StuffDoggiPacket(const uint8_t* payload, size_t size) {
  std::string out;
  out.reserve(2 * size + 2);
  out.push_back(static_cast<char>(DoggicamDecoder::kStart));
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = payload[i];
    if (byte == DoggicamDecoder::kStart || byte == DoggicamDecoder::kEnd || byte == DoggicamDecoder::kEscape) {
      out.push_back(static_cast<char>(DoggicamDecoder::kEscape));
      out.push_back(static_cast<char>(byte ^ DoggicamDecoder::kEscapeXor));
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
  out.push_back(static_cast<char>(DoggicamDecoder::kEnd));
  return out;
}

std::string EncodeDoggiPacket(const DoggiFields& fields) {
  const DoggiPayload p = EncodeDoggiPayload(fields);
  return StuffDoggiPacket(p.data(), p.size());
}

}  // namespace ondrel
