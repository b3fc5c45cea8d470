/*
 * Stores the window as pages that move between a list of buffers and a spill file. Writes and
 * copies obtain pages through Fetch, which moves the page's buffer to the front of the list, so
 * the back is the one to evict. The table tells for each page which buffer holds it and whether
 * the file has a copy. The write page is held by pointer between calls, so it must stay resident
 * until writing leaves it.
 */
#include "cabinet/quantum/quantum_paged_window.h"

#include <algorithm>

// A window of 0x8000 bytes gives 2A 00 00 80 00 00; the second byte is 0 from the initialisation.
SpillFileRequest MakeSpillFileRequest(uint32_t windowSize) {
    SpillFileRequest request{};
    request.name[0] = '*';
    for (int i = 0; i < 4; ++i) {
        request.name[2 + i] = static_cast<char>((windowSize >> (8 * i)) & 0xFF);
    }
    return request;
}

bool QuantumPagedWindow::Open(const QuantumHost* host, uint32_t windowSize) {
    if (!host->open || !host->read || !host->write || !host->seek || !host->close) {
        return false;
    }
    const SpillFileRequest request = MakeSpillFileRequest(windowSize);
    const int32_t spill = host->open(request.name, kQuantumSpillOpenFlags, CAB_MODE_READ_WRITE);
    if (spill == -1) {
        return false;
    }
    // Stored before the allocations so that Close can undo a partial opening.
    host_ = host;
    spill_ = spill;
    mask_ = windowSize - 1;
    // A 1024-byte window divides to 0 pages and is raised to 3.
    pageCount_ = std::max(windowSize / kQuantumPageSize, kQuantumMinPages);
    table_ = static_cast<PageEntry*>(host->alloc(pageCount_ * sizeof(PageEntry)));
    if (!table_) {
        Close();
        return false;
    }
    uint32_t buffers = 0;
    // Running out of memory here is acceptable once three buffers exist; fewer buffers than pages
    // only means more spilling.
    while (buffers < pageCount_) {
        auto* buffer = static_cast<Buffer*>(host->alloc(sizeof(Buffer)));
        if (!buffer) {
            break;
        }
        buffer->prev = buffer->next = nullptr;
        PushFront(buffer);
        ++buffers;
    }
    if (buffers < kQuantumMinPages) {
        Close();
        return false;
    }
    Restart();
    return true;
}

// Handles a partly opened window, as each resource is checked separately. Unlink advances front_,
// which ends the loop.
void QuantumPagedWindow::Close() {
    while (Buffer* buffer = front_) {
        Unlink(buffer);
        host_->free(buffer);
    }
    if (table_) {
        host_->free(table_);
        table_ = nullptr;
    }
    if (spill_ != -1) {
        host_->close(spill_);
        spill_ = -1;
    }
    writePage_ = nullptr;
}

// Changed pages are dropped without being saved, and clearing the table makes old spill file
// contents unreachable. writePage_ is nulled before the fetch because Fetch refuses to evict the
// write page.
void QuantumPagedWindow::Restart() {
    for (Buffer* buffer = front_; buffer; buffer = buffer->next) {
        buffer->page = -1;
        buffer->changed = 0;
    }
    std::fill(table_, table_ + pageCount_, PageEntry{nullptr, 0});
    writePage_ = nullptr;
    writePos_ = 0;
    // Cannot fail: the least recently used buffer now holds no page.
    writePage_ = Fetch(0, true);
}

// Needs a valid writePage_, already marked changed by the fetch that obtained it. Moving from
// position 4095 to 4096 fetches page 1 at once, ready for the next byte.
bool QuantumPagedWindow::Write(uint8_t byte) {
    writePage_->data[writePos_ % kQuantumPageSize] = byte;
    writePos_ = (writePos_ + 1) & mask_;
    return writePos_ % kQuantumPageSize != 0 || NextWritePage();
}

// Literal writes don't touch the list, so the write page may have drifted to the back. Fetching it
// again brings it to the front before source pages need buffers.
bool QuantumPagedWindow::Copy(uint32_t source, uint32_t length, uint8_t* out) {
    writePage_ = Fetch(writePos_ / kQuantumPageSize, true);
    if (!writePage_) {
        return false;
    }
    // A window smaller than a page wraps inside page 0.
    const uint32_t span = std::min(mask_ + 1, kQuantumPageSize);
    while (length > 0) {
        const Buffer* from = Fetch(source / kQuantumPageSize, false);
        if (!from) {
            return false;
        }
        const uint32_t sourceOffset = source % span;
        const uint32_t writeOffset = writePos_ % span;
        // Each piece stops at the nearer page end. With source 4090, write position 8000 and
        // length 20, the first piece is 6 bytes and the second 14.
        const uint32_t piece = std::min({length, span - sourceOffset, span - writeOffset});
        // Byte by byte: source and destination may overlap within one page.
        for (uint32_t i = 0; i < piece; ++i) {
            const uint8_t byte = from->data[sourceOffset + i];
            writePage_->data[writeOffset + i] = byte;
            out[i] = byte;
        }
        out += piece;
        length -= piece;
        source = (source + piece) & mask_;
        writePos_ = (writePos_ + piece) & mask_;
        // Runs even when the copy ends exactly on the boundary, since Write expects its page to be
        // present. The source is fetched anew each round because this may evict it.
        if (writePos_ % span == 0 && !NextWritePage()) {
            return false;
        }
    }
    return true;
}

// The full page is no longer the write page, so the fetch may evict it like any other.
bool QuantumPagedWindow::NextWritePage() {
    writePage_ = nullptr;
    writePage_ = Fetch(writePos_ / kQuantumPageSize, true);
    return writePage_ != nullptr;
}

// Returns the page's buffer at the front of the list, or null when a read asks for a page with no
// contents, the only candidate is the write page, or a transfer fails.
QuantumPagedWindow::Buffer* QuantumPagedWindow::Fetch(uint32_t page, bool forWriting) {
    PageEntry& entry = table_[page];
    if (Buffer* buffer = entry.resident) {
        Unlink(buffer);
        PushFront(buffer);
        // Only ever adds the mark: a later read must not hide an unsaved change.
        buffer->changed |= forWriting ? 1u : 0u;
        return buffer;
    }
    if (!entry.written && !forWriting) {
        return nullptr;
    }
    // Used buffers move to the front, so empty ones gather at the back and are taken before
    // anything is evicted.
    Buffer* buffer = back_;
    if (buffer == writePage_) {
        return nullptr;
    }
    if (buffer->page >= 0) {
        const auto evicted = static_cast<uint32_t>(buffer->page);
        // An unchanged page came from the file and still matches it, so it needs no write.
        if (buffer->changed) {
            if (!TransferPage(evicted, buffer->data, true)) {
                return nullptr;
            }
            table_[evicted].written = 1;
        }
        table_[evicted].resident = nullptr;
    }
    Unlink(buffer);
    PushFront(buffer);
    buffer->page = static_cast<int32_t>(page);
    buffer->changed = forWriting ? 1u : 0u;
    entry.resident = buffer;
    if (!entry.written) {
        // A match may reach ahead of the write position into this page; it must not see another
        // page's stale bytes.
        std::fill(buffer->data, buffer->data + kQuantumPageSize, uint8_t{0});
        return buffer;
    }
    // Loaded even for writing, because the bytes ahead of the write position are still window
    // history that matches can reach.
    return TransferPage(page, buffer->data, false) ? buffer : nullptr;
}

// Pages sit in the file at their own index, page 3 at offset 12288. A short transfer counts as
// failure.
bool QuantumPagedWindow::TransferPage(uint32_t page, uint8_t* data, bool toFile) {
    const auto offset = static_cast<int32_t>(page * kQuantumPageSize);
    if (host_->seek(spill_, offset, CAB_SEEK_SET) != offset) {
        return false;
    }
    const int32_t done =
        toFile ? host_->write(spill_, data, kQuantumPageSize) : host_->read(spill_, data, kQuantumPageSize);
    return done == static_cast<int32_t>(kQuantumPageSize);
}

// At either end of the list, front_ or back_ takes the place of the missing neighbour's link.
void QuantumPagedWindow::Unlink(Buffer* buffer) {
    (buffer->prev ? buffer->prev->next : front_) = buffer->next;
    (buffer->next ? buffer->next->prev : back_) = buffer->prev;
    buffer->prev = buffer->next = nullptr;
}

// The buffer must not be in the list already. In an empty list it becomes the back as well.
void QuantumPagedWindow::PushFront(Buffer* buffer) {
    buffer->next = front_;
    buffer->prev = nullptr;
    (front_ ? front_->prev : back_) = buffer;
    front_ = buffer;
}
