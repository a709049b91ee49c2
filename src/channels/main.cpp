#include <new>

#include "channels/channels_run.h"

int main(int argc, char** argv) {
    // A failed allocation calls the handler instead of throwing: throwing needs memory too, and
    // near the limit even the exception cannot be made.
    std::set_new_handler(channels_out_of_memory);
    return channels_main(argc, argv);
}
