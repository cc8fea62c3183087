// The 32-byte way of the name test on processors other than x86-64: none;
// the 16-byte blocks of the compiler's vector types serve there.
#include "data/contains_shape.h"

namespace tabrin::data {

const WideWay* WideBlocks() { return nullptr; }

}  // namespace tabrin::data
