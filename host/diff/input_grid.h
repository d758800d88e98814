// The inputs diff runs both builds through: every combination of the varied
// variables' values. They are taken in order, as nested loops with the first
// --vary outermost, so neighbouring inputs differ in the last variable only,
// and a gauge that keeps state from pass to pass carries it from one input
// to the next in both builds alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct VariedVariable {
    uint32_t id = 0;
    double from = 0;
    double to = 0;
    double step = 1;
};

// FROM..TO or FROM..TO/STEP after `ID=`; false with what was expected in *error.
bool readVariedVariable(const std::string& text, VariedVariable* varied, std::string* error);

// How many values FROM, FROM + STEP, ... up to TO (each FROM + k * STEP, never a sum of steps).
uint64_t valueCount(const VariedVariable& varied);
double valueAt(const VariedVariable& varied, size_t index);

class InputGrid {
public:
    explicit InputGrid(std::vector<VariedVariable> varied) : varied_(std::move(varied)) {}
    const std::vector<VariedVariable>& varied() const { return varied_; }
    // The number of combinations, as a double: a count past any limit is named, not wrapped.
    double count() const;
    // The index of each variable's value in input `input` (once count() is known to fit).
    std::vector<size_t> place(size_t input) const;
    // Whether two inputs in a row (input - 1 and input) differ in the last variable only.
    bool neighbours(size_t input) const;
    // The inputs from `first` to `last`, neighbours all, in words:
    // "318=-183", "318=-183..15", "331=16383, 332=12001..12100".
    std::string describe(size_t first, size_t last) const;

private:
    std::vector<VariedVariable> varied_;
};
