// UCI identification, the option list and "setoption".
#include "protocol/uci/uci.h"

void print_uci_identity() {}

int fen_version_from_text(const char*) { return 0; }
