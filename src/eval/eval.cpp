#include "eval/eval.h"

int evaluate(Engine&, int, int) { return 0; }
