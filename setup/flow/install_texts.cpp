/*
 * Turns paths, error codes and extraction results into the texts the installation sequence shows.
 * The functions keep no state and show nothing themselves: the caller puts the result in a message
 * box or dialog. Paths and stored file names go through CabDisplayName before they enter a text.
 */
#include "setup/flow/install_texts.h"

#include "cabinet/display_name.h"
#include "setup/sys/setup_platform.h"

namespace setup {

// QPLite and QUILPT.INI are spelled out here and again as kInstallSubdir and kIniFileName in
// installation.cpp, so a rename has to change both.
std::string InstallDirsInstructions() {
    return "You will need to choose a directory to install executables and documentation, and a directory to "
           "install sample HTML forms.\r\n\r\n"
           "A directory named QPLite will be created in the directory you select for executables and "
           "documentation.  Choose a directory outside the web server's document root and outside its "
           "\"cgi-bin\" directory (for example /srv), so that QUILPT.INI, the log and the templates can never "
           "be requested by URL; then map only the program itself to /cgi-bin/formgate (README.TXT shows "
           "how).\r\n\r\n"
           "The samples HTML form files will be installed in a directory named SAMPLES in the directory you "
           "select for sample files.  This should be a directory that your web server software recognizes as a "
           "document directory where HTML files are located.\r\n\r\n"
           "If you plan to use this software on a remote machine, you will need to manually upload (ie: FTP or "
           "other means) to the desired destination.\r\n\r\n";
}

// RunDirectoriesLoop treats any answer but No as consent to leave.
MessageRequest ExitSetupQuestion() {
    return {"Setup is not complete.  Are you sure you want to cancel?", "Exit Setup", MessageButtons::kYesNo,
            MessageIcon::kWarning};
}

std::string CreateErrorText(const std::string& path, int code) {
    return "Error Creating '" + CabDisplayName(path) + "'!\n" + SystemErrorText(code);
}

std::string LinkRefusedText(const std::string& path) {
    return "Error Creating '" + CabDisplayName(path) +
           "'!\nIt is a symbolic link, and setup creates and writes nothing through links in the directories it "
           "installs to. Remove the link and run setup again.";
}

// The section and key names must stay those that WriteSetupIniFile sets, since the user is told to
// type them in by hand.
std::string IniFailureText(const std::string& path, const std::string& reason) {
    return "The settings file '" + CabDisplayName(path) + "' could not be written (" + reason +
           ").\nCreate it by hand with the section [Quillpost] and the keys SMTP and DefaultRecipient.";
}

std::string ControlCharacterText(const std::string& what) {
    return what + " holds a control character such as a line break, which QUILPT.INI cannot keep in a value.";
}

std::string ExtractionFailureText(const std::vector<CabinetFailure>& failures) {
    std::string text = "Setup could not install every file, so the installation is not complete:\n";
    for (const CabinetFailure& failed : failures) {
        // Without detail there is no reason or error number to print, and reading the empty
        // optional would be undefined.
        if (!failed.failure) {
            text += failed.cabinetName + " could not be extracted.\n";
            continue;
        }
        const ExtractFailure& failure = *failed.failure;
        // An empty name means that no file was being extracted, so the line names the cabinet
        // alone; for README.TXT in QPLITE.CAB it begins "'README.TXT' could not be extracted from
        // QPLITE.CAB".
        if (failure.file.empty())
            text += failed.cabinetName + " could not be extracted";
        else
            text += "'" + CabDisplayName(failure.file) + "' could not be extracted from " + failed.cabinetName;
        text += ": " + failure.reason + " (cabinet error " + std::to_string(failure.readerError) + ").\n";
    }
    return text + "Correct the cause and run setup again.";
}

// Each kept path gets a line of its own; with none, the text ends after the line about the README.
std::string CompletionText(const std::vector<std::string>& keptAsOld) {
    std::string text = "Installation has been successfully completed! Click OK to view the README file.\n";
    if (keptAsOld.empty()) return text;
    text += "These files of yours differed from the new ones and were kept beside them:\n";
    for (const std::string& kept : keptAsOld) text += CabDisplayName(kept) + "\n";
    return text;
}

}  // namespace setup
