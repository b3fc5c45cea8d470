// The terminal session that every window of the dialog layer draws in. One session exists at a
// time; the screen lock serialises drawing between the user-interface thread and the progress
// window's animation, which draws only while no modal window is open.
#pragma once

#include <mutex>

namespace setup::ui {

class ScreenSession {
public:
    ScreenSession();   // takes over the terminal
    ~ScreenSession();  // gives it back as it was
    ScreenSession(const ScreenSession&) = delete;
    ScreenSession& operator=(const ScreenSession&) = delete;
};

std::recursive_mutex& ScreenMutex();

// Modal windows count themselves in and out; the animation stays still while any is open.
void EnterModal();
void LeaveModal();
bool AnyModalOpen();

}  // namespace setup::ui
