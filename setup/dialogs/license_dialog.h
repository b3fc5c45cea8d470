// The licence agreement dialog: the built-in licence text with the focus on it, so that PAGE DOWN
// scrolls it; Yes accepts, No, Escape or closing declines, without a question.
#pragma once

#include <string>

#include "setup/ui/dialog.h"

namespace setup {

class LicenseDialog : public ui::Dialog {
public:
    static constexpr int kLicenseText = 2100;

    LicenseDialog();

    // True when the user chose Yes.
    bool Accepted() { return DoModal() == 1; }

protected:
    void OnInitDialog() override;

private:
    std::string licenseText_;
};

}  // namespace setup
