// A small deterministic random source for generated test inputs: the same
// sequence from a seed on every host and with every standard library.
#ifndef TARNWICK_TEST_SUPPORT_RANDOM_H
#define TARNWICK_TEST_SUPPORT_RANDOM_H

#include <cstddef>
#include <cstdint>

namespace tarnwick::test {

// splitmix64.
struct Random {
    uint64_t state;  // the seed, then the generator's state

    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Between lowest and highest, both included.
    long long Between(long long lowest, long long highest) {
        return lowest +
               static_cast<long long>(Next() % static_cast<uint64_t>(highest - lowest + 1));
    }
    bool OneIn(int n) { return Next() % static_cast<uint64_t>(n) == 0; }
    template <typename T, size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Next() % N];
    }
};

}  // namespace tarnwick::test

#endif
