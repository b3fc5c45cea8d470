#include "setup/flow/install_texts.h"

namespace setup {

std::string InstallDirsInstructions() {
    return "You will need to choose a directory to install executables and documentation, and a directory to "
           "install sample HTML forms.\r\n\r\n"
           "A directory named QPLite will be created in the directory you select for executables and "
           "documentation.  Depending on your web server software, you may want to select your server's "
           "\"cgi-bin\" or \"scripts\" directory for the executables and documentation.\r\n\r\n"
           "The samples HTML form files will be installed in a directory named SAMPLES in the directory you "
           "select for sample files.  This should be a directory that your web server software recognizes as a "
           "document directory where HTML files are located.\r\n\r\n"
           "If you plan to use this software on a remote machine, you will need to manually upload (ie: FTP or "
           "other means) to the desired destination.\r\n\r\n";
}

MessageRequest ExitSetupQuestion() {
    return {"Setup is not complete.  Are you sure you want to cancel?", "Exit Setup", MessageButtons::kYesNo,
            MessageIcon::kWarning};
}

std::string IniFailureText(const std::string& path, const std::string& reason) {
    return "The settings file '" + path + "' could not be written (" + reason +
           ").\nCreate it by hand with the section [Quillpost] and the keys SMTP and DefaultRecipient.";
}

}  // namespace setup
