// A message box as the installer asks for it: text, caption, buttons, icon, and the answers a box
// can give. Boxes without a caption of their own carry the application title.
#pragma once

#include <string>

namespace setup {

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

inline constexpr const char* kApplicationTitle = "Setup Windows Application";

enum class MessageButtons { kOk, kYesNo };
enum class MessageIcon { kQuestion, kWarning, kStop, kInformation };

struct MessageRequest {
    std::string text;
    std::string caption;
    MessageButtons buttons;
    MessageIcon icon;
};

// A box captioned with the application title.
inline MessageRequest ApplicationMessage(std::string text, MessageButtons buttons, MessageIcon icon) {
    return {std::move(text), kApplicationTitle, buttons, icon};
}

}  // namespace setup
