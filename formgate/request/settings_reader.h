// The reader of the initialisation file: one read of QUILPT.ini fills every known key of the
// Settings record from section [Quillpost] (an absent key with its fallback, a text cut to its
// key's limit: kMaxPath characters but for a longer list) and takes the aliases of [Recipients]
// and the [Form NAME] sections with it.
#pragma once

#include <string>

#include "formgate/request/settings.h"

// `iniPath` empty: no file was found, every key takes its fallback. `currentDirectory` is the
// fallback of TEMP. A PGP_Path that does not end in '/' gets one.
Settings ReadSettings(const std::string& iniPath, const std::string& currentDirectory);

// The settings of a form: the site's, with each per-form key that the form's section sets.
Settings SettingsOfForm(const Settings& site, const FormSection& form);

// The site's settings with the upload limits widened to the widest of any form (the largest
// MaxUploadBytes and MaxUploads, every UploadTypes, or any type when one takes any): the limits a
// body is read within before its FORM is known. Without form sections, the site's own.
Settings WidestUploadSettings(const Settings& site);
