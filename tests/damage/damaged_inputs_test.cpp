// Damaged inputs, one changed field or byte each, as a hostile user tried
// them: panelhost never crashes or faults in its own code, exits with the code
// of the cause (3 a malformed panel or scenario, 4 a module that cannot serve)
// and names the damage in words. Each row is run as a user runs it.
//
//   damaged_inputs_tests PANELHOST.exe Quillet.gau SCRATCH [gtest options]
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/wide_text.h"
#include "module_damage.h"
#include "panelhost/tool_run.h"
#include "stand_in/record_layout.h"
#include "utf8_arguments.h"

namespace {

namespace layout = recordLayout;

// The same damage ends in different codes: preview and run refuse a bad module with badModule,
// while check reports it as a failed check and exits with checkFailed.
constexpr int ok = 0, checkFailed = 1, badInputFile = 3, badModule = 4;

// The path of the undamaged module. main sets it before the tests run, and the tests only read it
// to make their copies.
std::string quillet;

// Quillet.gau with one damage, written as NAME.gau in `folder`.
std::string damagedQuillet(const std::string& folder, const std::string& name,
                           const std::function<void(ModuleBytes&)>& damage) {
    // Each call starts from the undamaged file, so damages never add up from one copy to the next.
    ModuleBytes module(quillet);
    EXPECT_TRUE(module.ok()) << module.why();
    // EXPECT_TRUE records the failure but does not return, and the damage functions look up
    // records that a module which did not load cannot give. The caller still gets a path, though
    // nothing was written there.
    if (!module.ok()) return folder + "/" + name + ".gau";
    damage(module);
    return module.write(folder + "/" + name + ".gau");
}

// One run of panelhost and what must come of it. expectRows checks the exit code, the words and
// the absence of crash messages, so a row needs no code of its own.
struct Row {
    std::string what;
    std::vector<std::string> arguments;
    int exitCode;
    std::string words;      // what it must say
    // When empty, the words may stand anywhere in the error or standard output. When set, they
    // must stand on that check's own line, so the same words under another check do not count.
    std::string failedCheck = "";  // for check: the check whose FAIL line must say it
};

// The line of a check in check's output, "" when there is none.
std::string checkLine(const std::string& output, const std::string& check) {
    // Takes the output line by line, including a last line without a line break, and returns the
    // first that names the check.
    for (size_t at = 0; at < output.size();) {
        const size_t end = output.find('\n', at);
        const std::string line = output.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // The blanks on both sides keep a check from matching a longer name that merely contains
        // it.
        if (line.find(" " + check + " ") != std::string::npos) return line;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return "";
}

// Runs the rows in order and goes on after a failed one, so a single test run shows every row that
// is off. SCOPED_TRACE adds the row's description to each failure.
void expectRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const ToolRun run = runPanelhost(row.arguments);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.out << run.err;
        const std::string said = row.failedCheck.empty() ? run.err + run.out : checkLine(run.out, row.failedCheck);
        // If the check has no line at all, the text searched is empty and could not explain the
        // failure, so the message then shows the whole output.
        EXPECT_NE(said.find(row.words), std::string::npos) << "should say \"" << row.words << "\", it says:\n"
                                                           << (row.failedCheck.empty() ? said : run.out);
        if (!row.failedCheck.empty()) {
            // The line must begin with the FAIL mark, since a check that passed, or was only
            // listed, could hold the same words. An empty line fails here too.
            EXPECT_EQ(said.compare(0, 6, "  FAIL"), 0) << said;
        }
        // The right exit code and words are not enough: these phrases in either stream would mean
        // that the process broke down on its way there.
        for (const char* crash : {"terminate called", "starting debugger", "own code", "crashed", "ended with code"})
            EXPECT_EQ((run.err + run.out).find(crash), std::string::npos) << run.err + run.out;
    }
}

// 4064 as "4,064", as the messages write counts.
std::string withThousands(uint32_t value) {
    std::string digits = std::to_string(value);
    // Inserts commas from the right, so places further left stay valid: 1000000 has 7 digits, gets
    // one at 4 and then at 1, and becomes 1,000,000. The index is signed because 2 digits give -1,
    // which an unsigned type would wrap; a 3-digit number starts at 0 and gets no comma.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

// Takes the length from the array type, less the closing NUL. Building the string from a plain
// pointer would stop at the first NUL inside the text, which is the very byte these tests need.
template <size_t length>
std::string withNul(const char (&text)[length]) {
    return std::string(text, length - 1);
}

// Splits at either kind of slash. Without one, find_last_of gives npos, and npos + 1 wraps to 0,
// so the whole path is the name.
std::string nameOf(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

// The first argument may also be a panel file; the tests below pass .cfg files through it as well.
std::vector<std::string> preview(const std::string& module, const std::string& folder) {
    return {"preview", module, "--out", folder + "/frame.png"};
}

// A one-gauge scenario of the module, run.
std::vector<std::string> run(const std::string& module, const std::string& folder) {
    // The scenario is named after the module, so several damaged modules in one folder do not
    // overwrite each other's scenario. It is written when the row is built, before expectRows
    // starts the first run.
    const std::string scenario = writeTextFile(folder + "/" + nameOf(module) + ".txt",
                                               "gauge \"" + module + "\"\npasses 2\nsnapshot after\n");
    return {"run", scenario, "--unpaced", "--out", folder + "/run"};
}

// Tries a length that is merely huge and one where adding 1 for the terminator wraps 32 bits to 0:
// a limit tested only after that sum would let the second through.
TEST(DamagedInputs, TextLengthsPastTheHostsLimitAreRefusedNotAllocated) {
    const std::string folder = freshFolder("text-lengths");
    const std::string longest = damagedQuillet(folder, "LongestText", [](ModuleBytes& m) {
        m.putField(m.text(0).address, layout::textMaximumLength, 0x7FFFFFFF);
    });
    const std::string wrapping = damagedQuillet(folder, "WrappingText", [](ModuleBytes& m) {
        m.putField(m.text(0).address, layout::textMaximumLength, 0xFFFFFFFF);
    });
    const std::string words = "Tavrin 1 asks for a text of up to 2,147,483,647 characters, more than the 4,096 the "
                              "host gives any text element";
    // The check rows run two checks on one module and look at one line each: records.elements must
    // state the fault itself, and lifecycle.normal-order must give it as the reason the module did
    // not load.
    expectRows({
        {"0x7FFFFFFF in preview", preview(longest, folder), badModule, longest + ": " + words},
        {"0x7FFFFFFF in run", run(longest, folder), badModule, words},
        {"0xFFFFFFFF, whose buffer size would wrap to 0", preview(wrapping, folder), badModule,
         "Tavrin 1 asks for a text of up to 4,294,967,295 characters"},
        {"0x7FFFFFFF in check", {"check", "--only", "records.elements,lifecycle.normal-order", longest}, checkFailed,
         words, "records.elements"},
        {"... where the checks that load it name it as the cause",
         {"check", "--only", "records.elements,lifecycle.normal-order", longest}, checkFailed,
         "cannot load the module: " + words, "lifecycle.normal-order"},
    });
}

TEST(DamagedInputs, FilesPastTheirSizeLimitOrFoldersAreNamedAsSuch) {
    const std::string folder = freshFolder("sizes");
    // /dev/zero never ends, so its size cannot be known beforehand; the reader has to stop at its
    // limit while reading.
    const std::string panelOfZeros = writeTextFile(folder + "/zeros.txt", "panel /dev/zero\n");
    ModuleBytes copy(quillet);
    const std::string module = copy.write(folder + "/Quillet.gau");
    const std::string endless =
        writeTextFile(folder + "/endless.txt", "gauge \"" + module + "\"\npasses 1000000\npasses 1\n");
    std::string manyGauges = "[Window00]\n", manySnapshots = "gauge \"" + module + "\"\n";
    for (int i = 1; i <= 257; ++i) manyGauges += "gauge" + std::to_string(i) + "=G" + std::to_string(i) + "!G, 0, 0\n";
    for (int i = 1; i <= 1001; ++i) manySnapshots += "snapshot s" + std::to_string(i) + "\n";
    const std::string crowded = writeTextFile(folder + "/crowded.cfg", manyGauges);
    const std::string pictures = writeTextFile(folder + "/pictures.txt", manySnapshots);
    // The folders carry the extensions of real inputs, so each gets as far as being opened as a
    // module, panel or scenario.
    const std::string moduleFolder = folder + "/Folder.gau", panelFolder = folder + "/Folder.cfg",
                      scenarioFolder = folder + "/Folder.txt";
    for (const std::string& made : {moduleFolder, panelFolder, scenarioFolder})
        std::filesystem::create_directories(pathFromUtf8(made));
    expectRows({
        {"/dev/zero as a module", preview("/dev/zero", folder), badModule,
         "cannot open /dev/zero: it is larger than 64 MiB, the most panelhost reads as a gauge module"},
        {"/dev/zero as a panel", {"run", panelOfZeros, "--unpaced", "--out", folder + "/run"}, badInputFile,
         "cannot read the panel file /dev/zero: it is larger than 1 MiB, the most panelhost reads as a panel file"},
        {"more passes in all than a scenario's trace may hold", {"run", endless, "--unpaced", "--out", folder + "/run"},
         badInputFile, endless + ":3: expected passes that add up to at most 1000000 in a scenario, got `passes 1`"},
        {"more gauges than a panel holds", preview(crowded, folder), badInputFile,
         crowded + ":258: expected at most 256 gauges on a panel, got `gauge257=G257!G, 0, 0`"},
        {"more snapshots than a report holds", {"run", pictures, "--unpaced", "--out", folder + "/run"}, badInputFile,
         pictures + ":1002: expected at most 1000 snapshots in a scenario, got `snapshot s1001`"},
        {"a folder as a module", preview(moduleFolder, folder), badModule, moduleFolder + ": it is a folder, not a file"},
        {"a folder as a panel", preview(panelFolder, folder), badInputFile,
         "cannot read the panel file " + panelFolder + ": it is a folder, not a file"},
        {"a folder as a scenario", {"run", scenarioFolder, "--unpaced", "--out", folder + "/run"}, badInputFile,
         "cannot read the scenario file " + scenarioFolder + ": it is a folder, not a file"},
    });
}

TEST(DamagedInputs, BitmapsAtOddsWithTheirDataAreRefusedBeforeThePainterMeetsThem) {
    const std::string folder = freshFolder("bitmaps");
    // Filled in while damagedQuillet runs the damage, because the expected message quotes the real
    // size of the resource. The text in claims must therefore be built after the copy is made.
    uint32_t faceBytes = 0;
    const std::string tall = damagedQuillet(folder, "TallFace", [&](ModuleBytes& m) {
        const PeResource* face = m.pe().findResource(pe::resourceBitmap, static_cast<uint32_t>(m.bitmap().resource));
        faceBytes = face->size;
        // A bitmap header starts with its own size and the width, 4 bytes each, so the height lies
        // 8 bytes in. The width and the data stay as they were, which leaves 300 rows claimed
        // without the bytes for them.
        m.putWord(static_cast<uint64_t>(m.offsetOfRva(face->rva)) + 8, 300);  // the header's height
    });
    const std::string elsewhere = damagedQuillet(folder, "FaceElsewhere", [](ModuleBytes& m) {
        const PeResource* face = m.pe().findResource(pe::resourceBitmap, static_cast<uint32_t>(m.bitmap().resource));
        // Its data entry: the data's address and size, side by side in the resource directory.
        m.putWord(static_cast<uint64_t>(m.findWords(".rsrc", {face->rva, face->size})), 0x7FFF0000);
    });
    // The expected text takes the byte count from the module itself, so only the bitmap's number
    // and its width of 100 are tied to this fixture.
    const std::string claims =
        "its face bitmap 4096 claims 100 × 300 pixels, but the resource holds " + withThousands(faceBytes) + " bytes";
    expectRows({
        {"a header that claims more pixels than the data holds", preview(tall, folder), badModule, tall + ": " + claims},
        {"... in run", run(tall, folder), badModule, claims},
        {"... in check, which passed it", {"check", "--only", "records.elements", tall}, checkFailed, claims,
         "records.elements"},
        {"the data outside the file", preview(elsewhere, folder), badModule,
         "its face bitmap 4096 lies outside the file"},
        {"... in check", {"check", "--only", "records.elements", elsewhere}, checkFailed,
         "its face bitmap 4096 lies outside the file", "records.elements"},
    });
}

TEST(DamagedInputs, RecordsTheHostReadsAsItLoadsAreJudgedBeforeItReadsThem) {
    const std::string folder = freshFolder("loading");
    // The address the message must show: the image base plus the false offset written into the
    // export table.
    uint32_t linkagePlace = 0;
    const std::string linkageOutside = damagedQuillet(folder, "LinkageOutside", [&](ModuleBytes& m) {
        // Its entry in the export address table.
        const uint32_t rva = m.pe().exportRva("Linkage");
        // The export table holds addresses relative to the image base, so the entry is found by
        // searching .edata for the one Linkage has now.
        m.putWord(static_cast<uint64_t>(m.findWords(".edata", {rva})), 0x00F00000);
        linkagePlace = m.pe().imageBase + 0x00F00000;
    });
    const std::string unended = damagedQuillet(folder, "ImportTableUnended", [](ModuleBytes& m) {
        // Every entry from the end entry on asks for something, to the end of the section's data.
        const uint32_t table = m.pe().imageBase + m.pe().exportRva("ImportTable");
        // Starts one entry in, so the first import stays as it was and the search for the end has
        // to walk on from a real entry.
        const uint64_t from = static_cast<uint64_t>(m.offsetOfAddress(table + layout::importEntrySize));
        const PeSection& data = *m.pe().sectionOf(table - m.pe().imageBase);
        // Filling with 1 makes each id 0x01010101, never the 0 that ends the table. The bound is
        // computed in 64 bits so that offset plus size cannot wrap.
        for (uint64_t at = from; at < uint64_t{data.rawOffset} + data.rawSize; ++at) m.putByte(at, 1);
    });
    char outside[32];
    std::snprintf(outside, sizeof outside, "0x%08X", linkagePlace);
    // One damage is worded differently by each reader: records.linkage judges the file and says
    // where Linkage points, while preview, run and the lifecycle check report that the records
    // cannot be read.
    expectRows({
        {"Linkage outside the image", preview(linkageOutside, folder), badModule,
         std::string("its records cannot be read: Linkage at ") + outside + ", outside the module"},
        {"... in run", run(linkageOutside, folder), badModule, "outside the module"},
        {"... in check", {"check", "--only", "records.linkage,lifecycle.normal-order", linkageOutside}, checkFailed,
         std::string("Linkage at ") + outside + " (outside LinkageOutside.gau) does not lie wholly in the module",
         "records.linkage"},
        {"... whose checks that load it name it as the cause",
         {"check", "--only", "records.linkage,lifecycle.normal-order", linkageOutside}, checkFailed,
         std::string("cannot load the module: its records cannot be read: Linkage at ") + outside,
         "lifecycle.normal-order"},
        {"an ImportTable without an end", preview(unended, folder), badModule,
         "ImportTable does not end with an entry of id 0 inside the module"},
        {"... in check", {"check", "--only", "lifecycle.normal-order", unended}, checkFailed,
         "cannot load the module: ImportTable does not end with an entry of id 0 inside the module",
         "lifecycle.normal-order"},
    });
}

TEST(DamagedInputs, RoutinesThatAreNoCodeAndPlacesPastThePanelAreRefused) {
    const std::string folder = freshFolder("records");
    const std::string queryInData = damagedQuillet(folder, "QueryInData", [](ModuleBytes& m) {
        // Linkage is a valid address inside the module but holds data, so a test for null or for
        // lying within the image would let it pass. The first routine slot is onQuery, as the
        // expected message shows.
        m.putField(m.gauge().address, layout::descriptorRoutines, m.pe().imageBase + m.pe().exportRva("Linkage"));
    });
    const std::string nullDraw = damagedQuillet(folder, "NullDraw", [](ModuleBytes& m) {
        // Slots are 4 bytes each, so 4 * 5 is the sixth, which the expected message calls onDraw.
        m.putField(m.gauge().address, layout::descriptorRoutines + 4 * 5, 0);
    });
    int32_t bitmapY = 0;
    const std::string farBitmap = damagedQuillet(folder, "FarBitmap", [&](ModuleBytes& m) {
        // 0x7FFFFFF0 is 2,147,483,632, just below the largest signed value, where adding a width
        // or an offset could overflow. The y is left alone and read back for the message.
        m.putField(m.bitmap().address, layout::elementX, 0x7FFFFFF0);
        bitmapY = m.bitmap().y;
    });
    const std::string tallBox = damagedQuillet(folder, "TallBox", [](ModuleBytes& m) {
        // The area is only 1,000,000 pixels, far less than the 4,096 × 4,096 a box may have, so a
        // limit on the area would miss it; each side has to be judged.
        m.putField(m.text(0).address, layout::textWidth, 1);
        m.putField(m.text(0).address, layout::textHeight, 1000000);
    });
    char query[96];
    ModuleBytes plain(quillet);
    // The message gives the place as an offset from the module's start, which is the export's
    // relative address. It is read from an undamaged copy, since the damage changes the pointer
    // and not the place.
    std::snprintf(query, sizeof query, "QueryInData.gau+0x%X", plain.pe().exportRva("Linkage"));
    const std::string box = "Tavrin 1 has a text box of 1 × 1,000,000 pixels, where a box is 0 to 4,096 pixels a side";
    expectRows({
        {"onQuery pointing to data", preview(queryInData, folder), badModule,
         std::string("onQuery of gauge Tavrin points to ") + query + ", which is not code of the module"},
        {"... in run", run(queryInData, folder), badModule, "which is not code of the module"},
        {"a null onDraw", preview(nullDraw, folder), badModule, nullDraw + ": onDraw of gauge Tavrin is null"},
        {"a bitmap element at x 0x7FFFFFF0", preview(farBitmap, folder), badModule,
         "Tavrin bitmap 1 is placed at 2,147,483,632, " + std::to_string(bitmapY) +
             ", more than 4,096 pixels from the corner it counts from"},
        {"a text box 1 × 1,000,000 pixels", preview(tallBox, folder), badModule, box},
        {"... in check, which passed it", {"check", "--only", "records.elements", tallBox}, checkFailed, box,
         "records.elements"},
    });
}

TEST(DamagedInputs, TheFileItselfCutShortOrPastItsEndIsRefused) {
    const std::string folder = freshFolder("file");
    const std::string cutInReloc = damagedQuillet(folder, "CutInReloc", [](ModuleBytes& m) {
        // Ends the file 16 bytes into the section's data while the section header still claims all
        // of it.
        m.truncate(m.section(".reloc").rawOffset + 16);
    });
    // The reverse of the cut file: the data is complete, but the header claims 0x10000 bytes more.
    // The size field follows the 8-byte name, the virtual size and the virtual address, which puts
    // it at 16.
    const std::string longSection = damagedQuillet(folder, "LongSection", [](ModuleBytes& m) {
        for (size_t i = 0; i < m.pe().sections.size(); ++i)
            if (m.pe().sections[i].name == ".rsrc")
                m.putWord(m.sectionHeaderOffset(i) + 16, m.pe().sections[i].rawSize + 0x10000);  // SizeOfRawData
    });
    const std::string missingFunction = damagedQuillet(folder, "MissingFunction", [](ModuleBytes& m) {
        // Index 8 is the final A, so the name becomes wsprintfZ. Its length is unchanged and
        // nothing else in the section moves.
        m.putByte(static_cast<uint64_t>(m.findBytes(".idata", "wsprintfA")) + 8, 'Z');
    });
    const std::string unendedImports = damagedQuillet(folder, "UnendedImports", [](ModuleBytes& m) {
        // The import descriptor's list of the functions it names, sent far past the file.
        const uint32_t descriptor = m.pe().directories[pe::imports].virtualAddress;
        // The directory's address is that of its first descriptor, and the list's address is its
        // first word. The expected message names USER32.dll, so the row relies on that DLL coming
        // first.
        m.putWord(static_cast<uint64_t>(m.offsetOfRva(descriptor)), 0x7FFF0000);
    });
    expectRows({
        {"cut short inside .reloc", preview(cutInReloc, folder), badModule,
         cutInReloc + ": section .reloc runs past the end of the file"},
        {"... in run", run(cutInReloc, folder), badModule, "section .reloc runs past the end of the file"},
        {"a section's raw data past the end of the file", preview(longSection, folder), badModule,
         "section .rsrc runs past the end of the file"},
        {"an imported function its DLL lacks", preview(missingFunction, folder), badModule,
         "it needs wsprintfZ from USER32.dll, which that DLL does not have"},
        {"... in check", {"check", "--only", "file.imports,lifecycle.normal-order", missingFunction}, checkFailed,
         "cannot load the module: it needs wsprintfZ from USER32.dll, which that DLL does not have",
         "lifecycle.normal-order"},
        {"an import list that would lead Windows' loader off the file", preview(unendedImports, folder), badModule,
         "the list of functions it imports from USER32.dll does not end inside the file"},
    });
}

// The rows split into text that must be read, where a preview succeeds or an error appears only on
// a later line, and text that must be refused with its place or the remedy named.
TEST(DamagedInputs, OddTextInPanelsAndScenariosIsReadOrNamed) {
    const std::string folder = freshFolder("text");
    const std::string modules = folder;
    ModuleBytes copy(quillet);
    copy.write(folder + "/Quillet.gau");
    const std::string nulPanel = writeTextFile(folder + "/with-zero.cfg", withNul("[Window00]\ngauge00=Quil\0let!Tavrin, 0, 0\n"));
    const std::string nulScenario = writeTextFile(folder + "/with-zero.txt", withNul("gauge Quil\0let\npasses 1\n"));
    const std::string bomPanel = writeTextFile(folder + "/bom.cfg", "\xEF\xBB\xBF[Window00]\ngauge00=Quillet!Tavrin, 0, 0\n");
    const std::string bomScenario = writeTextFile(folder + "/bom.txt", "\xEF\xBB\xBFgauge Quillet\npasses 1\nbogus 1\n");
    // As where two files were joined.
    const std::string innerBom = writeTextFile(folder + "/inner-bom.txt", "gauge Quillet\n\xEF\xBB\xBFpasses 1\n");
    // The UTF-16 mark followed by two characters in little-endian order, 6 bytes in all, every
    // second byte of the text being 0.
    const std::string utf16 = writeTextFile(folder + "/utf16.cfg", withNul("\xFF\xFE[\0W\0"));
    const std::string crOnly = writeTextFile(folder + "/cr.txt", "gauge Quillet\rpasses 1\rbogus 1\r");
    const std::string crPanel = writeTextFile(folder + "/cr.cfg", "[Window00]\rgauge00=Quillet!Tavrin, 0, 0\r");
    // These scenarios name their gauge without a path, so the folder holding the copy of
    // Quillet.gau has to be passed with --modules.
    auto runIt = [&](const std::string& scenario) {
        return std::vector<std::string>{"run", scenario, "--modules", modules, "--unpaced", "--out", folder + "/run"};
    };
    const std::string anyStep = "expected a step (set, passes, click, snapshot, note, wait, expect) or a heading";
    expectRows({
        {"a NUL in a panel's module name", preview(nulPanel, folder), badInputFile,
         nulPanel + ":2: expected a gauge line without NUL bytes, got `gauge00=Quil\\0let!Tavrin, 0, 0`"},
        {"a NUL in a scenario's gauge name", runIt(nulScenario), badInputFile,
         nulScenario + ":1: expected a line without NUL bytes, got `gauge Quil\\0let`"},
        {"a byte-order mark before a panel's first line", preview(bomPanel, folder), ok, "Tavrin: \"  0\" green"},
        {"a byte-order mark before a scenario's first line", runIt(bomScenario), badInputFile,
         bomScenario + ":3: " + anyStep},
        {"a byte-order mark inside a scenario", runIt(innerBom), badInputFile,
         innerBom + ":2: " + anyStep + " (title, gauge, panel, rate, name), got `\\uFEFFpasses 1`"},
        {"UTF-16 text", preview(utf16, folder), badInputFile,
         "cannot read the panel file " + utf16 + ": it is UTF-16 text; panelhost reads UTF-8 (or ASCII): save it as UTF-8"},
        {"lines ended by CR alone, in a scenario", runIt(crOnly), badInputFile, crOnly + ":3: " + anyStep},
        {"... each line shown without its ending", runIt(crOnly), badInputFile, "(title, gauge, panel, rate, name), got `bogus 1`"},
        {"... and in a panel", preview(crPanel, folder), ok, "Tavrin: \"  0\" green"},
    });
}

}  // namespace

int main(int argc, char** argv) {
    // Comes first, so that GoogleTest and the paths below both see the converted arguments.
    useUtf8Arguments(&argc, &argv);
    // Removes GoogleTest's own options from the arguments, so the count below covers only the
    // program's name and its three paths, wherever the options stood.
    testing::InitGoogleTest(&argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PANELHOST.exe Quillet.gau SCRATCH [gtest options]\n", argv[0]);
        return 2;
    }
    ToolPaths paths;
    paths.panelhost = argv[1];
    // Sets the shared tool paths and this file's own copy together; the damage helpers read the
    // latter.
    paths.quillet = quillet = argv[2];
    paths.scratch = argv[3];
    setToolPaths(paths);
    // With an error code, create_directories reports a failure without throwing out of main.
    std::error_code ignored;
    std::filesystem::create_directories(pathFromUtf8(paths.scratch), ignored);
    return RUN_ALL_TESTS();
}
