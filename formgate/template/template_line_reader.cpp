#include "formgate/template/template_line_reader.h"

std::size_t ReadTemplateLine(std::string& line, std::size_t capacity, std::FILE* stream) {
    line.clear();
    int c = getc_unlocked(stream);
    if (c == '\n') {
        line += '\n';
        return 1;
    }
    while (c != EOF && c != '\n') {
        if (c == '\r') {
            // A CR ends the line whatever follows; only a following LF belongs to this line end.
            line += '\n';
            int next = getc_unlocked(stream);
            if (next != '\n' && next != EOF) {
                std::ungetc(next, stream);
            }
            break;
        }
        line += static_cast<char>(c);
        if (line.size() >= capacity) {
            break;
        }
        c = getc_unlocked(stream);
    }
    return line.size();
}
