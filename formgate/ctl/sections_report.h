// formgatectl check's part on the sections beside [Quillpost]: the aliases of [Recipients]; each
// [Form NAME] section with the directives it sets and the value formgate uses for every per-form
// key, with where that value comes from; the keys formgate ignores in a form section and the
// sections it ignores, each with a guess at what was meant.
#pragma once

#include <string>

struct Settings;

// Writes the report to standard output: of every section, or with `onlyForm` of that form alone.
// False when `onlyForm` names no form section.
bool ReportSections(const std::string& iniPath, const Settings& settings, const std::string& onlyForm);
