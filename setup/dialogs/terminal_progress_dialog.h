// The progress window in the terminal: caption "Extract", the animation, the status line, the bar
// and a Cancel button without effect. Modeless: it stays on screen while the extraction runs on
// the same thread, and its animation plays on a thread of its own until the window is destroyed.
#pragma once

#include <atomic>
#include <thread>

#include "setup/flow/extract_progress_dialog.h"

struct newtComponent_struct;

namespace setup {

class TerminalProgressDialog : public ExtractProgressDialog {
public:
    static constexpr int kStatusText = 2114;
    static constexpr int kProgressBar = 2106;
    static constexpr int kAnimation = 2107;

    TerminalProgressDialog();
    ~TerminalProgressDialog() override;

    void Show() override;
    void Hide() override;
    void ShowDone(const std::string& text) override;

protected:
    void Redraw() override;

private:
    void PlayAnimation();

    newtComponent_struct* form_ = nullptr;
    newtComponent_struct* animation_ = nullptr;
    newtComponent_struct* status_ = nullptr;
    newtComponent_struct* bar_ = nullptr;
    bool visible_ = false;
    bool animationPlaying_ = false;
    std::atomic<bool> stopAnimation_{false};
    std::thread animationThread_;
};

// The part of the bar that is filled, in thousandths: 1000 only once position reaches total.
int ProgressPermille(int64_t position, int64_t total);

}  // namespace setup
