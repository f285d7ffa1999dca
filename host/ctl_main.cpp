#include "host/ctl.h"

int main(int argc, char** argv) {
    return revodivi::host::runCtl(argc, argv);
}
