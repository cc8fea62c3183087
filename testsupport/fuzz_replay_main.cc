// A main for the fuzz targets where libFuzzer is not at hand (the mingw-w64
// build): feeds the target each file named on the command line, or, with
// none, a fixed series of pseudo-random inputs of every length up to 512
// bytes, so that the target is built and run on that platform too. A fault
// ends the program as it would under libFuzzer (abort, or the crash itself).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) {
      std::ifstream in(argv[i], std::ios::binary);
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("%d inputs replayed\n", argc - 1);
    return 0;
  }
  uint64_t state = 0x9E3779B97F4A7C15ULL;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  constexpr int kInputs = 5000;
  std::vector<uint8_t> input;
  for (int n = 0; n < kInputs; ++n) {
    input.resize(next() % 513);
    for (uint8_t& b : input) b = static_cast<uint8_t>(next());
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("%d generated inputs\n", kInputs);
  return 0;
}
