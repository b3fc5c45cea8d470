// Holds back what the process writes to standard output (through stdio and descriptor 1 alike)
// in an anonymous memory file, so that the caller can decide what of it goes out.
#pragma once

#include <string>

namespace platform {

class OutputCapture {
public:
    OutputCapture() = default;
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;
    ~OutputCapture();

    // From now on standard output goes into the capture; false (and nothing changed) when no
    // memory file can be had.
    bool Start();
    // Standard output is the old one again; returns what was written since Start.
    std::string Stop();

private:
    int saved_ = -1;    // the real standard output while capturing
    int capture_ = -1;  // the memory file
};

}  // namespace platform
