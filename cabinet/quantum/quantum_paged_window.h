// The paged window: the Quantum window kept in 4096-byte pages, of which as many as the host would
// allocate stay resident in least-recently-used buffers while the rest go to a spill file that the
// host opens on the request "*". Positions run modulo the window size, as in the in-memory window;
// a window smaller than three pages uses only its own pages of the (at least three) table entries.
// Any failed fetch is final until Restart: the caller stops decoding on a false result.
#pragma once

#include <cstdint>

#include "cabinet/quantum/quantum_host.h"

inline constexpr uint32_t kQuantumPageSize = 4096;
inline constexpr uint32_t kQuantumMinPages = 3;
inline constexpr uint32_t kQuantumSpillOpenFlags = CAB_OPEN_BINARY | CAB_OPEN_CREATE | CAB_OPEN_READ_WRITE;

// The name handed to the open callback instead of a file: "*", 0, the window size little-endian.
struct SpillFileRequest {
    char name[6];
};
SpillFileRequest MakeSpillFileRequest(uint32_t windowSize);

class QuantumPagedWindow {
public:
    // Opens the spill file and allocates the page table and buffers; on false nothing is held.
    bool Open(const QuantumHost* host, uint32_t windowSize);
    // Frees every buffer and the table and closes the spill file.
    void Close();
    // Forgets every page and starts writing at position 0.
    void Restart();

    bool Write(uint8_t byte);
    // Copies length bytes from window position source to the write position and to out.
    bool Copy(uint32_t source, uint32_t length, uint8_t* out);

private:
    struct Buffer {
        Buffer* prev;
        Buffer* next;
        int32_t page;  // -1: none
        uint32_t changed;
        uint8_t data[kQuantumPageSize];
    };
    struct PageEntry {
        Buffer* resident;
        uint32_t written;  // the page has a copy in the spill file
    };

    Buffer* Fetch(uint32_t page, bool forWriting);
    bool TransferPage(uint32_t page, uint8_t* data, bool toFile);
    void Unlink(Buffer* buffer);
    void PushFront(Buffer* buffer);
    bool NextWritePage();

    const QuantumHost* host_ = nullptr;
    int32_t spill_ = -1;
    uint32_t mask_ = 0;
    uint32_t pageCount_ = 0;
    PageEntry* table_ = nullptr;
    Buffer* front_ = nullptr;
    Buffer* back_ = nullptr;
    Buffer* writePage_ = nullptr;
    uint32_t writePos_ = 0;
};
