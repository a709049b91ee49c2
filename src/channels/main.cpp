#include "channels/channels_run.h"

int main(int argc, char** argv) {
    return channels_main(argc, argv);
}
