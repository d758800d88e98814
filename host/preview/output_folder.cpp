#include "output_folder.h"

#include <filesystem>

#include "command_error.h"
#include "common/wide_text.h"

void makeOutputFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(pathFromUtf8(folder), error);
    std::error_code ignored;
    if (!std::filesystem::is_directory(pathFromUtf8(folder), ignored))
        failCommand(exitCannotWrite, "cannot make the folder " + folder + ": " +
                                         (error ? error.message() : std::string("a file is in the way")));
}
