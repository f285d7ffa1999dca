#include "src/startup/run.h"

int main(int argc, char** argv) {
    return revodivi::host::run(argc, argv);
}
