/*
 * Shows extraction progress in a newt window while a second thread plays the animation. The
 * constructor builds the form and starts that thread, Show and Hide push and pop the window around
 * the form, and a SetProgress call ends in Redraw. Both threads draw on one screen, so the newt
 * calls and visible_ are touched only under ui::ScreenMutex.
 */
#include "setup/dialogs/terminal_progress_dialog.h"

#include <chrono>
#include <mutex>
#include <newt.h>

#include "setup/assets/animation_clip.h"
#include "setup/ui/screen.h"

namespace setup {
namespace {

constexpr int kWidth = 60;
constexpr int kHeight = 9;
constexpr int kBarWidth = 44;
constexpr int kPermille = 1000;
// How long the finished state of a cabinet stays up before the next window replaces it.
constexpr std::chrono::milliseconds kDoneHold{1000};

}  // namespace

// A total of zero or less counts as full, which also keeps the division from dividing by zero. The
// result rounds down: 226156 of 226157 gives 999, not 1000.
int ProgressPermille(int64_t position, int64_t total) {
    if (total <= 0 || position >= total) return kPermille;
    if (position <= 0) return 0;
    return static_cast<int>(position * kPermille / total);
}

TerminalProgressDialog::TerminalProgressDialog() {
    std::lock_guard lock(ui::ScreenMutex());
    form_ = newtForm(nullptr, nullptr, 0);
    animation_ = newtLabel(1, 0, std::string(kWidth - 2, ' ').c_str());
    // Two lines, so that a long target directory is still shown whole.
    status_ = newtTextbox(1, 3, kWidth - 4, 2, NEWT_FLAG_WRAP);
    newtTextboxSetText(status_, "Initializing... Please wait...");
    bar_ = newtScale(1, 6, kBarWidth, kPermille);
    newtComponent cancel = newtCompactButton(kBarWidth + 4, 6, "Cancel");
    newtFormAddComponents(form_, animation_, status_, bar_, cancel, nullptr);
    const std::vector<std::string>& frames = AnimationFrames();
    if (!frames.empty()) {
        newtLabelSetText(animation_, frames.front().c_str());
        animationPlaying_ = true;
        // Started only when there are frames, so the modulo in PlayAnimation never divides by
        // zero.
        animationThread_ = std::thread([this] { PlayAnimation(); });
    }
}

TerminalProgressDialog::~TerminalProgressDialog() {
    // Joined before this thread takes the screen mutex: the animation locks it each round, so a
    // join while holding it could wait forever.
    if (animationPlaying_) {
        stopAnimation_ = true;
        animationThread_.join();
    }
    Hide();
    std::lock_guard lock(ui::ScreenMutex());
    newtFormDestroy(form_);
}

void TerminalProgressDialog::PlayAnimation() {
    const std::vector<std::string>& frames = AnimationFrames();
    std::size_t frame = 0;
    while (!stopAnimation_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000 / kAnimationFramesPerSecond));
        std::lock_guard lock(ui::ScreenMutex());
        // The frame stays where it is while the window is hidden or a modal one is open, and the
        // animation goes on from there.
        if (!visible_ || ui::AnyModalOpen()) continue;
        frame = (frame + 1) % frames.size();
        newtLabelSetText(animation_, frames[frame].c_str());
        newtRefresh();
    }
}

void TerminalProgressDialog::ShowDone(const std::string& text) {
    ExtractProgressDialog::ShowDone(text);
    // Sleeps without the screen mutex, so the animation keeps moving.
    std::this_thread::sleep_for(kDoneHold);
}

void TerminalProgressDialog::Show() {
    std::lock_guard lock(ui::ScreenMutex());
    // A second push would be left behind by the single pop in Hide.
    if (visible_) return;
    newtCenteredWindow(kWidth, kHeight, "Extract");
    visible_ = true;
    newtDrawForm(form_);  // the controls still show what they showed when last visible
    newtRefresh();
}

void TerminalProgressDialog::Hide() {
    std::lock_guard lock(ui::ScreenMutex());
    if (!visible_) return;
    visible_ = false;
    newtPopWindow();
    newtRefresh();
}

void TerminalProgressDialog::Redraw() {
    std::lock_guard lock(ui::ScreenMutex());
    // newt draws a changed control at once, wherever its window was; hidden, nothing may change.
    if (!visible_) return;
    newtTextboxSetText(status_, StatusText().c_str());
    newtScaleSet(bar_, static_cast<unsigned long long>(ProgressPermille(Position(), Total())));
    newtDrawForm(form_);
    newtRefresh();
}

}  // namespace setup
