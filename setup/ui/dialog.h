// A modal dialog in the terminal, built from a list of controls addressed by their numbers, as a
// dialog template would give them. Texts, enabling and focus live in the dialog's own model and
// can be changed at any time, and a change made while the user types takes effect before the next
// key; a disabled push button is drawn as plain text and cannot be focused or pressed. Enter
// presses the focused button, or the default button from any other control; Escape (or F12) is
// the cancel command, number 2. Alt with a button's accelerator letter ('&' in its text) presses
// it (buttons that share a letter take the focus in turn); an Alt chord is never Escape.
#pragma once

#include <string>
#include <vector>

struct newtComponent_struct;

namespace setup::ui {

inline constexpr int kNoId = -1;
inline constexpr int kCancelCommand = 2;

enum class ControlKind {
    kPushButton,
    kDefaultPushButton,
    kStatic,       // one line is a label, more lines wrap
    kSunkenStatic, // a static text; one line is drawn in brackets
    kEdit,         // single line, scrolls horizontally
    kReadOnlyText, // multi-line, read-only, scrolls vertically
};

struct ControlSpec {
    int id;
    ControlKind kind;
    std::string text;
    int left;
    int top;
    int width;
    int height;
    bool enabled;
};

class Dialog {
public:
    Dialog(std::string caption, int width, int height);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    void AddControl(const ControlSpec& layout);

    // Opens the dialog centred, runs it until EndDialog, closes it and returns the result.
    int DoModal();
    void EndDialog(int result);

    void SetCaption(const std::string& caption) { caption_ = caption; }
    void SetText(int id, const std::string& text);
    std::string GetText(int id) const;
    void EnableControl(int id, bool enabled);
    void SetFocus(int id);
    // The accelerator letters work without Alt too: for dialogs without edits (message boxes).
    void UsePlainLetterAccelerators() { plainLetters_ = true; }

protected:
    // Called before the window is drawn: fields go into controls, captions and focus are set.
    virtual void OnInitDialog() {}
    // A button was pressed or the cancel command given; by default 1 and 2 end the dialog.
    virtual void OnCommand(int id);
    virtual void OnEditChange(int /*id*/) {}
    virtual void OnSetFocus(int /*id*/) {}

private:
    struct Control {
        ControlSpec layout;
        newtComponent_struct* component = nullptr;
    };

    Control* Find(int id);
    const Control* Find(int id) const;
    void BuildForm();
    void DestroyForm();
    void PushToComponent(Control& control);
    void PullChanges();
    void HandleEnter();
    void HandleHotKey(int key);
    void PressAccelerator(int key);
    int IdOf(newtComponent_struct* component) const;

    std::string caption_;
    int width_;
    int height_;
    std::vector<Control> controls_;
    newtComponent_struct* form_ = nullptr;
    bool rebuild_ = true;
    bool running_ = false;
    int result_ = 0;
    int focusId_ = kNoId;
    bool plainLetters_ = false;
};

}  // namespace setup::ui
