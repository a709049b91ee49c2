// Why a packet source could not open or read its input.
#pragma once

#include <string>

struct packet_source_error {
    std::string path;     // the name the caller gave, "-" for standard input
    int error_number = 0; // errno of the failing call, 0 while nothing has failed
    std::string message;  // strerror(error_number)
};
