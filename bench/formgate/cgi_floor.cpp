// The floor of the CGI model: a C++ program that answers every request with a fixed page.
#include <iostream>

int main() {
    std::cout << "Content-type: text/html\n\n<HTML>\n<BODY>Thank you.</BODY>\n</HTML>\n";
    return 0;
}
