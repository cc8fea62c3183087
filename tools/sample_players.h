// A deterministic, FIDE-like list of chess players for demos, tests and
// benchmarks. Each record is a pure function of (seed, record index), so any
// record can be produced without the ones before it and a table of any size
// is the same for the same seed.
//
// What a real list has and a lookup program must cope with: names in
// "Surname, Given" form from many federations; a few per cent with accented
// letters as single bytes of code page 437 (e.g. 0x82 e-acute, 0xA0 a-acute,
// 0x94 o-umlaut, 0x81 u-umlaut, 0xA4 and 0xA5 n-tilde lower and upper case);
// some names in lower case or with lower-case particles ("van der", "de la");
// duplicate names; about 1% deleted records; and no order by name.
#ifndef TABRIN_TOOLS_SAMPLE_PLAYERS_H_
#define TABRIN_TOOLS_SAMPLE_PLAYERS_H_

#include <cstdint>
#include <vector>

#include "tools/dbf_writer.h"

namespace tabrin::tools {

// JUG C 32 first, then the other columns of the list; wider than a screen
// row together, so a browse of it pans.
const std::vector<DbfField>& SampleFields();

// Fills `record` (reusing its storage) with player number `index` (0-based)
// of the list made from `seed`; values are in SampleFields() order, as
// unpadded text ("" for an empty numeric or date field).
void MakeSamplePlayer(uint64_t seed, uint64_t index, DbfRecord* record);

}  // namespace tabrin::tools

#endif  // TABRIN_TOOLS_SAMPLE_PLAYERS_H_
