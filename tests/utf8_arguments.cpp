/*
 * Splits the process's wide command line, converts each argument to UTF-8 and points the caller's
 * argc and argv at static storage.
 */
#include "utf8_arguments.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "common/wide_text.h"

void useUtf8Arguments(int* argc, char*** argv) {
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return;  // the C runtime's, then
    for (int i = 0; i < count; ++i) arguments.push_back(utf8FromWide(wide[i]));
    LocalFree(wide);
    // A separate loop, because a growing vector moves its strings and would leave earlier pointers
    // dangling.
    for (std::string& argument : arguments) pointers.push_back(&argument[0]);
    // Keeps argv[argc] null, as C promises.
    pointers.push_back(nullptr);
    *argc = count;
    *argv = pointers.data();
}
