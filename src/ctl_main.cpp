#include "src/commands/ctl.h"

int main(int argc, char** argv) {
    return revodivi::host::runCtl(argc, argv);
}
