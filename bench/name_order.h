// The order in which a table's name index holds its names: UPPER(name) in
// byte order, equal keys in record order. Computed here with a sort of the
// keys in memory (never from the index itself), for the floors and for the
// far-match table that the driver sets beside the program's own walks.
#ifndef TABRIN_BENCH_NAME_ORDER_H_
#define TABRIN_BENCH_NAME_ORDER_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "bench/floor_scan.h"

namespace tabrin::bench {

// The record numbers of `names` in name order.
std::vector<uint32_t> NameOrder(const Names& names);

// The place (from 0) in `order` of the first name that contains `text`
// (upper case), or order.size() when none does.
size_t FirstMatch(const Names& names, const std::vector<uint32_t>& order, std::string_view text);

// Changes the names that contain `text` among the first `depth` of the name
// order, a letter of the text in each, until the first name in the new
// order that contains `text` lies at `depth` or further down (or none
// does): the table of a common text whose first match lies far down the
// name order. `packed` holds the names of records 1, 2, ... one after the
// other, kNameWidth bytes each. Returns the records changed, in order.
std::vector<uint32_t> PushFirstMatchDown(std::vector<unsigned char>& packed, std::string_view text,
                                         size_t depth);

}  // namespace tabrin::bench

#endif  // TABRIN_BENCH_NAME_ORDER_H_
