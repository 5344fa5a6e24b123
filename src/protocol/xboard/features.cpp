#include "protocol/xboard/xboard.h"

void send_features(XboardGame&) {}
void xboard_option(Engine&, Tokenizer&) {}
void feature_rejected(Engine&, Tokenizer&) {}
