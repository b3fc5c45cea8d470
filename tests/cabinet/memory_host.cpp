// In-memory files, counted allocations and the recording notify callback.
#include "tests/cabinet/memory_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace cabtest {

namespace {
// The reader's callbacks carry no context argument, so they find their host through this pointer.
// It is null while no host exists.
MemoryHost* gCurrent = nullptr;
}

// Hosts nest like a stack: previous_ is set before the body replaces gCurrent. They must therefore
// end in reverse order of creation.
MemoryHost::MemoryHost() : previous_(gCurrent) { gCurrent = this; }

MemoryHost::~MemoryHost() {
    for (void* block : deferred_) std::free(block);
    gCurrent = previous_;
}

MemoryHost& MemoryHost::Current() { return *gCurrent; }

// The callbacks act on whichever host is current when they run, not on the one this is called on,
// so this host must be current while the reader is used.
CabReader* MemoryHost::CreateReader(CabError* error) {
    return CabReaderCreate(Alloc, Free, Open, Read, Write, Close, Seek, -1, error);
}

// With allocationsLeft at 1 the first call succeeds and the second returns null, while a negative
// value is never counted down. Blocks come zeroed, and a size of 0 still gets one byte, so null
// means failure only.
void* MemoryHost::Alloc(uint32_t size) {
    MemoryHost& h = Current();
    if (h.allocationsLeft == 0) return nullptr;
    if (h.allocationsLeft > 0) --h.allocationsLeft;
    void* block = std::calloc(1, size == 0 ? 1 : size);
    if (block != nullptr) {
        ++h.liveAllocations;
        ++h.totalAllocations;
    }
    return block;
}

void MemoryHost::Free(void* memory) {
    if (memory == nullptr) return;
    MemoryHost& h = Current();
    // The count drops for deferred blocks too, so leak checks work the same with deferFrees set.
    --h.liveAllocations;
    if (h.deferFrees)
        h.deferred_.push_back(memory);
    else
        std::free(memory);
}

int32_t MemoryHost::Open(const char* name, uint32_t flags, uint32_t) {
    MemoryHost& h = Current();
    std::string key = name;
    // The fallback applies only to plain opens of a missing name. A create always acts on the name
    // asked for.
    if (!(flags & CAB_OPEN_CREATE) && !h.files.count(key) && !h.fallbackFile.empty()) key = h.fallbackFile;
    if (flags & CAB_OPEN_CREATE) {
        // Creating without truncation keeps the bytes of an existing file; a missing one is added
        // empty.
        if (flags & CAB_OPEN_TRUNCATE || !h.files.count(key)) h.files[key].clear();
    } else if (!h.files.count(key)) {
        return -1;
    }
    // Numbers are not reused, so a handle that was closed fails in later calls instead of reaching
    // another file.
    const int32_t handle = h.nextHandle_++;
    h.handles_[handle] = OpenFile{key, 0};
    ++h.openHandles;
    return handle;
}

int32_t MemoryHost::Read(int32_t handle, void* buffer, uint32_t count) {
    MemoryHost& h = Current();
    auto it = h.handles_.find(handle);
    if (it == h.handles_.end()) return -1;
    const std::vector<uint8_t>& bytes = h.files[it->second.name];
    // A position beyond the end is pulled back to the size, so such a read returns 0 bytes.
    const uint32_t at = std::min<uint32_t>(it->second.position, static_cast<uint32_t>(bytes.size()));
    const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(bytes.size()) - at);
    if (n > 0) std::memcpy(buffer, bytes.data() + at, n);
    it->second.position = at + n;
    return static_cast<int32_t>(n);
}

int32_t MemoryHost::Write(int32_t handle, const void* buffer, uint32_t count) {
    MemoryHost& h = Current();
    auto it = h.handles_.find(handle);
    if (it == h.handles_.end()) return -1;
    // A write over the limit fails whole and stores nothing: with a limit of 100 and 90 written,
    // 20 more bytes return -1. The total covers all files of the host, overwritten bytes included.
    if (h.writeLimit != 0 && h.written_ + count > h.writeLimit) return -1;
    h.written_ += count;
    std::vector<uint8_t>& bytes = h.files[it->second.name];
    const uint32_t at = it->second.position;
    // After a seek past the end, the gap is filled with zeros.
    if (bytes.size() < at + count) bytes.resize(at + count);
    if (count > 0) std::memcpy(bytes.data() + at, buffer, count);
    it->second.position = at + count;
    return static_cast<int32_t>(count);
}

int32_t MemoryHost::Close(int32_t handle) {
    MemoryHost& h = Current();
    if (h.handles_.erase(handle) == 0) return -1;
    --h.openHandles;
    return 0;
}

int32_t MemoryHost::Seek(int32_t handle, int32_t offset, int32_t origin) {
    MemoryHost& h = Current();
    auto it = h.handles_.find(handle);
    if (it == h.handles_.end()) return -1;
    const int64_t size = static_cast<int64_t>(h.files[it->second.name].size());
    int64_t base = origin == CAB_SEEK_SET ? 0 : origin == CAB_SEEK_CUR ? it->second.position : size;
    if (origin < CAB_SEEK_SET || origin > CAB_SEEK_END) return -1;
    // The sum is made in 64 bits, so it can't overflow before the range check. Targets past the
    // end of the file are allowed.
    const int64_t target = base + offset;
    if (target < 0 || target > INT32_MAX) return -1;
    it->second.position = static_cast<uint32_t>(target);
    return static_cast<int32_t>(target);
}

int32_t Recorder::Notify(int32_t type, CabNotification* n) {
    auto* self = static_cast<Recorder*>(n->user);
    // The event is recorded before any answer is chosen, so a notification that ends the
    // extraction is still in the list. Names are copied, with null kept as an empty string.
    self->events.push_back(Event{type, n->name1 ? n->name1 : "", n->name2 ? n->name2 : "", n->name3 ? n->name3 : "",
                                 n->size, n->folder, n->attribs, n->date, n->time, n->setID, n->cabinetIndex,
                                 n->error});
    if (self->answer) {
        const int32_t given = self->answer(type, n);
        if (given != kUseDefaultAnswer) return given;
    }
    return self->DefaultAnswer(type, n);
}

int32_t Recorder::DefaultAnswer(int32_t type, CabNotification* n) {
    switch (type) {
    case NOTIFY_COPY_FILE:
        return MemoryHost::Open(("out/" + std::string(n->name1)).c_str(), CAB_OPEN_CREATE | CAB_OPEN_TRUNCATE | CAB_OPEN_READ_WRITE,
                                CAB_MODE_READ_WRITE);
    case NOTIFY_CLOSE_FILE_INFO:
        MemoryHost::Close(n->file);
        return 1;
    case NOTIFY_NEXT_CABINET:
        // A nonzero error means that the last try to open the cabinet failed. Answering 1 again
        // would repeat the same failing open.
        return n->error != 0 ? -1 : 1;
    case NOTIFY_ENUMERATE:
        return 0;
    default:
        return 0;
    }
}

std::vector<std::string> Recorder::Names(int32_t type) const {
    std::vector<std::string> names;
    for (const Event& e : events)
        if (e.type == type) names.push_back(e.name1);
    return names;
}

// The host must be the current one. Success is saved first because the reader is destroyed on both
// outcomes.
bool Extract(MemoryHost& host, const std::string& cabinet, Recorder& recorder, CabError* error, CabBlockHookFn hook) {
    CabReader* reader = host.CreateReader(error);
    if (reader == nullptr) return false;
    const bool ok = CabReaderExtract(reader, cabinet.c_str(), "", 0, Recorder::Notify, hook, &recorder);
    CabReaderDestroy(reader);
    return ok;
}

}  // namespace cabtest
