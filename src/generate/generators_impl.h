#pragma once
// The generators behind MakeGenerator; each reads only the values its table row names.
#include <memory>

#include "generate/generator.h"

namespace ondrel::generate_detail {

std::unique_ptr<Generator> MakeFreed(const GeneratorValues& values);
std::unique_ptr<Generator> MakeRtOutput(const GeneratorValues& values);
std::unique_ptr<Generator> MakeDoggicam(const GeneratorValues& values);
std::unique_ptr<Generator> MakeArtnetTimecode(const GeneratorValues& values);
std::unique_ptr<Generator> MakeReaderTimecode(const GeneratorValues& values);
std::unique_ptr<Generator> MakeOsc(const GeneratorValues& values);
std::unique_ptr<Generator> MakeHhb(const GeneratorValues& values);
std::unique_ptr<Generator> MakeTracker(const GeneratorValues& values);
std::unique_ptr<Generator> MakeTango(const GeneratorValues& values);
std::unique_ptr<Generator> MakeWheels(const GeneratorValues& values);
std::unique_ptr<Generator> MakeSpaceball(const GeneratorValues& values);
std::unique_ptr<Generator> MakeVtrController(const GeneratorValues& values);
std::unique_ptr<ReplyChecker> MakeVtrReplyChecker(const GeneratorValues& values);

}  // namespace ondrel::generate_detail
