/*
 * Starts and ends newt's hold on the terminal and counts open modal windows, all under one lock.
 */
#include "setup/ui/screen.h"

#include <newt.h>

namespace setup::ui {
namespace {

// A count, since modal windows nest: a message box can open over the folder chooser.
int modalDepth = 0;

}  // namespace

ScreenSession::ScreenSession() {
    std::lock_guard lock(ScreenMutex());
    newtInit();
    newtCls();
    newtPushHelpLine("  Tab: next control   Enter: press   Alt+letter: press that button   Escape: cancel");
    newtRefresh();
}

ScreenSession::~ScreenSession() {
    std::lock_guard lock(ScreenMutex());
    newtFinished();
}

std::recursive_mutex& ScreenMutex() {
    // Recursive, so a thread that already holds it can call the functions here.
    static std::recursive_mutex mutex;
    return mutex;
}

void EnterModal() {
    std::lock_guard lock(ScreenMutex());
    ++modalDepth;
}

void LeaveModal() {
    std::lock_guard lock(ScreenMutex());
    --modalDepth;
}

bool AnyModalOpen() {
    std::lock_guard lock(ScreenMutex());
    return modalDepth > 0;
}

}  // namespace setup::ui
