#include "host/run.h"

int main(int argc, char** argv) {
    return revodivi::host::run(argc, argv);
}
