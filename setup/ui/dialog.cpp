/*
 * Keeps the controls' texts, enabling and the focus in a model and treats the newt form as a view
 * that can be destroyed and rebuilt from it. Each pass of DoModal rebuilds the form if asked, runs
 * it until a key, button or timer ends the run, takes typed text and focus back into the model,
 * and only then passes a press to OnCommand. A changed text goes straight to a live edit or
 * static, while enabling waits for the next rebuild.
 */
#include "setup/ui/dialog.h"

#include <algorithm>
#include <cctype>
#include <newt.h>

#include "platform/text_limit.h"
#include "setup/ui/keys.h"
#include "setup/ui/screen.h"

namespace setup::ui {
namespace {

// Short enough that focus moves show their effect at once, long enough to stay idle.
constexpr int kPollMs = 100;

// Every key an edit takes may change its text: the form returns before the next key, so that
// enabling that follows the text applies to the very next Tab.
int ReturnAfterEditKey(newtComponent, void*, int key, int) {
    // The key is returned unchanged, so the entry still takes it; the pushed-back key is then read
    // next, matches a hot key of the form and ends the run.
    RequestFormReturn();
    return key;
}

std::string UnixLines(const std::string& text) {
    std::string lines;
    for (char c : text)
        if (c != '\r') lines += c;
    return lines;
}

bool IsButton(ControlKind kind) { return kind == ControlKind::kPushButton || kind == ControlKind::kDefaultPushButton; }

// A disabled button keeps its place but shows no brackets, so it reads as text, not as a button.
std::string DisabledButtonText(const std::string& text) { return "  " + WithoutAccelerators(text) + "  "; }

// A one-line sunken text reads as a field: the text in brackets that span the control's width.
std::string SunkenField(const std::string& text, int width) {
    // The brackets count towards the width: at width 10 the text is cut and then padded with
    // blanks to 8 characters.
    std::string inner = platform::CutText(text, static_cast<std::size_t>(width - 2));
    inner.resize(static_cast<std::size_t>(width - 2), ' ');
    return "[" + inner + "]";
}

}  // namespace

Dialog::Dialog(std::string caption, int width, int height) : caption_(std::move(caption)), width_(width), height_(height) {}

Dialog::~Dialog() { DestroyForm(); }

void Dialog::AddControl(const ControlSpec& layout) { controls_.push_back({layout}); }

Dialog::Control* Dialog::Find(int id) {
    // kNoId matches nothing, so captions that share it cannot be addressed. The pointer leads into
    // controls_, and a later AddControl can invalidate it.
    for (Control& control : controls_)
        if (control.layout.id == id && id != kNoId) return &control;
    return nullptr;
}

const Dialog::Control* Dialog::Find(int id) const { return const_cast<Dialog*>(this)->Find(id); }

void Dialog::SetText(int id, const std::string& text) {
    Control* control = Find(id);
    if (control == nullptr) return;
    control->layout.text = text;
    if (control->component != nullptr) PushToComponent(*control);
}

std::string Dialog::GetText(int id) const {
    const Control* control = Find(id);
    return control == nullptr ? std::string() : control->layout.text;
}

void Dialog::EnableControl(int id, bool enabled) {
    Control* control = Find(id);
    if (control == nullptr || control->layout.enabled == enabled) return;
    control->layout.enabled = enabled;
    // An enabled button and a disabled one are different newt components, so the form must be
    // rebuilt. It is only marked here because PullChanges may be running, whose loop still reads
    // the present components.
    rebuild_ = true;
}

void Dialog::SetFocus(int id) {
    Control* control = Find(id);
    if (control == nullptr || !control->layout.enabled) return;
    bool changed = focusId_ != id;
    // Stored before OnSetFocus, so that PullChanges does not report the same move a second time.
    // Before the form exists only this number is kept, and BuildForm applies it.
    focusId_ = id;
    if (form_ != nullptr && control->component != nullptr) newtFormSetCurrent(form_, control->component);
    if (changed) OnSetFocus(id);
}

void Dialog::EndDialog(int result) {
    result_ = result;
    running_ = false;
}

void Dialog::OnCommand(int id) {
    if (id == 1 || id == kCancelCommand) EndDialog(id);
}

void Dialog::PushToComponent(Control& control) {
    const ControlSpec& layout = control.layout;
    switch (layout.kind) {
        case ControlKind::kEdit:
            newtEntrySet(control.component, layout.text.c_str(), 1);
            break;
        case ControlKind::kReadOnlyText:
            newtTextboxSetText(control.component, UnixLines(layout.text).c_str());
            break;
        case ControlKind::kStatic:
        case ControlKind::kSunkenStatic:
            // The same height test as in BuildForm: it decides whether the component is a textbox
            // or a label, and the setter called must fit the component.
            if (layout.height > 1)
                newtTextboxSetText(control.component, UnixLines(layout.text).c_str());
            else if (layout.kind == ControlKind::kSunkenStatic)
                newtLabelSetText(control.component, SunkenField(layout.text, layout.width).c_str());
            else
                newtLabelSetText(control.component, platform::CutText(layout.text, layout.width).c_str());
            break;
        default:
            break;  // a button's text is fixed when it is built
    }
}

void Dialog::BuildForm() {
    DestroyForm();
    form_ = newtForm(nullptr, nullptr, 0);
    for (Control& control : controls_) {
        const ControlSpec& layout = control.layout;
        newtComponent component;
        if (IsButton(layout.kind)) {
            component = layout.enabled ? newtCompactButton(layout.left, layout.top, WithoutAccelerators(layout.text).c_str())
                                     : newtLabel(layout.left, layout.top, DisabledButtonText(layout.text).c_str());
        } else if (layout.kind == ControlKind::kEdit) {
            component = newtEntry(layout.left, layout.top, layout.text.c_str(), layout.width, nullptr, NEWT_FLAG_SCROLL);
            newtEntrySetFilter(component, ReturnAfterEditKey, nullptr);
        } else if (layout.kind == ControlKind::kReadOnlyText || layout.height > 1) {
            int flags = NEWT_FLAG_WRAP | (layout.kind == ControlKind::kReadOnlyText ? NEWT_FLAG_SCROLL : 0);
            component = newtTextbox(layout.left, layout.top, layout.width, layout.height, flags);
        } else {
            component = newtLabel(layout.left, layout.top, std::string(layout.width, ' ').c_str());
        }
        control.component = component;
        PushToComponent(control);
        newtFormAddComponent(form_, component);
    }
    newtFormAddHotKey(form_, NEWT_KEY_ENTER);
    newtFormAddHotKey(form_, NEWT_KEY_ESCAPE);
    newtFormAddHotKey(form_, kFormReturnKey);
    for (const Control& control : controls_) {
        // A button labelled "&Yes" adds both 'y' and 'Y'. In a dialog with edits these letters
        // could no longer be typed, so they are added only on request.
        char letter = IsButton(control.layout.kind) && plainLetters_ ? AcceleratorOf(control.layout.text) : 0;
        if (letter == 0) continue;
        newtFormAddHotKey(form_, letter);
        newtFormAddHotKey(form_, std::toupper(static_cast<unsigned char>(letter)));
    }
    newtFormSetTimer(form_, kPollMs);
    // A rebuilt form starts with newt's own choice of focus, so the old one is put back unless
    // that control is now disabled; then PullChanges picks up where the focus went.
    if (Control* focused = Find(focusId_); focused != nullptr && focused->layout.enabled)
        newtFormSetCurrent(form_, focused->component);
    rebuild_ = false;
}

void Dialog::DestroyForm() {
    if (form_ == nullptr) return;
    newtFormDestroy(form_);
    form_ = nullptr;
    // The form owns its components and frees them with itself, so no pointer may stay behind for
    // SetText or PullChanges to follow.
    for (Control& control : controls_) control.component = nullptr;
}

int Dialog::IdOf(newtComponent_struct* component) const {
    for (const Control& control : controls_)
        if (control.component == component) return control.layout.id;
    return kNoId;
}

void Dialog::PullChanges() {
    for (Control& control : controls_) {
        if (control.layout.kind != ControlKind::kEdit || control.component == nullptr) continue;
        std::string value = newtEntryGetValue(control.component);
        // SetText writes model and component alike, so a difference here comes from typing, and
        // OnEditChange is not called for the program's own changes. The model is updated before
        // the call, so GetText in the handler gives the new text.
        if (value == control.layout.text) continue;
        control.layout.text = value;
        OnEditChange(control.layout.id);
    }
    int current = IdOf(newtFormGetCurrent(form_));
    if (current != kNoId && current != focusId_) {
        focusId_ = current;
        OnSetFocus(current);
    }
}

void Dialog::HandleEnter() {
    const Control* focused = Find(focusId_);
    if (focused != nullptr && IsButton(focused->layout.kind) && focused->layout.enabled) {
        OnCommand(focused->layout.id);
        return;
    }
    for (const Control& control : controls_) {
        // The first default button decides: if it is disabled, Enter does nothing, even if another
        // one follows.
        if (control.layout.kind == ControlKind::kDefaultPushButton) {
            if (control.layout.enabled) OnCommand(control.layout.id);
            return;
        }
    }
}

void Dialog::PressAccelerator(int key) {
    if (key <= 0 || key > 0x7f) return;
    char letter = static_cast<char>(std::tolower(key));
    std::vector<int> matches;
    for (const Control& control : controls_)
        if (IsButton(control.layout.kind) && control.layout.enabled && control.layout.id != kNoId &&
            AcceleratorOf(control.layout.text) == letter)
            matches.push_back(control.layout.id);
    if (matches.size() == 1) {
        SetFocus(matches.front());
        OnCommand(matches.front());
    } else if (!matches.empty()) {
        // Buttons that share a letter are not pressed: each chord moves on to the next of them.
        auto current = std::find(matches.begin(), matches.end(), focusId_);
        // With matches 4 and 7, focus on 4 moves to 7, focus on 7 wraps to 4, and focus elsewhere
        // goes to 4.
        SetFocus(current == matches.end() || current + 1 == matches.end() ? matches.front() : *(current + 1));
    }
}

void Dialog::HandleHotKey(int key) {
    if (key == kFormReturnKey) return;  // the edits' changes have been taken over already
    if (key == NEWT_KEY_ENTER) {
        HandleEnter();
    } else if (key == NEWT_KEY_ESCAPE) {
        if (std::optional<int> chord = AltChordAfterEscape())
            PressAccelerator(*chord);
        else
            OnCommand(kCancelCommand);
    } else if (key == NEWT_KEY_F12) {
        OnCommand(kCancelCommand);  // newt gives every form F12
    } else {
        PressAccelerator(key);  // a plain accelerator letter
    }
}

int Dialog::DoModal() {
    EnterModal();
    // Set before OnInitDialog, so that an EndDialog called there keeps its effect and the loop is
    // not entered.
    running_ = true;
    rebuild_ = true;
    OnInitDialog();
    newtCenteredWindow(width_, height_, caption_.c_str());
    while (running_) {
        if (rebuild_) BuildForm();
        newtExitStruct exit{};
        newtFormRun(form_, &exit);
        // Must come before the dispatch: OnCommand then reads the text typed last, and HandleEnter
        // the present focus. The form is still the one that ended the run, so the component in
        // exit can be looked up.
        PullChanges();
        if (exit.reason == newtExitStruct::NEWT_EXIT_COMPONENT) {
            int id = IdOf(exit.u.co);
            if (Control* control = Find(id); control != nullptr && IsButton(control->layout.kind)) OnCommand(id);
        } else if (exit.reason == newtExitStruct::NEWT_EXIT_HOTKEY) {
            HandleHotKey(exit.u.key);
        }
    }
    DestroyForm();
    newtPopWindow();
    newtRefresh();
    LeaveModal();
    return result_;
}

}  // namespace setup::ui
