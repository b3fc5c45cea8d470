// In-memory host callbacks for driving the cabinet reader in tests and fuzzers: named byte
// vectors stand for files, allocations are counted (and can be made to fail), and a recording
// notify callback keeps every notification and answers by a policy the test may change.
// One MemoryHost is current at a time; the plain callback functions act on it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cabinet/cab_reader.h"

namespace cabtest {

class MemoryHost {
public:
    MemoryHost();   // becomes the current host
    ~MemoryHost();  // frees deferred blocks; the previous host becomes current again
    MemoryHost(const MemoryHost&) = delete;
    MemoryHost& operator=(const MemoryHost&) = delete;

    static MemoryHost& Current();

    std::map<std::string, std::vector<uint8_t>> files;
    // Allocations left before alloc starts failing; -1 for no limit.
    long allocationsLeft = -1;
    // Frees only mark blocks dead until the host ends, so a destroyed handle can still be inspected.
    bool deferFrees = false;
    long liveAllocations = 0;
    long totalAllocations = 0;
    int openHandles = 0;
    // When not empty, an open of any other missing name (without create) opens this file.
    std::string fallbackFile;
    // Writes fail once this many bytes have been written in all; 0 for no limit.
    size_t writeLimit = 0;

    CabReader* CreateReader(CabError* error);

    // The seven host callbacks.
    static void* Alloc(uint32_t size);
    static void Free(void* memory);
    static int32_t Open(const char* name, uint32_t flags, uint32_t mode);
    static int32_t Read(int32_t handle, void* buffer, uint32_t count);
    static int32_t Write(int32_t handle, const void* buffer, uint32_t count);
    static int32_t Close(int32_t handle);
    static int32_t Seek(int32_t handle, int32_t offset, int32_t origin);

private:
    struct OpenFile {
        std::string name;
        uint32_t position;
    };
    std::map<int32_t, OpenFile> handles_;
    int32_t nextHandle_ = 3;
    size_t written_ = 0;
    std::vector<void*> deferred_;
    MemoryHost* previous_;
};

// One notification as the recorder saw it.
struct Event {
    int32_t type;
    std::string name1;
    std::string name2;
    std::string name3;
    int32_t size;
    uint16_t folder;
    uint16_t attribs;
    uint16_t date;
    uint16_t time;
    uint16_t setID;
    uint16_t cabinetIndex;
    int32_t error;
};

// Records notifications (pass it as the user value with Recorder::Notify). By default it
// extracts every offered file into the host file "out/<name1>", continues at every other
// notification, and gives up on a next cabinet that has failed to open once.
struct Recorder {
    std::vector<Event> events;
    // Consulted first when set; returning kUseDefaultAnswer falls back to the default answer.
    std::function<int32_t(int32_t type, CabNotification* n)> answer;

    static int32_t Notify(int32_t type, CabNotification* n);
    int32_t DefaultAnswer(int32_t type, CabNotification* n);
    std::vector<std::string> Names(int32_t type) const;
};

inline constexpr int32_t kUseDefaultAnswer = -2;

// Runs one extraction of `cabinet` (with path "") on a new reader; destroys the reader.
bool Extract(MemoryHost& host, const std::string& cabinet, Recorder& recorder, CabError* error,
             CabBlockHookFn hook = nullptr);

}  // namespace cabtest
