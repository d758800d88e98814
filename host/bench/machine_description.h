// The machine a bench ran on, in one line for its table and for README.
#pragma once

#include <string>

std::string describeMachine();
