// formgate: one CGI form submission per process. It takes no arguments.
#include "formgate/flow/request_driver.h"

int main() { return RunRequest(); }
