// The same fixed page from a C++ program linked as formgate is (the C++ runtime included), so that
// the benchmark shows what the runtime costs apart from formgate's own work.
#include <cstdio>
#include <string>

int main() {
    std::string page = "Content-type: text/html\n\n<HTML>\n<BODY>Thank you.</BODY>\n</HTML>\n";
    std::fputs(page.c_str(), stdout);
    return 0;
}
