// The choices a catalogue is gathered with, made once at set-up by the command.
#pragma once

#include "text/arib_utf8.h"

struct catalog_options {
    // Gather the NIT of other networks (table_id 0x41) as well; a 110 degrees CS recording then
    // waits for the one its network announces, and every one met is awaited whole.
    bool nit_other = false;
    arib_utf8_options text = {}; // how names are converted to UTF-8
};
