// A small mutation fuzzer for the normal build's tests: feeds LLVMFuzzerTestOneInput with the seed files
// and random mutations of them for a bounded number of runs and seconds. It has neither coverage guidance
// nor sanitizers, so it finds only crashes and hangs; a fixed random seed keeps a failing run repeatable
// (--seed=N changes it). The search that finds memory and undefined-behaviour faults is ./dev fuzz.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

void addFile(std::vector<Bytes>& corpus, const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes mutate(const std::vector<Bytes>& corpus, std::mt19937_64& rng) {
    Bytes b = corpus[rng() % corpus.size()];
    const int steps = 1 + int(rng() % 8);
    for (int s = 0; s < steps; ++s) {
        switch (rng() % 6) {
        case 0:
            if (!b.empty()) b[rng() % b.size()] ^= uint8_t(1u << (rng() % 8));
            break;
        case 1:
            b.insert(b.begin() + (b.empty() ? 0 : long(rng() % (b.size() + 1))), uint8_t(rng()));
            break;
        case 2:
            if (!b.empty()) b.erase(b.begin() + long(rng() % b.size()));
            break;
        case 3:
            if (!b.empty()) b[rng() % b.size()] = uint8_t(rng());
            break;
        case 4: {  // splice with another corpus entry
            const Bytes& o = corpus[rng() % corpus.size()];
            if (!o.empty()) {
                size_t from = rng() % o.size(), len = 1 + rng() % (o.size() - from);
                size_t at = b.empty() ? 0 : rng() % (b.size() + 1);
                b.insert(b.begin() + long(at), o.begin() + long(from), o.begin() + long(from + len));
            }
            break;
        }
        default: {  // interesting values
            static const uint8_t vals[] = {0, 1, 0x7f, 0x80, 0xff, '<', '>', '"', '\'', '\\', '\n', ';', '|'};
            if (!b.empty()) b[rng() % b.size()] = vals[rng() % sizeof vals];
        }
        }
    }
    if (b.size() > 1 << 16) b.resize(1 << 16);
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 20000, seconds = 10;
    uint64_t seed = 12345;
    std::vector<Bytes> corpus;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--runs=", 0) == 0) runs = std::stol(a.substr(7));
        else if (a.rfind("--seconds=", 0) == 0) seconds = std::stol(a.substr(10));
        else if (a.rfind("--seed=", 0) == 0) seed = std::stoull(a.substr(7));
        else if (std::filesystem::is_directory(a)) {
            for (auto& e : std::filesystem::directory_iterator(a))
                if (e.is_regular_file()) addFile(corpus, e.path());
        } else if (std::filesystem::is_regular_file(a)) {
            addFile(corpus, a);
        }
    }
    if (corpus.empty()) corpus.push_back(Bytes{});
    for (const Bytes& b : corpus) LLVMFuzzerTestOneInput(b.data(), b.size());
    std::mt19937_64 rng(seed);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long done = 0;
    for (; done < runs && std::chrono::steady_clock::now() < deadline; ++done) {
        Bytes b = mutate(corpus, rng);
        LLVMFuzzerTestOneInput(b.data(), b.size());
    }
    std::printf("fuzz: %ld inputs, %zu seeds, no crash\n", done, corpus.size());
    return 0;
}
