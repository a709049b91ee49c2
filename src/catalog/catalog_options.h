// The choices a catalogue is gathered with, made once at set-up by the command.
#pragma once

#include "text/arib_utf8.h"

struct catalog_options {
    bool nit_other = false;      // gather the NIT of other networks (table_id 0x41) as well
    arib_utf8_options text = {}; // how names are converted to UTF-8
};
