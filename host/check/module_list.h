// The modules one `panelhost check` judges, from the paths it was given: a
// file is a module; a folder gives every .gau file in it, in name order.
#pragma once

#include <string>
#include <vector>

// The modules, each named by its path as given (a folder's by the folder as
// given and the file's name). False, with the reason in *error, for a path
// that names no module: an empty one, one that cannot be opened, a folder
// with no .gau in it; so a mistyped path is never taken for a check of nothing.
bool listModules(const std::vector<std::string>& paths, std::vector<std::string>* modules, std::string* error);
