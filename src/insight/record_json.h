#pragma once
// One record as the JSON object another tool reads, in the form PlotJuggler's UDP server
// takes (its JSON parser, with "timestamp" as the time field):
//   {"timestamp":12.345678,"Free D":{"X":1,"Y":0,...,"Camera Id":7}}
// timestamp is seconds on the record clock; the fields are grouped under the page's
// label, so that curves from two pages or two programs keep apart. Numbers as in CSV
// (insight/number_text.h); a value that is not finite is null.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/field_table.h"

namespace ondrel {

// Replaces out with the object (out's capacity is kept: no allocation once warm).
void WriteRecordJson(std::string& out, std::string_view page, std::span<const FieldInfo> fields, uint64_t us,
                     std::span<const double> values);

}  // namespace ondrel
