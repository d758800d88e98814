// The rules the whole host asks in one place: what a module must be,
// what this machine exports of its imports, when two displays are the same,
// and how a child program is started. The launcher is checked on this
// program itself, started again as a child that prints what it was given.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

#include "common/launched_program.h"
#include "common/shown_colour.h"
#include "common/text_format.h"
#include "common/wide_text.h"
#include "harness/gauge_session.h"
#include "stand_in/machine_imports.h"
#include "stand_in/pe_image.h"

namespace {

constexpr const char* printArguments = "--print-arguments";
constexpr const char* waitForever = "--wait-forever";
constexpr int printedExitCode = 7;

TEST(ModuleKind, OnlyAnX86DllIsOne) {
    const struct {
        uint16_t machine, characteristics;
        bool x86, dll;
    } cases[] = {
        {pe::machineI386, pe::fileDll | pe::file32BitMachine | pe::fileExecutable, true, true},
        {pe::machineI386, pe::fileDll, true, true},  // the 32-bit mark is check's warning, not this rule
        {pe::machineI386, pe::fileExecutable | pe::file32BitMachine, true, false},
        {0x8664, pe::fileDll | pe::fileExecutable, false, true},  // x64
        {0x01C4, pe::fileExecutable, false, false},                // ARM Thumb-2, a program
        {0, 0, false, false},
    };
    for (const auto& c : cases) {
        PeImage image;
        image.machine = c.machine;
        image.characteristics = c.characteristics;
        const ModuleKind kind = moduleKindOf(image);
        SCOPED_TRACE("machine " + std::to_string(c.machine) + ", characteristics " + std::to_string(c.characteristics));
        EXPECT_EQ(kind.x86, c.x86);
        EXPECT_EQ(kind.dll, c.dll);
        EXPECT_EQ(kind.x86Dll(), c.x86 && c.dll);
    }
}

PeImportedFunction byName(const std::string& name) {
    PeImportedFunction function;
    function.name = name;
    return function;
}

PeImportedFunction byOrdinal(uint16_t ordinal) {
    PeImportedFunction function;
    function.by = ImportedBy::ordinal;
    function.ordinal = ordinal;
    return function;
}

PeImportedFunction unknownImport() {
    PeImportedFunction function;
    function.by = ImportedBy::unknown;
    return function;
}

TEST(ImportedFunction, IsNamedInWordsOnlyAtTheEdge) {
    EXPECT_EQ(byName("GetTickCount").inWords(), "GetTickCount");
    EXPECT_EQ(byOrdinal(65535).inWords(), "#65535");
    EXPECT_EQ(unknownImport().inWords(), "#?");
    // A name that looks like an ordinal stays a name.
    EXPECT_EQ(byName("#12").by, ImportedBy::name);
}

// The ordinal of a function KERNEL32 exports by name, from its own export table.
uint16_t kernel32OrdinalOf(const char* name) {
    const auto* base = reinterpret_cast<const uint8_t*>(GetModuleHandleA("KERNEL32.dll"));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    const auto* names = reinterpret_cast<const uint32_t*>(base + exports->AddressOfNames);
    const auto* indexes = reinterpret_cast<const uint16_t*>(base + exports->AddressOfNameOrdinals);
    for (uint32_t i = 0; i < exports->NumberOfNames; ++i)
        if (std::strcmp(reinterpret_cast<const char*>(base + names[i]), name) == 0)
            return static_cast<uint16_t>(exports->Base + indexes[i]);
    return 0;
}

TEST(MachineImports, LooksUpEachFunctionTheWayItIsImported) {
    const uint16_t ordinal = kernel32OrdinalOf("GetTickCount");
    ASSERT_NE(ordinal, 0);
    PeImportedDll kernel32;
    kernel32.name = "kernel32.DLL";  // the loader's comparison ignores case
    kernel32.functions = {byName("GetTickCount"), byName("NoSuchFunctionAnywhere"), byOrdinal(ordinal),
                          byOrdinal(0), unknownImport()};
    const DllOnMachine machine = lookUpOnMachine(kernel32);
    ASSERT_TRUE(machine.found);
    // Ordinal 0 lies outside the range any export has; an unknown one cannot be asked for.
    EXPECT_EQ(machine.exports, (std::vector<bool>{true, false, true, false, false}));
    EXPECT_EQ(machine.firstAbsent(kernel32), &kernel32.functions[1]);
    EXPECT_EQ(MachineImports().missing(kernel32),
              "it needs NoSuchFunctionAnywhere from kernel32.DLL, which that DLL does not have");

    kernel32.functions = {byName("GetTickCount"), byOrdinal(0)};
    EXPECT_EQ(MachineImports().missing(kernel32), "it needs #0 from kernel32.DLL, which that DLL does not have");

    kernel32.functions = {byOrdinal(ordinal)};
    EXPECT_EQ(MachineImports().missing(kernel32), "");
}

TEST(MachineImports, NamesADllThisMachineLacks) {
    PeImportedDll absent;
    absent.name = "AbsentLibraryNowhere.dll";
    absent.functions = {byName("Help")};
    EXPECT_FALSE(lookUpOnMachine(absent).found);
    EXPECT_EQ(lookUpOnMachine(absent).firstAbsent(absent), nullptr);
    EXPECT_EQ(MachineImports().missing(absent), "it needs AbsentLibraryNowhere.dll, a DLL this machine does not have");

    PeImportedDll unnamed;  // its unreadable name is a damage of its own
    unnamed.functions = {byName("Help")};
    EXPECT_FALSE(lookUpOnMachine(unnamed).found);
    EXPECT_EQ(MachineImports().missing(unnamed), "");
}

TEST(SameDisplay, ComparesTheColourTheWordsName) {
    const ElementShow shown{"12", 0x0000FF00, false};
    const struct {
        const char* what;
        ElementShow other;
        bool same;
    } cases[] = {
        {"the same", {"12", 0x0000FF00, false}, true},
        {"a palette flag in the top byte, named green as well", {"12", 0x0200FF00, false}, true},
        {"another green", {"12", 0x0000FE00, false}, false},
        {"red", {"12", 0x000000FF, false}, false},
        {"other text", {"13", 0x0000FF00, false}, false},
        {"hidden", {"12", 0x0000FF00, true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shown == c.other, c.same);
        EXPECT_EQ(c.other == shown, c.same);
        // What diff reports as a colour change is what the words can show.
        EXPECT_EQ(sameShownColour(shown.colour, c.other.colour), colourName(shown.colour) == colourName(c.other.colour));
    }
}

std::string ownPath() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return utf8FromWide(path);
}

// A pipe whose write end a child inherits.
struct Pipe {
    HANDLE read = nullptr, write = nullptr;
    Pipe() {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        CreatePipe(&read, &write, &inherit, 0);
        SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    }
    std::string readAll() {
        CloseHandle(write);
        write = nullptr;
        std::string text;
        char chunk[4096];
        DWORD got = 0;
        while (ReadFile(read, chunk, sizeof chunk, &got, nullptr) && got) text.append(chunk, got);
        return text;
    }
    ~Pipe() {
        if (write) CloseHandle(write);
        CloseHandle(read);
    }
};

TEST(LaunchedProgram, HandsEveryArgumentOverUnchanged) {
    const std::vector<std::string> arguments = {
        "plain", "two words", "", "a \"quoted\" word", "back\\slash\\", "tail\\\\", "tab\there", "ünïcode", "--flag=1",
    };
    std::vector<std::string> words = {ownPath(), printArguments};
    words.insert(words.end(), arguments.begin(), arguments.end());
    Pipe out;
    LaunchedProgram child;
    ASSERT_TRUE(child.start(words, {nullptr, out.write, out.write})) << "error " << child.startError();
    const std::string printed = out.readAll();
    ASSERT_TRUE(child.wait(-1));
    EXPECT_EQ(child.exitCode(), static_cast<unsigned long>(printedExitCode));
    std::string expected;
    for (const std::string& argument : arguments) expected += argument + "\n";
    EXPECT_EQ(printed, expected);
}

TEST(LaunchedProgram, EndsAChildThatDoesNotEnd) {
    LaunchedProgram child;
    ASSERT_TRUE(child.start({ownPath(), waitForever}, {}));
    EXPECT_FALSE(child.wait(20));
    child.end(5);
    EXPECT_TRUE(child.wait(0));
    EXPECT_EQ(child.exitCode(), 5u);
}

TEST(LaunchedProgram, SaysWhyAProgramWouldNotStart) {
    LaunchedProgram child;
    EXPECT_FALSE(child.start({ownPath() + ".absent.exe"}, {}));
    EXPECT_EQ(child.startError(), static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(child.wait(0));  // nothing to wait for
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], waitForever) == 0) Sleep(INFINITE);
    if (argc >= 2 && std::strcmp(argv[1], printArguments) == 0) {
        // The wide command line, split as the C runtime splits it, so nothing is lost to a code page.
        int count = 0;
        LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
        _setmode(_fileno(stdout), _O_BINARY);
        for (int i = 2; i < count; ++i) std::printf("%s\n", utf8FromWide(words[i]).c_str());
        std::fflush(stdout);
        return printedExitCode;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
