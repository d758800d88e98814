/*
 * Parses `--vary` ranges and treats an input's number as a mixed-radix number, with one digit for
 * each varied variable. valueCount gives a digit's base and valueAt turns a digit into its value.
 * InputGrid splits input numbers on these, so its callers must first see that count() fits and
 * stay below it.
 */
#include "input_grid.h"

#include <cmath>

#include "common/text_fields.h"
#include "common/text_format.h"

// The error is set first and cleared only on success, when *varied is assigned too.
bool readVariedVariable(const std::string& text, VariedVariable* varied, std::string* error) {
    *error = "--vary wants ID=FROM..TO or ID=FROM..TO/STEP (a variable number, numbers with FROM at most TO, "
             "a STEP above 0), got `" + text + "`";
    const size_t equals = text.find('=');
    const size_t dots = text.find("..");
    if (equals == std::string::npos || dots == std::string::npos || dots < equals) return false;
    const size_t slash = text.find('/', dots);
    const std::string from = text.substr(equals + 1, dots - equals - 1);
    // In `318=-183..15/2` equals is 3, dots 8 and slash 12, which cuts out `-183` and `15`;
    // without a slash the step stays 1.
    const std::string to = text.substr(dots + 2, slash == std::string::npos ? std::string::npos : slash - dots - 2);
    VariedVariable read;
    if (!parseVariableId(text.substr(0, equals), &read.id) || !parseNumber(from, &read.from) ||
        !parseNumber(to, &read.to))
        return false;
    if (slash != std::string::npos && !parseNumber(text.substr(slash + 1), &read.step)) return false;
    if (!std::isfinite(read.from) || !std::isfinite(read.to) || !std::isfinite(read.step) || read.from > read.to ||
        !(read.step > 0))
        return false;
    *varied = read;
    error->clear();
    return true;
}

uint64_t valueCount(const VariedVariable& varied) {
    // A TO that FROM + k * STEP misses by rounding alone still counts.
    const double steps = std::floor((varied.to - varied.from) / varied.step * (1 + 1e-12) + 1e-9);
    // The cap keeps the cast in range, even for an infinite quotient. 0..0.3/0.1 divides to
    // 2.9999999999999996, which the slack lifts to 3, so 4 values.
    return steps >= 1e18 ? uint64_t{1000000000000000000} : static_cast<uint64_t>(steps) + 1;
}

double valueAt(const VariedVariable& varied, size_t index) {
    if (index == 0) return varied.from;
    // The last value of 0..1/0.1 is 1, not 1.0000000000000002.
    return std::fmin(varied.to, varied.from + static_cast<double>(index) * varied.step);
}

double InputGrid::count() const {
    double total = 1;
    for (const VariedVariable& varied : varied_) total *= static_cast<double>(valueCount(varied));
    return total;
}

std::vector<size_t> InputGrid::place(size_t input) const {
    std::vector<size_t> indices(varied_.size());
    // With 3 and 4 values, input 7 gives 7 % 4 = 3 for the last variable, then 7 / 4 = 1 for the
    // first.
    for (size_t i = varied_.size(); i-- > 0;) {
        const size_t values = static_cast<size_t>(valueCount(varied_[i]));
        indices[i] = input % values;
        input /= values;
    }
    return indices;
}

bool InputGrid::neighbours(size_t input) const {
    // With 4 values in the last variable, input 4 restarts it and steps an outer one, so it is no
    // neighbour of 3.
    return input > 0 && !varied_.empty() && input % static_cast<size_t>(valueCount(varied_.back())) != 0;
}

std::string InputGrid::describe(size_t first, size_t last) const {
    if (varied_.empty()) return "the values set";
    const std::vector<size_t> from = place(first);
    const std::vector<size_t> to = place(last);
    std::string words;
    for (size_t i = 0; i < varied_.size(); ++i) {
        words += (i ? ", " : "") + std::to_string(varied_[i].id) + "=" + numberWord(valueAt(varied_[i], from[i]));
        if (to[i] != from[i]) words += ".." + numberWord(valueAt(varied_[i], to[i]));
    }
    return words;
}
