/*
 * Shows the built-in licence text in a modal dialog with Yes and No. The constructor loads the
 * text and lays out the controls; OnInitDialog fills in the text and places the focus.
 */
#include "setup/dialogs/license_dialog.h"

#include "setup/assets/license_text.h"

namespace setup {
namespace {

constexpr int kWidth = 70;
constexpr int kHeight = 19;

}  // namespace

LicenseDialog::LicenseDialog() : ui::Dialog("License", kWidth, kHeight), licenseText_(LicenseText()) {
    using ui::ControlKind;
    AddControl({ui::kNoId, ControlKind::kStatic,
                "Please read the following license agreement.  Use the \"PAGE DOWN\" key  to see the rest of the "
                "agreement.",
                1, 0, kWidth - 4, 2, true});
    AddControl({1, ControlKind::kDefaultPushButton, "&Yes", 44, kHeight - 2, 7, 1, true});
    AddControl({2, ControlKind::kPushButton, "&No", 56, kHeight - 2, 6, 1, true});
    // Starts below the two-row notice and is 19 - 6 = 13 rows high: rows 3 to 15, which leaves row
    // 16 free above the buttons in row 17.
    AddControl({kLicenseText, ControlKind::kReadOnlyText, "", 1, 3, kWidth - 4, kHeight - 6, true});
}

void LicenseDialog::OnInitDialog() {
    SetText(kLicenseText, licenseText_);
    SetFocus(2);
    // Must come after the other SetFocus, because the focus has to end on the text for PAGE DOWN
    // to scroll it.
    SetFocus(kLicenseText);
    SetCaption("Quillpost Lite License Agreement");
}

}  // namespace setup
