// Stands in for libFuzzer, so that any compiler can run a target on the files named.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    for (const char* path : std::span(argv + 1, argv + argc)) {
        std::cerr << path << '\n';
        std::ifstream file(path, std::ios::binary);
        if (!file) return 1;
        const std::vector<uint8_t> input(std::istreambuf_iterator<char>(file), {});
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
}
