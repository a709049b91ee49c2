/*
 * Calls that name no sink go to the sink-taking function with stdout.
 */
#include "text/arib_text.h"

int32_t print_arib_text(int32_t length, const uint8_t* bytes) {
    return print_arib_text_to(stdout, length, bytes);
}

int32_t print_arib_text_to(FILE*, int32_t, const uint8_t*) {
    return 0; // conversion pending
}
