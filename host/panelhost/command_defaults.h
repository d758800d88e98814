// The defaults the command table shows, taken from each command's options
// struct (command_defaults.cpp). Apart and plain, so the table builds without
// the commands themselves: the sandbox reads command lines through it natively,
// where every default reads 0.
#pragma once

#include <cstddef>
#include <cstdint>

struct CommandDefaults {
    struct {
        int passes = 0, scale = 0, routineTimeoutSeconds = 0;
    } preview;
    struct {
        int routineTimeoutSeconds = 0, deadlineSeconds = 0;
    } run;
    struct {
        int passesPerSecond = 0, scale = 0;
    } live;
    struct {
        int passes = 0, routineTimeoutSeconds = 0;
    } diff;
    struct {
        uint32_t seed = 0;
        int repeat = 0, callTimeoutSeconds = 0, timeoutSeconds = 0, budgetMicroseconds = 0;
    } check;
    struct {
        int samples = 0, batch = 0;
        uint16_t hostX87ControlWord = 0;
    } bench;
    size_t mostDiffInputs = 0;
};

CommandDefaults commandDefaults();
