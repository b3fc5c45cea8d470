/*
 * Returns a view of the licence, which is one raw string literal. The literal lives as long as the
 * program, so the view never dangles and nothing is copied. Line breaks and indentation in the
 * source are part of the text, which begins right behind the opening parenthesis and ends with a
 * line break. Quotes need no escaping, but a closing parenthesis directly followed by a double
 * quote would end the literal early.
 */
#include "setup/assets/license_text.h"

namespace setup {

std::string_view LicenseText() {
    return R"(QUILLPOST LITE 1.01 - LICENSE AGREEMENT

Please read this agreement before you install Quillpost Lite
("the software"). By choosing Yes you accept its terms. If you
do not accept them, choose No and the software will not be
installed.

1. USE. You may install the software on any number of web
   servers that you own or operate, and use it to deliver the
   contents of HTML forms by mail.

2. COPIES. You may make copies of the software for backup and
   for installation on your own servers. Every copy must include
   this agreement and the README.TXT file.

3. SAMPLE FORMS AND TEMPLATES. The sample HTML forms and
   templates may be changed freely and used as the starting
   point of your own forms.

4. MAIL. You are responsible for the mail that the software
   sends on your behalf. Configure the allowed referrers and the
   allowed recipients so that your forms cannot be used to send
   mail to people who did not ask for it.

5. NO WARRANTY. The software is provided "as is", without
   warranty of any kind, express or implied, including the
   warranties of merchantability and fitness for a particular
   purpose.

6. LIMITATION OF LIABILITY. In no event shall the authors be
   liable for any damages arising from the use of, or the
   inability to use, the software, even if they have been
   advised of the possibility of such damages.

7. TERMINATION. This agreement ends if you fail to comply with
   its terms. You must then remove all copies of the software.

End of agreement.
)";
}

}  // namespace setup
