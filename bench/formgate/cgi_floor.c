/* The floor of the CGI model: a C program, dynamically linked, that answers every request with a
   fixed page. Its cost is the process itself (exec, the dynamic loader, libc), which no CGI
   program can avoid. */
#include <stdio.h>

int main(void) {
    fputs("Content-type: text/html\n\n<HTML>\n<BODY>Thank you.</BODY>\n</HTML>\n", stdout);
    return 0;
}
