// The end-to-end tests of panelhost run the built tool on the built modules:
//   panelhost_tool_tests PANELHOST.exe Brenlow.gau Quillet.gau NotAGauge.gau
//                        THIS_FOLDER SCRATCH_FOLDER CrashingCallback.gau HangingCallback.gau
//                        CorruptedDescriptor.gau CrashingAtStart.gau SleepingCallback.gau [gtest options]
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "common/wide_text.h"
#include "tool_run.h"
#include "utf8_arguments.h"

int main(int argc, char** argv) {
    useUtf8Arguments(&argc, &argv);
    testing::InitGoogleTest(&argc, argv);
    if (argc < 14) {
        std::fprintf(stderr,
                     "usage: %s PANELHOST.exe Brenlow.gau Quillet.gau NotAGauge.gau THIS_FOLDER SCRATCH\n"
                     "       CrashingCallback.gau HangingCallback.gau CorruptedDescriptor.gau CrashingAtStart.gau\n"
                     "       SleepingCallback.gau SpoilingTextPointer.gau UnreadableRecords.gau [gtest options]\n",
                     argv[0]);
        return 2;
    }
    setToolPaths(
        ToolPaths{argv[1], argv[2], argv[3], argv[4], argv[5], argv[6], argv[7], argv[8], argv[9], argv[10], argv[11],
                  argv[12], argv[13]});
    std::error_code ignored;
    std::filesystem::create_directories(pathFromUtf8(argv[6]), ignored);
    return RUN_ALL_TESTS();
}
