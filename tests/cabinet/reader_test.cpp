// The cabinet reader on single cabinets: notifications and their answers, checksums, limits,
// codec sharing, damaged structures and the error each one gives.
#include <gtest/gtest.h>

#include "cabinet/cab_reader.h"
#include "tests/cabinet/cab_fixtures.h"
#include "tests/cabinet/test_data.h"

namespace cabtest {
namespace {

using cabwriter::CabinetOptions;
using cabwriter::Folder;

// A Folder owns its encoder through a unique_ptr and can't be copied, so it is moved in; a braced
// vector initializer would need a copy.
std::vector<Folder> OneFolder(Folder folder) {
    std::vector<Folder> folders;
    folders.push_back(std::move(folder));
    return folders;
}

// Takes the folder maker as a pointer, so the same two files can be stored or compressed. The
// 70000 bytes are more than a 16-bit block size can express, so the folder has several data
// blocks.
std::vector<Folder> TwoFiles(Folder (*make)(std::vector<cabwriter::FileEntry>)) {
    return OneFolder(make({File("a.txt", Bytes("alpha")), File("dir\\b.bin", MakeContent(Content::Text, 70000, 1))}));
}

// One run with its own host, recorder and error record. Tests install a cabinet and set answers or
// damage first, then call Go once.
struct Extraction {
    MemoryHost host;
    Recorder recorder;
    // The values -5 mark the record as untouched: success must leave them, while a failure has to
    // overwrite the code.
    CabError error{-5, -5, 0};
    bool ok = false;
    std::string cabinet = "cabinet.cab";

    bool Go(CabBlockHookFn hook = nullptr) {
        ok = Extract(host, cabinet, recorder, &error, hook);
        return ok;
    }
    // Gives the installed bytes by reference, so a test can damage them in place before Go.
    std::vector<uint8_t>& Cab() { return host.files[cabinet]; }
};

TEST(CabReader, ExtractsStoredAndMszipFolders) {
    for (auto make : {StoredFolder, MszipFolder}) {
        Extraction run;
        Install(run.host, TwoFiles(make));
        ASSERT_TRUE(run.Go());
        EXPECT_EQ(run.host.files["out/a.txt"], Bytes("alpha"));
        // The memory host keeps the stored backslash in the key, as no path conversion takes place
        // here. MakeContent with the same arguments gives the same bytes again.
        EXPECT_EQ(run.host.files["out/dir\\b.bin"], MakeContent(Content::Text, 70000, 1));
        std::vector<int32_t> types;
        for (const Event& e : run.recorder.events) types.push_back(e.type);
        // The file list is enumerated once before the first entry and once after the last. Each
        // file's copy and close come as a pair, before the next file is announced.
        EXPECT_EQ(types, (std::vector<int32_t>{NOTIFY_CABINET_INFO, NOTIFY_ENUMERATE, NOTIFY_COPY_FILE,
                                               NOTIFY_CLOSE_FILE_INFO, NOTIFY_COPY_FILE, NOTIFY_CLOSE_FILE_INFO,
                                               NOTIFY_ENUMERATE}));
        EXPECT_EQ(run.error.failed, 0) << "success leaves the error record alone";
        EXPECT_EQ(run.error.code, -5);
        EXPECT_EQ(run.host.openHandles, 0);
        EXPECT_EQ(run.host.liveAllocations, 0);
    }
}

TEST(CabReader, NotificationsCarryTheEntryFields) {
    Extraction run;
    // 0x61 is 0x21 with bit 0x40 added, so the two entries differ only in that bit and must report
    // the same attributes on close.
    Install(run.host, OneFolder(StoredFolder({File("run.exe", Bytes("MZ"), 0x61), File("plain", Bytes("x"), 0x21)})));
    ASSERT_TRUE(run.Go());
    std::vector<Event> closes;
    for (const Event& e : run.recorder.events)
        if (e.type == NOTIFY_CLOSE_FILE_INFO) closes.push_back(e);
    ASSERT_EQ(closes.size(), 2u);
    EXPECT_EQ(closes[0].attribs, 0x21) << "bit 0x40 is taken off";
    EXPECT_EQ(closes[0].size, 1) << "and reported as size 1";
    EXPECT_EQ(closes[1].attribs, 0x21);
    EXPECT_EQ(closes[1].size, 0);
    EXPECT_EQ(closes[0].date, 0x5A21);
    EXPECT_EQ(closes[0].time, 0x6000);
    const Event& info = run.recorder.events[0];
    EXPECT_EQ(info.setID, 0x1234);
    EXPECT_EQ(info.cabinetIndex, 0);
}

// The hook is a plain function without captures, so its count lives in a global, which a test must
// reset before its run.
int32_t gDataBlocks = 0;
int32_t CountDataBlocks(CabBlockHookCall* call) {
    if (call->type == HOOK_DATA_BLOCK) ++gDataBlocks;
    return 0;
}

TEST(CabReader, EmptyFileIsClosedAtOnceWithoutReadingData) {
    Extraction run;
    Install(run.host, OneFolder(MszipFolder({File("empty", {}), File("full", Bytes("data"))})));
    // Skips "full" and accepts "empty", so no accepted file needs a byte of the folder's data.
    run.recorder.answer = [](int32_t type, CabNotification* n) {
        return type == NOTIFY_COPY_FILE && std::string(n->name1) == "full" ? 0 : kUseDefaultAnswer;
    };
    gDataBlocks = 0;
    ASSERT_TRUE(run.Go(CountDataBlocks));
    EXPECT_EQ(gDataBlocks, 0);
    EXPECT_TRUE(run.host.files.count("out/empty"));
    // Events 0 and 1 are the cabinet info and the enumerate. The close for "empty" must follow its
    // copy directly, before "full" is offered.
    EXPECT_EQ(run.recorder.events[2].type, NOTIFY_COPY_FILE);
    EXPECT_EQ(run.recorder.events[3].type, NOTIFY_CLOSE_FILE_INFO);
}

TEST(CabReader, ChecksumZeroIsNotTestedAndAWrongOneFails) {
    for (bool checksums : {false, true}) {
        Extraction run;
        CabinetOptions options;
        // Without checksums the block carries the value 0, which the reader takes as "not tested".
        options.checksums = checksums;
        Install(run.host, OneFolder(StoredFolder({File("a", Bytes("payload"))})), options);
        // Flips one bit in the first byte behind the block header. The data is stored, so 'p'
        // (0x70) becomes 'P' (0x50), and the altered byte shows up in the output if nothing tests
        // it.
        run.Cab()[FirstDataBlockOffset(run.Cab()) + kCabDataSize] ^= 0x20;
        EXPECT_EQ(run.Go(), !checksums);
        if (checksums) {
            EXPECT_EQ(run.error.code, CABERR_CORRUPT_CABINET);
        } else {
            EXPECT_EQ(run.host.files["out/a"], Bytes("Payload"));
        }
    }
}

TEST(CabReader, NamesUpTo255CharactersAreAccepted) {
    // The pair on both sides of the limit: 255 characters pass, 256 make the cabinet corrupt.
    for (size_t length : {255u, 256u}) {
        Extraction run;
        Install(run.host, OneFolder(StoredFolder({File(std::string(length, 'n'), Bytes("x"))})));
        EXPECT_EQ(run.Go(), length == 255) << length;
        if (length == 256) {
            EXPECT_EQ(run.error.code, CABERR_CORRUPT_CABINET);
        }
    }
}

TEST(CabReader, DamagedStructuresGiveTheirErrors) {
    const struct {
        const char* name;
        // Changes a freshly installed MSZIP cabinet. The lambdas capture nothing, which lets them
        // convert to this plain function pointer.
        void (*damage)(std::vector<uint8_t>& cab);
        int32_t code;
        int32_t detail;
    } cases[] = {
        {"wrong signature", [](std::vector<uint8_t>& c) { c[0] = 'N'; }, CABERR_NOT_A_CABINET, 0},
        {"header cut short", [](std::vector<uint8_t>& c) { c.resize(30); }, CABERR_NOT_A_CABINET, 0},
        {"version 1.2", [](std::vector<uint8_t>& c) { CabPutU16(&c[cfheader::kVersion], 0x0102); },
         CABERR_UNSUPPORTED_VERSION, 0x0102},
        {"type word with low bits 4",
         [](std::vector<uint8_t>& c) { CabPutU16(&c[FolderEntryOffset(c, 0) + cffolder::kTypeCompress], 0x0004); },
         CABERR_BAD_COMPRESSION_TYPE, 0},
        {"no folders for an entry continued into the next cabinet",
         [](std::vector<uint8_t>& c) {
             // An entry continued into the next cabinet belongs to the last folder of this one.
             // With a folder count of 0 there is no last folder, and the reader must not index
             // one.
             CabPutU16(&c[cfheader::kCFolders], 0);
             CabPutU16(&c[FirstFileEntryOffset(c) + cffile::kIFolder], ifoldCONTINUED_TO_NEXT);
         },
         CABERR_CORRUPT_CABINET, 0},
        {"cbData above the input buffer",
         [](std::vector<uint8_t>& c) { CabPutU16(&c[FirstDataBlockOffset(c) + cfdata::kCbData], 32781); },
         CABERR_CORRUPT_CABINET, 0},
        {"block decodes to another size",
         [](std::vector<uint8_t>& c) {
             const uint32_t at = FirstDataBlockOffset(c);
             // A checksum of 0 switches the test off. Otherwise the changed header would be
             // reported as a corrupt cabinet before the decoder could notice the wrong size.
             CabPutU32(&c[at + cfdata::kCsum], 0);
             CabPutU16(&c[at + cfdata::kCbUncomp], 100);
         },
         CABERR_DECOMPRESS_FAIL, 0},
        {"block larger than the output buffer",
         [](std::vector<uint8_t>& c) {
             const uint32_t at = FirstDataBlockOffset(c);
             CabPutU32(&c[at + cfdata::kCsum], 0);
             // More than one block may decode to, though it still fits the 16-bit field.
             CabPutU16(&c[at + cfdata::kCbUncomp], 40000);
         },
         CABERR_DECOMPRESS_FAIL, 0},
        {"data block cut short", [](std::vector<uint8_t>& c) { c.resize(FirstDataBlockOffset(c) + 20); },
         CABERR_CORRUPT_CABINET, 0},
        {"file list out of the file",
         [](std::vector<uint8_t>& c) { CabPutU32(&c[cfheader::kCoffFiles], 0x7FFFFFF0); }, CABERR_CORRUPT_CABINET, 0},
        {"MSZIP data without CK",
         [](std::vector<uint8_t>& c) {
             const uint32_t at = FirstDataBlockOffset(c);
             CabPutU32(&c[at + cfdata::kCsum], 0);
             // Overwrites the 'C' of the signature, the first byte behind the block header. The
             // checksum is cleared above so that the decoder is what fails.
             c[at + kCabDataSize] = 'X';
         },
         CABERR_DECOMPRESS_FAIL, 0},
    };
    for (const auto& c : cases) {
        Extraction run;
        Install(run.host, TwoFiles(MszipFolder));
        // The damage goes in after Install, since the offset helpers read the finished cabinet.
        c.damage(run.Cab());
        EXPECT_FALSE(run.Go()) << c.name;
        EXPECT_EQ(run.error.code, c.code) << c.name;
        EXPECT_EQ(run.error.detail, c.detail) << c.name;
        EXPECT_EQ(run.error.failed, 1) << c.name;
        EXPECT_EQ(run.host.openHandles, 0) << c.name << ": every handle is closed after a failure";
        EXPECT_EQ(run.host.liveAllocations, 0) << c.name;
    }
}

TEST(CabReader, TypeWord15AfterACodecIsRefused) {
    // 15 is the reader's own "no codec" value; a folder must not select it after another folder's
    // codec and buffers were released.
    Extraction run;
    // The folders are read in order, so "a" is complete before the type word of the second folder
    // matters. That is why its output is checked although the run fails.
    std::vector<Folder> folders;
    folders.push_back(MszipFolder({File("a", Bytes("first"))}));
    folders.push_back(MszipFolder({File("b", Bytes("second"))}));
    Install(run.host, std::move(folders));
    CabPutU16(&run.Cab()[FolderEntryOffset(run.Cab(), 1) + cffolder::kTypeCompress], 0x000F);
    EXPECT_FALSE(run.Go());
    EXPECT_EQ(run.error.code, CABERR_BAD_COMPRESSION_TYPE);
    EXPECT_EQ(run.host.files["out/a"], Bytes("first"));
}

TEST(CabReader, MissingCabinetAndNoMemory) {
    // Nothing is installed, so the host has no file of that name to open.
    Extraction missing;
    EXPECT_FALSE(missing.Go());
    EXPECT_EQ(missing.error.code, CABERR_CABINET_NOT_FOUND);

    MemoryHost host;
    // The very first allocation fails, so no reader comes back and the error record is the only
    // source of the reason.
    host.allocationsLeft = 0;
    CabError error{};
    EXPECT_EQ(host.CreateReader(&error), nullptr);
    EXPECT_EQ(error.code, CABERR_ALLOC_FAIL);

    // Lets one more allocation succeed each time, so the failure moves through the steps of reader
    // and codec setup. All six limits must be too small, and whatever was allocated before the
    // failure must be freed again.
    for (long allowed = 1; allowed < 7; ++allowed) {
        Extraction run;
        Install(run.host, TwoFiles(MszipFolder));
        run.host.allocationsLeft = allowed;
        EXPECT_FALSE(run.Go()) << allowed;
        EXPECT_EQ(run.error.code, CABERR_ALLOC_FAIL) << allowed;
        EXPECT_EQ(run.host.liveAllocations, 0) << allowed;
    }
}

TEST(CabReader, AnswersSteerTheWalk) {
    const struct {
        const char* name;
        int32_t type;
        // 1000 is a marker of this test, not an answer for the reader: the callback turns it into
        // folder = 0 with a return value of 0.
        int32_t answer;
        bool ok;
        int32_t code;
        // How many files were offered: 2 if the walk goes on, 1 if it stops at the first file, 0
        // if it ends before that.
        size_t copies;
    } cases[] = {
        {"enumerate answered with folder 0 ends at once", NOTIFY_ENUMERATE, 1000, true, 0, 0},
        {"cabinet info -1 aborts", NOTIFY_CABINET_INFO, -1, false, CABERR_USER_ABORT, 0},
        {"copy 0 skips every file", NOTIFY_COPY_FILE, 0, true, 0, 2},
        {"copy -1 aborts", NOTIFY_COPY_FILE, -1, false, CABERR_USER_ABORT, 1},
        {"close 0 is a target-file failure", NOTIFY_CLOSE_FILE_INFO, 0, false, CABERR_TARGET_FILE, 1},
        {"close -1 aborts", NOTIFY_CLOSE_FILE_INFO, -1, false, CABERR_USER_ABORT, 1},
        {"a handle that cannot be written", NOTIFY_COPY_FILE, 999, false, CABERR_TARGET_FILE, 1},
    };
    for (const auto& c : cases) {
        Extraction run;
        Install(run.host, TwoFiles(StoredFolder));
        const auto& k = c;
        run.recorder.answer = [&k](int32_t type, CabNotification* n) {
            // Only the notification named in the row gets a special answer; the rest behave as in
            // a normal run.
            if (type != k.type) return kUseDefaultAnswer;
            if (k.answer == 1000) {
                n->folder = 0;
                return 0;
            }
            // After an answer of 0 the handle is the callback's to close.
            if (type == NOTIFY_CLOSE_FILE_INFO && k.answer == 0) MemoryHost::Close(n->file);
            return k.answer;
        };
        EXPECT_EQ(run.Go(), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(run.error.code, c.code) << c.name;
        }
        EXPECT_EQ(run.recorder.Names(NOTIFY_COPY_FILE).size(), c.copies) << c.name;
        EXPECT_EQ(run.host.openHandles, 0) << c.name;
    }
}

TEST(CabReader, EnumerateCanRepositionTheFileList) {
    Extraction run;
    Install(run.host, TwoFiles(StoredFolder));
    int32_t secondEntry = 0;
    {
        const auto& cab = run.Cab();
        // The second entry starts behind the fixed part of the first and its name, which takes 6
        // bytes: five characters and the terminating zero.
        secondEntry = static_cast<int32_t>(FirstFileEntryOffset(cab) + kCabFileSize + 6);  // past "a.txt\0"
    }
    // The list is enumerated again at its end. Without this flag that call would send the reader
    // back to the same entry once more.
    bool moved = false;
    run.recorder.answer = [&](int32_t type, CabNotification* n) {
        if (type == NOTIFY_ENUMERATE && !moved) {
            moved = true;
            // In an enumerate call, size carries the position in the file list and folder the
            // number of entries left. Both must be changed together: one entry remains from the
            // new position.
            n->size = secondEntry;
            n->folder = 1;
        }
        return kUseDefaultAnswer;
    };
    ASSERT_TRUE(run.Go());
    EXPECT_EQ(run.recorder.Names(NOTIFY_COPY_FILE), std::vector<std::string>{"dir\\b.bin"});

    Extraction bad;
    Install(bad.host, TwoFiles(StoredFolder));
    bad.recorder.answer = [](int32_t type, CabNotification* n) {
        // No file has a position of -10, so the seek fails, and the reader counts that as an abort
        // by the caller.
        if (type == NOTIFY_ENUMERATE) n->size = -10;
        return kUseDefaultAnswer;
    };
    EXPECT_FALSE(bad.Go());
    EXPECT_EQ(bad.error.code, CABERR_USER_ABORT) << "a failed seek to the caller's position";
}

// Counts how often the reader starts on a folder, which is also how often it begins decoding from
// the first block.
int32_t gNewFolders = 0;
int32_t CountFolders(CabBlockHookCall* call) {
    if (call->type == HOOK_NEW_FOLDER) ++gNewFolders;
    return 0;
}

TEST(CabReader, EntriesOutOfOrderDecodeTheFolderAgain) {
    Extraction run;
    CabinetOptions options;
    // Only the entries are reversed; the data stays in the order 1, 2, 3. File 3 begins at 90000,
    // file 2 at 40000 and file 1 at 0, so each later entry lies behind the point already decoded.
    options.reverseFileList = true;
    Install(run.host,
            OneFolder(MszipFolder({File("1", MakeContent(Content::Binary, 40000, 1)), File("2", MakeContent(Content::Text, 50000, 2)),
                                   File("3", MakeContent(Content::Random, 30000, 3))})),
            options);
    gNewFolders = 0;
    ASSERT_TRUE(run.Go(CountFolders));
    EXPECT_EQ(run.recorder.Names(NOTIFY_COPY_FILE), (std::vector<std::string>{"3", "2", "1"}));
    // There is one folder but three starts, one for each file, since decoding can't step
    // backwards.
    EXPECT_EQ(gNewFolders, 3);
    EXPECT_EQ(run.host.files["out/1"], MakeContent(Content::Binary, 40000, 1));
    EXPECT_EQ(run.host.files["out/2"], MakeContent(Content::Text, 50000, 2));
    EXPECT_EQ(run.host.files["out/3"], MakeContent(Content::Random, 30000, 3));
}

// An MSZIP encoder that writes another type word, to show when the reader keeps its codec.
class Retyped final : public cabwriter::BlockEncoder {
public:
    // Only the type word differs from the normal encoder. The blocks themselves come from the
    // inner MSZIP encoder unchanged, so the reader can decode them as long as the word still
    // selects MSZIP.
    explicit Retyped(uint16_t type) : type_(type), inner_(cabwriter::MakeMszipEncoder()) {}
    uint16_t TypeWord() const override { return type_; }
    void StartFolder() override { inner_->StartFolder(); }
    std::vector<uint8_t> EncodeBlock(std::span<const uint8_t> block) override { return inner_->EncodeBlock(block); }

private:
    uint16_t type_;
    std::unique_ptr<cabwriter::BlockEncoder> inner_;
};

TEST(CabReader, ConsecutiveFoldersWithTheSameTypeWordShareTheCodec) {
    // Returns the allocations of a whole run. Only the second folder's type word varies, so in a
    // difference of two runs everything else cancels out.
    const auto allocationsFor = [](uint16_t secondType) {
        Extraction run;
        std::vector<Folder> folders;
        folders.push_back(Folder{std::make_unique<Retyped>(0x0001), {File("a", MakeContent(Content::Text, 40000, 4))}});
        folders.push_back(Folder{std::make_unique<Retyped>(secondType), {File("b", MakeContent(Content::Text, 40000, 5))}});
        Install(run.host, std::move(folders));
        EXPECT_TRUE(run.Go());
        // Has to hold for a shared codec as well, where the second folder is decoded with the
        // instance the first one used.
        EXPECT_EQ(run.host.files["out/b"], MakeContent(Content::Text, 40000, 5));
        return run.host.totalAllocations;
    };
    // A codec instance takes four allocations: its handle, its state, the input and output buffers.
    EXPECT_EQ(allocationsFor(0x0F01) - allocationsFor(0x0001), 4);
    // 0x00F1 and 0x0001 have the same low four bits and both decode as MSZIP, yet the codec is
    // built anew because the full words differ.
    EXPECT_EQ(allocationsFor(0x00F1) - allocationsFor(0x0001), 4) << "the 16-bit word counts, not the codec";
}

struct HookLog {
    std::vector<std::string> lines;
};
// Global for the same reason as the counters, and cleared by the test before its run.
HookLog gHookLog;
int32_t LogHook(CabBlockHookCall* call) {
    std::string line;
    switch (call->type) {
    case HOOK_NEW_CABINET:
        // Prints the size and first byte of the reserve area, or -1 when there is no area, which
        // keeps a null pointer from being read.
        line = "cabinet reserve " + std::to_string(call->newCabinet.reserveSize) + " first " +
               std::to_string(call->newCabinet.reserve ? call->newCabinet.reserve[0] : -1);
        break;
    case HOOK_NEW_FOLDER:
        line = "folder " + std::to_string(call->newFolder.folderIndex) + " reserve " +
               std::to_string(call->newFolder.reserveSize) + " first " +
               std::to_string(call->newFolder.reserve ? call->newFolder.reserve[0] : -1);
        break;
    default:
        line = "block reserve " + std::to_string(call->dataBlock.reserveSize) + " data " +
               std::to_string(call->dataBlock.cbData) + " split " + std::to_string(call->dataBlock.split);
        // Changes the case of the first letter, since upper and lower case differ by 0x20 in
        // ASCII. With stored data the change must appear in the extracted file.
        call->dataBlock.data[0] ^= 0x20;  // the hook may change the data before decoding
        break;
    }
    gHookLog.lines.push_back(line);
    return 0;
}

TEST(CabReader, ReserveAreasReachTheHook) {
    Extraction run;
    CabinetOptions options;
    options.headerReserve = {7, 8, 9};
    // The writer fills the area itself. The log expects first byte 0 for folder 0 and 1 for folder
    // 1, which shows that each folder gets its own area.
    options.folderReserveSize = 2;
    options.dataReserveSize = 5;
    std::vector<Folder> folders;
    folders.push_back(StoredFolder({File("a", Bytes("first"))}));
    folders.push_back(StoredFolder({File("b", Bytes("second"))}));
    Install(run.host, std::move(folders), options);
    gHookLog = {};
    ASSERT_TRUE(run.Go(LogHook));
    // The reserve sizes 3, 2 and 5 come from the options. The data sizes 5 and 6 are the lengths
    // of "first" and "second", so the reserve bytes are not counted as data.
    EXPECT_EQ(gHookLog.lines, (std::vector<std::string>{"cabinet reserve 3 first 7", "folder 0 reserve 2 first 0",
                                                        "block reserve 5 data 5 split 0", "folder 1 reserve 2 first 1",
                                                        "block reserve 5 data 6 split 0"}));
    EXPECT_EQ(run.host.files["out/a"], Bytes("First"));
    EXPECT_EQ(run.host.files["out/b"], Bytes("Second"));

    Extraction plain;
    options = {};
    // The flag puts the reserve size fields into the header even when they are all 0, so the
    // reader still has to step over them to find the folders.
    options.reservePresent = true;
    Install(plain.host, TwoFiles(MszipFolder), options);
    EXPECT_TRUE(plain.Go()) << "the reserve flag with all sizes 0";
}

// Lets the cabinet and folder calls pass and stops at the first data block, when the file for
// "a.txt" is already open for output.
int32_t AbortAtBlock(CabBlockHookCall* call) { return call->type == HOOK_DATA_BLOCK ? -1 : 0; }

TEST(CabReader, HookCanAbort) {
    Extraction run;
    Install(run.host, TwoFiles(StoredFolder));
    EXPECT_FALSE(run.Go(AbortAtBlock));
    EXPECT_EQ(run.error.code, CABERR_USER_ABORT);
    EXPECT_EQ(run.host.openHandles, 0) << "the output handle the reader held is closed";
}

TEST(CabReader, ReaderServesSeveralExtractions) {
    MemoryHost host;
    Install(host, TwoFiles(MszipFolder));
    CabError error{};
    CabReader* reader = host.CreateReader(&error);
    ASSERT_NE(reader, nullptr);
    for (int i = 0; i < 3; ++i) {
        Recorder recorder;
        // Removes the result of the round before, so a round that writes nothing can't pass on old
        // data. In the first round there is nothing to remove.
        host.files.erase("out/dir\\b.bin");
        EXPECT_TRUE(CabReaderExtract(reader, "cabinet.cab", "", 0, Recorder::Notify, nullptr, &recorder)) << i;
        EXPECT_EQ(host.files["out/dir\\b.bin"], MakeContent(Content::Text, 70000, 1)) << i;
    }
    // The counts are checked only after this call, as the reader holds memory of its own between
    // extractions.
    EXPECT_TRUE(CabReaderDestroy(reader));
    EXPECT_EQ(host.liveAllocations, 0);
    EXPECT_EQ(host.openHandles, 0);
}

TEST(CabReader, CabinetPathIsPutInFrontOfTheName) {
    MemoryHost host;
    Install(host, TwoFiles(StoredFolder));
    host.files["media/cabinet.cab"] = host.files["cabinet.cab"];
    // With the copy under the bare name gone, the extraction can succeed only if the path is used.
    host.files.erase("cabinet.cab");
    CabError error{};
    Recorder recorder;
    CabReader* reader = host.CreateReader(&error);
    // The path brings its own slash; the reader joins path and name without adding a separator.
    EXPECT_TRUE(CabReaderExtract(reader, "cabinet.cab", "media/", 0, Recorder::Notify, nullptr, &recorder));
    EXPECT_EQ(recorder.events[0].name3, "media/");
    // The failure is reported in the record that was handed to CreateReader, not through an
    // argument of this call.
    EXPECT_FALSE(CabReaderExtract(reader, "cabinet.cab", std::string(300, 'p').c_str(), 0, Recorder::Notify, nullptr,
                                  &recorder));
    EXPECT_EQ(error.code, CABERR_CABINET_NOT_FOUND) << "a path above 256 characters";

    // Path and name together may have 257 characters.
    const std::string path(246, 'p');
    host.files[path + "cabinet.cab"] = host.files["media/cabinet.cab"];
    EXPECT_TRUE(CabReaderExtract(reader, "cabinet.cab", path.c_str(), 0, Recorder::Notify, nullptr, &recorder));
    // One character more makes 258. The file does exist under that name, so the error can only
    // come from the length.
    host.files[path + "xcabinet.cab"] = host.files["media/cabinet.cab"];
    EXPECT_FALSE(CabReaderExtract(reader, "xcabinet.cab", path.c_str(), 0, Recorder::Notify, nullptr, &recorder));
    EXPECT_EQ(error.code, CABERR_CABINET_NOT_FOUND);
    CabReaderDestroy(reader);
}

}  // namespace
}  // namespace cabtest
