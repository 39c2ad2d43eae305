#include "protocols/doggicam/doggicam_encoder.h"

#include <cmath>

#include "core/byte_writer.h"
#include "protocols/doggicam/doggicam_decoder.h"

namespace ondrel {

int32_t DoggiFields::Count(double position) { return static_cast<int32_t>(std::lround(position * 2500.0)); }

DoggiPayload EncodeDoggiPayload(const DoggiFields& fields, uint32_t checksum) {
  DoggiPayload p{};
  ByteWriter w(p.data(), p.size());
  w.U8(fields.first);
  for (uint16_t lens : {fields.focus, fields.iris, fields.zoom}) w.U16Be(lens);
  for (int32_t axis : {fields.pan, fields.tilt, fields.roll, fields.sled}) w.U24Be(static_cast<uint32_t>(axis));
  w.U8(fields.byte19);
  w.U32Be(checksum);
  return p;
}

DoggiPayload EncodeDoggiPayload(const DoggiFields& fields) {
  DoggiPayload p = EncodeDoggiPayload(fields, 0);
  StoreU32Be(p.data() + 20, DoggicamDecoder::Checksum(p.data()));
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
