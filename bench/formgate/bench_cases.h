// The requests the benchmark times. Each case is one CGI request: the initialisation file put in
// the working directory, the environment and the body. Add a case by adding an entry to the list.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct BenchCase {
    std::string name;
    std::optional<std::string> ini;
    std::vector<std::string> environment;
    std::string body;
    std::vector<std::pair<std::string, std::string>> files = {};  // put in the working directory
};

std::vector<BenchCase> BenchCases();
