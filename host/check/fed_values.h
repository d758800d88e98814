// The values the checks feed a module: hostile ones that break careless
// arithmetic and formatting, and sweeps over the ranges a panel shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FedValue {
    double value;
    std::string name;  // "NaN", "2^63", "1e-310 (denormal)"
};

// NaN of both signs, both infinities, both zeros, the largest and smallest
// doubles, denormals, and whole numbers around the 32- and 64-bit limits.
const std::vector<FedValue>& hostileValues();

// Every whole number from -17000 to 17000 (the panel ranges of both
// modules' variables and past them), the halves between a few hundred of
// them, and values drawn at random, reproducibly from `seed`, up to 1e9.
std::vector<double> sweepValues(uint32_t seed);

// A small, reproducible generator for arbitrary 32-bit words.
class ArbitraryWords {
public:
    explicit ArbitraryWords(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    uint32_t state_;
};
