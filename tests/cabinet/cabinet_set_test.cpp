// Sets of cabinets: blocks split between cabinets, files continued across two and three
// cabinets, declined continued files, the failures of moving to the next cabinet, and sets that
// loop or name their next cabinet with a path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "cabinet/cab_reader.h"
#include "tests/cabinet/cab_fixtures.h"
#include "tests/cabinet/test_data.h"

namespace cabtest {
namespace {

using cabwriter::CabinetOptions;
using cabwriter::FileEntry;
using cabwriter::Folder;

// Walks every cabinet of the set in turn, as an extraction tool does: each walk starts at the
// cabinet named next by the previous walk's first cabinet.
bool ExtractSet(MemoryHost& host, const std::string& first, Recorder& recorder, CabError* error,
                CabBlockHookFn hook = nullptr) {
    // The caller owns `error`, so a test can still read the code after the reader is destroyed.
    CabReader* reader = host.CreateReader(error);
    bool ok = CabReaderExtract(reader, first.c_str(), "", 0, Recorder::Notify, hook, &recorder);
    // An empty next name marks the last cabinet. A failed walk stops the loop too, and the reader
    // is destroyed on both ways out.
    while (ok && CabReaderNextCabinet(reader)[0] != '\0')
        ok = CabReaderExtractNext(reader, 0, Recorder::Notify, hook, &recorder);
    CabReaderDestroy(reader);
    return ok;
}

// Seeds count up from 1 in list order, so a test can rebuild the content of the third file with
// seed 3 without keeping a copy.
std::vector<FileEntry> Files(const std::vector<std::pair<std::string, size_t>>& sizes, Content kind) {
    std::vector<FileEntry> files;
    uint32_t seed = 1;
    for (const auto& [name, size] : sizes) files.push_back(File(name, MakeContent(kind, size, seed++)));
    return files;
}

// `capacity` is the limit of data bytes per cabinet, and `cabinets` is the number of cabinets the
// writer must then produce.
struct SetCase {
    const char* name;
    uint32_t capacity;
    size_t cabinets;
};

// The hook is a plain function without captured state, so its count lives in a global that the
// test resets before each extraction.
int32_t gSplitPieces = 0;
int32_t CountSplits(CabBlockHookCall* call) {
    if (call->type == HOOK_DATA_BLOCK && call->dataBlock.split) ++gSplitPieces;
    return 0;
}

// The stored folder holds 182100 bytes and the second folder at most about 40000 more, which needs
// two cabinets at 120000 bytes and three at 80000. "large" alone exceeds both limits, so it has to
// continue from one cabinet into the next; at 80000 it touches all three.
TEST(CabinetSet, EveryFileComesOutOnceFromTwoAndThreeCabinets) {
    const std::vector<std::pair<std::string, size_t>> sizes = {
        {"small", 100}, {"empty", 0}, {"medium", 20000}, {"large", 150000}, {"tail1", 5000}, {"tail2", 7000}};
    const SetCase cases[] = {{"two cabinets", 120000, 2}, {"three cabinets", 80000, 3}};
    for (const SetCase& c : cases) {
        for (Content kind : {Content::Random, Content::Text}) {
            MemoryHost host;
            CabinetOptions options;
            options.maxDataPerCabinet = c.capacity;
            std::vector<Folder> folders;
            folders.push_back(StoredFolder(Files(sizes, kind)));
            folders.push_back(MszipFolder(Files({{"after", 40000}}, kind)));
            const auto names = Install(host, std::move(folders), options);
            ASSERT_EQ(names.size(), c.cabinets) << c.name << " " << ContentName(kind);

            Recorder recorder;
            CabError error{};
            gSplitPieces = 0;
            ASSERT_TRUE(ExtractSet(host, names[0], recorder, &error, CountSplits))
                << c.name << " " << ContentName(kind) << " error " << error.code;
            // Guards the test itself: without a split block the set would not exercise the joining
            // of the two pieces.
            EXPECT_GT(gSplitPieces, 0) << c.name << ": a block is split";
            // A continued file is listed in more than one cabinet. Comparing the full sorted list,
            // and not just looking for names, shows that it is offered for copying a single time.
            std::vector<std::string> copied = recorder.Names(NOTIFY_COPY_FILE);
            std::sort(copied.begin(), copied.end());
            EXPECT_EQ(copied, (std::vector<std::string>{"after", "empty", "large", "medium", "small", "tail1", "tail2"}))
                << c.name;
            // Repeats the numbering used by Files. "after" came from a call of its own, so its
            // seed is 1 again.
            uint32_t seed = 1;
            for (const auto& [name, size] : sizes)
                EXPECT_EQ(host.files["out/" + name], MakeContent(kind, size, seed++)) << c.name << " " << name;
            EXPECT_EQ(host.files["out/after"], MakeContent(kind, 40000, 1)) << c.name;
            // Moving between cabinets opens and closes files and buffers repeatedly; both counts
            // must be back at zero once the reader is gone.
            EXPECT_EQ(host.openHandles, 0);
            EXPECT_EQ(host.liveAllocations, 0);
        }
    }
}

TEST(CabinetSet, RandomLayoutsExtractCompletely) {
    // Folder counts, file sizes (empty ones included), encodings and cabinet sizes drawn at random.
    for (int seed = 1; seed <= 12; ++seed) {
        // The loop number seeds the generator and appears in the failure messages, so a failing
        // layout can be picked out and run again.
        std::mt19937 rng(static_cast<uint32_t>(seed));
        MemoryHost host;
        CabinetOptions options;
        // Limits run from 9000 to 68999 bytes, and files reach 89999 bytes, so a single file may
        // run through many cabinets.
        options.maxDataPerCabinet = 9000 + rng() % 60000;
        options.dataReserveSize = static_cast<uint8_t>(rng() % 3);
        std::vector<Folder> folders;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> expected;
        const int folderCount = 1 + static_cast<int>(rng() % 4);
        for (int f = 0; f < folderCount; ++f) {
            std::vector<FileEntry> files;
            // Zero is possible, which puts folders without files into the set as well.
            const int fileCount = static_cast<int>(rng() % 6);
            for (int i = 0; i < fileCount; ++i) {
                const size_t size = rng() % 4 == 0 ? 0 : rng() % 90000;
                // Folder and file number together keep the names distinct; a repeated name would
                // overwrite an earlier output in the host.
                const std::string name = "f" + std::to_string(f) + "_" + std::to_string(i);
                auto data = MakeContent(rng() % 2 ? Content::Random : Content::Text, size, static_cast<uint32_t>(rng()));
                // The expected copy has to be taken here, before the data is moved into the file
                // entry.
                expected.emplace_back(name, data);
                files.push_back(File(name, std::move(data)));
            }
            folders.push_back(rng() % 2 ? StoredFolder(std::move(files)) : MszipFolder(std::move(files)));
        }
        const auto names = Install(host, std::move(folders), options);
        Recorder recorder;
        CabError error{};
        ASSERT_TRUE(ExtractSet(host, names[0], recorder, &error)) << "seed " << seed << " error " << error.code;
        // Indexing host.files below creates a missing entry as empty, so a lost empty file would
        // show up only in this count.
        EXPECT_EQ(recorder.Names(NOTIFY_COPY_FILE).size(), expected.size()) << "seed " << seed;
        for (const auto& [name, data] : expected) EXPECT_EQ(host.files["out/" + name], data) << "seed " << seed << " " << name;
    }
}

// "first" covers bytes 10000 to 40000 of the folder and so crosses the limit of 30000; random data
// hardly shrinks under MSZIP. "second" lies behind it in the next cabinet, so the reader has to
// get past the declined data and still decode what follows correctly.
TEST(CabinetSet, ADeclinedContinuedFileIsSkippedInTheNextCabinet) {
    MemoryHost host;
    CabinetOptions options;
    options.maxDataPerCabinet = 30000;
    std::vector<Folder> folders;
    folders.push_back(MszipFolder(Files({{"head", 10000}, {"first", 30000}, {"second", 4000}}, Content::Random)));
    const auto names = Install(host, std::move(folders), options);
    ASSERT_EQ(names.size(), 2u);

    Recorder recorder;
    // Answering a copy notification with 0 declines the file; other notifications get the
    // recorder's usual answer.
    recorder.answer = [](int32_t type, CabNotification* n) {
        return type == NOTIFY_COPY_FILE && std::string(n->name1) == "first" ? 0 : kUseDefaultAnswer;
    };
    CabError error{};
    ASSERT_TRUE(ExtractSet(host, names[0], recorder, &error)) << error.code;
    EXPECT_EQ(host.files.count("out/first"), 0u);
    // The seeds follow the positions in the list above: "second" is the third file and "head" the
    // first.
    EXPECT_EQ(host.files["out/second"], MakeContent(Content::Random, 4000, 3));
    EXPECT_EQ(host.files["out/head"], MakeContent(Content::Random, 10000, 1));
}

// Each case spoils the second cabinet of a two-cabinet set in another way. The reader is expected
// to ask for the next cabinet, fail with what it finds, and ask again with the reason in the
// notification.
TEST(CabinetSet, FailuresOfTheNextCabinet) {
    const struct {
        const char* name;
        void (*damage)(MemoryHost& host, const std::vector<std::string>& names);
        int32_t reported;
    } cases[] = {
        {"missing", [](MemoryHost& h, const std::vector<std::string>& n) { h.files.erase(n[1]); },
         CABERR_CABINET_NOT_FOUND},
        {"another set",
         [](MemoryHost& h, const std::vector<std::string>& n) { CabPutU16(&h.files[n[1]][cfheader::kSetID], 1); },
         CABERR_WRONG_CABINET},
        {"not a cabinet", [](MemoryHost& h, const std::vector<std::string>& n) { h.files[n[1]] = Bytes("MSCX"); },
         CABERR_NOT_A_CABINET},
        {"other reserve sizes",
         [](MemoryHost& h, const std::vector<std::string>& n) {
             // Builds the same set in a separate host, but with 4 reserved bytes per data block,
             // and puts its second cabinet in place of the real one. The cabinet is well formed
             // and only disagrees with the first.
             MemoryHost scratch;
             CabinetOptions options;
             options.maxDataPerCabinet = 30000;
             options.dataReserveSize = 4;
             std::vector<Folder> folders;
             folders.push_back(StoredFolder(Files({{"big", 50000}}, Content::Random)));
             const auto other = Install(scratch, std::move(folders), options);
             h.files[n[1]] = scratch.files[other[1]];
         },
         CABERR_RESERVE_MISMATCH},
    };
    for (const auto& c : cases) {
        MemoryHost host;
        CabinetOptions options;
        options.maxDataPerCabinet = 30000;
        std::vector<Folder> folders;
        folders.push_back(StoredFolder(Files({{"big", 50000}}, Content::Random)));
        const auto names = Install(host, std::move(folders), options);
        // The damage comes after writing, so the first cabinet stays intact and still names the
        // second.
        c.damage(host, names);
        Recorder recorder;
        CabError error{};
        EXPECT_FALSE(Extract(host, names[0], recorder, &error)) << c.name;
        // The final code tells only that the caller gave up. The actual cause is found in the
        // second notification, which is why the events are searched below.
        EXPECT_EQ(error.code, CABERR_USER_ABORT) << c.name;
        std::vector<Event> next;
        for (const Event& e : recorder.events)
            if (e.type == NOTIFY_NEXT_CABINET) next.push_back(e);
        ASSERT_EQ(next.size(), 2u) << c.name << ": asked again after the failed attempt";
        // The first request precedes any attempt to open the cabinet, so it carries no error. The
        // second repeats the same name and index, since the reader has not moved on.
        EXPECT_EQ(next[0].error, 0) << c.name;
        EXPECT_EQ(next[1].error, c.reported) << c.name;
        EXPECT_EQ(next[1].name1, names[1]) << c.name;
        EXPECT_EQ(next[1].cabinetIndex, 1) << c.name;
        EXPECT_EQ(host.openHandles, 0) << c.name;
    }
}

TEST(CabinetSet, TheCallbackMayChangeThePathOfTheNextCabinet) {
    MemoryHost host;
    CabinetOptions options;
    options.maxDataPerCabinet = 30000;
    std::vector<Folder> folders;
    folders.push_back(MszipFolder(Files({{"big", 50000}}, Content::Random)));
    const auto names = Install(host, std::move(folders), options);
    // The second cabinet now exists only under disk2/, so extraction can succeed only if the
    // reader uses the path written by the callback.
    host.files["disk2/" + names[1]] = host.files[names[1]];
    host.files.erase(names[1]);
    Recorder recorder;
    recorder.answer = [](int32_t type, CabNotification* n) {
        // The callback changes the path by writing into the notification's own buffer. The closing
        // '/' is part of the path, matching the key under which the cabinet was stored.
        if (type == NOTIFY_NEXT_CABINET) std::strcpy(n->name3, "disk2/");
        return kUseDefaultAnswer;
    };
    CabError error{};
    ASSERT_TRUE(Extract(host, names[0], recorder, &error)) << error.code;
    EXPECT_EQ(host.files["out/big"], MakeContent(Content::Random, 50000, 1));
}

// Covers sets that would send a reader round in circles or into another directory. Even a caller
// that agrees to go on must get an error, and the reader must not keep asking.
TEST(CabinetSet, LoopsAndNextNamesWithAPathEndTheWalk) {
    const struct {
        const char* name;
        std::vector<std::string> names;  // of the set's cabinets; a repeated name leads back to the first
        bool startAtSecond;              // walk the second cabinet, then the one it names
        int32_t code;
    } cases[] = {
        {"a cabinet that names itself", {"a.cab", "a.cab"}, false, CABERR_SET_LOOP},
        {"two that name each other, followed for a file", {"a.cab", "b.cab", "a.cab"}, false, CABERR_SET_LOOP},
        {"two that name each other, walked in turn", {"a.cab", "b.cab", "a.cab"}, true, CABERR_SET_LOOP},
        {"a next name with '/'", {"a.cab", "d/b.cab"}, false, CABERR_NEXT_NAME_REFUSED},
        {"a next name with '\\'", {"a.cab", "d\\b.cab"}, false, CABERR_NEXT_NAME_REFUSED},
        {"a next name '..'", {"a.cab", ".."}, false, CABERR_NEXT_NAME_REFUSED},
    };
    for (const auto& c : cases) {
        MemoryHost host;
        CabinetOptions options;
        // The files hold 50100 bytes, which fill two cabinets at 30000 bytes each and three at
        // 20000, matching the number of names in the case.
        options.maxDataPerCabinet = c.names.size() == 2 ? 30000 : 20000;
        // The writer takes the names from the case, so the next name inside a cabinet can point
        // back to an earlier one or contain a path.
        options.cabinetName = [&c](unsigned i) { return c.names[i]; };
        std::vector<Folder> folders;
        folders.push_back(StoredFolder(Files({{"small", 100}, {"big", 50000}}, Content::Random)));
        auto images = cabwriter::WriteCabinets(folders, options);
        ASSERT_EQ(images.size(), c.names.size()) << c.name;
        // A repeated name is the earlier cabinet; the named place of a refused name holds the real one.
        for (auto& image : images) host.files.emplace(image.name, std::move(image.bytes));
        Recorder recorder;
        // Asked for the next cabinet, this caller always says go on, as a naive installer does.
        recorder.answer = [](int32_t type, CabNotification*) { return type == NOTIFY_NEXT_CABINET ? 1 : kUseDefaultAnswer; };
        // Declining the files keeps the reader from following one into the next cabinet, so the
        // loop has to be noticed between separate walks: b.cab leads to a.cab, which names b.cab
        // again.
        if (c.startAtSecond)
            recorder.answer = [](int32_t type, CabNotification*) { return type == NOTIFY_COPY_FILE ? 0 : kUseDefaultAnswer; };
        CabError error{};
        EXPECT_FALSE(ExtractSet(host, c.startAtSecond ? c.names[1] : c.names[0], recorder, &error)) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name;
        // One request per step to a further cabinet is the most allowed: one for two names, two
        // for three. A repeated request after the refusal would reach the limit.
        EXPECT_LT(recorder.Names(NOTIFY_NEXT_CABINET).size(), c.names.size()) << c.name << ": not asked again";
        // "small" lies at the start of the first cabinet and is written before the bad next name
        // matters. In the walk from the second cabinet the files are declined, so it must be
        // absent.
        EXPECT_EQ(host.files.count("out/small"), c.startAtSecond ? 0u : 1u) << c.name;
        EXPECT_EQ(host.openHandles, 0) << c.name;
    }
}

}  // namespace
}  // namespace cabtest
