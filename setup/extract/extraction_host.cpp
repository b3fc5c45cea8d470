/*
 * Holds the process's single ExtractionHost, constructed on first use.
 */
#include "setup/extract/extraction_host.h"

namespace setup {

ExtractionHost& TheExtractionHost() {
    static ExtractionHost host;
    return host;
}

}  // namespace setup
