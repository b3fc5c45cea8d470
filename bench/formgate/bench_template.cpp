/*
 * Generates the page in a loop so that its field names and expected values follow the numbered
 * fields of the form, and returns it with the part it includes.
 */
#include "bench/formgate/bench_template.h"

std::vector<std::pair<std::string, std::string>> BenchTemplateFiles() {
    std::string page;
    // Twenty blocks of ten lines; each block uses all ten directive characters.
    for (int i = 1; i <= 20; ++i) {
        const std::string field = "field" + std::to_string(i);
        page += "<TR><TD>" + field + "</TD><TD>%" + field + "%</TD></TR> ; the value as sent\n";
        page += "<P>From ^REMOTE_ADDR^ with ^HTTP_USER_AGENT^</P>\n";
        page += "[" + field + "]{<P>Field \\{" + std::to_string(i) + "\\} was filled in.</P>}\n";
        page += "[QTY > 10]{<B>Bulk order</B>}[QTY <= 10]{Small order}\n";
        // For i = 3 this compares field3 with "value number 3!", which is what the posted
        // "value+number+3%21" decodes to, so the two texts must change together. It fills three of
        // the block's ten lines.
        page += "[" + field + " = \"value number " + std::to_string(i) + "!\"]{\n  <I>as expected</I>\n}\n";
        page += "#TOTAL,+,PRICE,QTY#Running total: %TOTAL%\n";
        page += "*Harlon/Templates/price.txt*\n";
        page += "+Harlon/Templates/part.htm+\n";
    }
    return {
        {"Harlon/Templates/bench.htm", page},
        {"Harlon/Templates/part.htm", "<HR>[TOTAL >= 100]{<P>Over a hundred: %TOTAL%</P>}\n"},
    };
}
