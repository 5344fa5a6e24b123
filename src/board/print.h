// Human-readable dump of a position; every line begins with "#".
#pragma once

#include <cstdio>

#include "board/position.h"

void print_board(FILE* stream, const Position& pos);
