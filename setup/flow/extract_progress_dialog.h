// The progress window's state while cabinets are extracted: status text, position and total.
// SetProgress changes them and has the window drawn at once; how it is drawn (a terminal window,
// lines on standard output) belongs to the subclass.
#pragma once

#include <cstdint>
#include <string>

namespace setup {

class ExtractProgressDialog {
public:
    static constexpr int64_t kUnchanged = -1;

    virtual ~ExtractProgressDialog() = default;

    // text nullptr keeps the status text; kUnchanged keeps position or total.
    void SetProgress(const std::string* text, int64_t position, int64_t total);

    int64_t Position() const { return position_; }
    int64_t Total() const { return total_; }
    const std::string& StatusText() const { return statusText_; }

    virtual void Show() = 0;  // centred on the screen
    virtual void Hide() = 0;
    // The end of one cabinet's extraction, as its status text; a window that a person watches
    // holds it for a moment.
    virtual void ShowDone(const std::string& text) { SetProgress(&text, kUnchanged, kUnchanged); }

protected:
    virtual void Redraw() = 0;

private:
    int64_t total_ = 100;
    int64_t position_ = 1;
    std::string statusText_;
};

}  // namespace setup
